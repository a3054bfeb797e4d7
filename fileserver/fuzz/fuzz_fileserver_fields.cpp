// Any bytes as the header fields of a WebDAV request: the first byte
// picks the resource path's length, the rest is split at NUL bytes into
// "If", "Timeout", "Destination" and the request path. Never a crash, and
// what is read keeps its promises: bounded time-outs, plain names, tokens
// only from lock token URIs.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fileserver/processors/MPHTTPRequestDAVUtils.h"

namespace fuzz_fileserver_fields {

// A request whose header fields come from the fuzzer's bytes while everything else is fixed. Field
// names are compared exactly, case included.
class FieldsRequest : public MPHTTPServerRequest {
public:
    std::optional<platform::URL> URL() const override { return std::nullopt; }
    std::optional<std::string> method() const override { return std::string("PUT"); }
    const platform::HTTPHeaderFields& headerFields() const override { return fields; }
    std::optional<std::string> headerField(std::string_view name) const override
    {
        for (const auto& [key, value] : fields)
            if (key == name)
                return value;
        return std::nullopt;
    }
    bool isBodyStoredInFile() const override { return false; }
    std::optional<platform::URL> bodyFileURL() const override { return std::nullopt; }
    std::optional<platform::Data> bodyData() const override { return std::nullopt; }
    platform::HTTPHeaderFields fields;
};

// Calls abort instead of using assert, so the checks also hold in builds with NDEBUG and a failure
// ends the run as a crash the fuzzer records.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// No list at all is accepted, since a path may be refused. Once a list is given, each name in it
// has to be a single plain path component.
void checkNames(const std::optional<std::vector<std::string>>& names)
{
    if (!names)
        return;
    for (const auto& name : *names)
        require(!name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos
            && name.find('\0') == std::string::npos);
}

} // namespace fuzz_fileserver_fields

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace MPHTTPRequestDAVUtils;
    // The first byte is read as a number further down, so at least one byte is needed.
    if (size == 0)
        return 0;
    std::vector<std::string> parts(4);
    std::size_t index = 0;
    for (std::size_t i = 1; i < size; ++i) {
        // Once the fourth part is reached, NUL bytes no longer split and become part of it, so
        // paths with embedded NULs are tried too. The bytes 5, 'a', 0, 'b' give "a", "b" and two
        // empty parts.
        if (data[i] == 0 && index + 1 < parts.size())
            ++index;
        else
            parts[index] += static_cast<char>(data[i]);
    }
    fuzz_fileserver_fields::FieldsRequest request;
    request.fields = { { "If", parts[0] }, { "Timeout", parts[1] }, { "Destination", parts[2] } };

    // A colon left in a token would mean that part of its URI was taken over along with it.
    if (const auto lists = parseIfHeader(parts[0]))
        for (const auto& list : *lists)
            for (const auto& token : list.lockTokens)
                fuzz_fileserver_fields::require(!token.empty() && token.find(':') == std::string::npos);
    // Adding 1 lets the length run from 0 up to the whole part and avoids a division by zero when
    // the part is empty. With 4 characters and a first byte of 7 the length is 7 % 5 = 2.
    const std::string resource = parts[3].substr(0, data[0] % (parts[3].size() + 1));
    // The fourth part serves a second time as the token of the lock being held; an empty one
    // stands for no lock.
    const std::optional<std::string> held = parts[3].empty() ? std::nullopt : std::optional<std::string>(parts[3]);
    // The lowest bit of the first byte picks the flag, so the byte that sets the length also
    // decides this.
    const auto result = evaluateRequestConditions(request, held, resource, (data[0] & 1) != 0);
    // Without a lock nothing is locked.
    fuzz_fileserver_fields::require(held || result != ConditionResult::Locked);
    for (const auto& token : submittedLockTokens(request, resource))
        fuzz_fileserver_fields::require(!token.empty());

    // The bounds must hold for whatever text arrives, including empty and unreadable ones.
    const std::uint32_t seconds = lockTimeoutSeconds(parts[1]);
    fuzz_fileserver_fields::require(seconds >= 1 && seconds <= kMaximumLockTimeoutSeconds);

    if (const auto destination = destinationPath(parts[2]))
        fuzz_fileserver_fields::checkNames(pathNames(*destination));
    // The undecoded part goes through the same check, so pathNames is also exercised when no
    // destination could be read.
    fuzz_fileserver_fields::checkNames(pathNames(parts[3]));
    return 0;
}
