// Any bytes: the IPP decoder never crashes, hangs or reads out of bounds,
// and a message it accepts encodes into bytes it accepts again.

#include <cstdlib>

#include "discovery/ipp/IPPResponse.h"


namespace {

// Additional values are written with the tag of an array's last member, so
// only arrays whose members share one tag (and syntax) read back the same.
bool homogeneous(const IPPValue& value)
{
    if (const auto* members = value.arrayValue()) {
        for (const auto& member : *members) {
            if (member->tag() != value.tag() || member->syntaxName() != value.syntaxName() || !homogeneous(*member))
                return false;
        }
    }
    if (const auto* dictionary = value.dictionaryRepresentationValue()) {
        for (const auto& [name, member] : *dictionary) {
            if (!homogeneous(*member))
                return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    platform::Data data(bytes, bytes + size);
    auto response = IPPMessage::messageWithDataRepresentation<IPPResponse>(data);
    if (!response)
        return 0;
    (void)response->description();
    (void)response->printerAttributes();
    (void)response->status();
    (void)response->valueForKeyPath("@supported.media");
    for (const auto& group : response->groups()) {
        for (const auto& attribute : group->attributes()) {
            if (!homogeneous(*attribute->value()))
                return 0;
        }
    }
    auto again = IPPMessage::messageWithDataRepresentation<IPPResponse>(response->dataRepresentation());
    if (!again)
        std::abort();
    return 0;
}
