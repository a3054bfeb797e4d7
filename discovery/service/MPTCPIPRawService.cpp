/*
 * Implements a raw service whose identity and print channel both come from its address list.
 * Streams are opened to the first address only, while equality, hash and description go through
 * the whole list in order.
 */
#include "discovery/service/MPTCPIPRawService.h"

#include <functional>
#include <string_view>

#include "platform/net/SocketStreams.h"
#include "platform/net/Stream.h"

PLATFORM_DEFINE_CLASS(MPTCPIPRawService);

bool MPTCPIPRawService::attemptPersistentConnection() const
{
    if (!makeAndModelName())
        return true;
    return MPRawService::attemptPersistentConnection();
}

bool MPTCPIPRawService::getInputStream(std::shared_ptr<platform::InputStream>* input,
    std::shared_ptr<platform::OutputStream>* output)
{
    // The list may be empty or hold null entries, so both are checked before the first address is
    // used.
    if (m_IPAddresses.empty() || !m_IPAddresses.front())
        return false;
    auto pair = platform::streamPairToAddress(m_IPAddresses.front()->data());
    if (input)
        *input = pair.input;
    if (output)
        *output = pair.output;
    // Succeeds when each stream the caller asked for exists and at least one was opened. The
    // outputs are assigned even when the result is false.
    return (!input || pair.input) && (!output || pair.output) && (pair.input || pair.output);
}

bool MPTCPIPRawService::isEqual(const MPService& other) const
{
    if (&other == this)
        return true;
    if (!other.isKindOfClass(MPTCPIPRawService::staticClass()))
        return false;
    auto theirs = other.IPAddresses();
    if (theirs.size() != m_IPAddresses.size())
        return false;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        // A null entry on either side means unequal, so a list containing one equals only the very
        // same object, through the shortcut above.
        if (!theirs[i] || !m_IPAddresses[i] || !theirs[i]->isEqual(*m_IPAddresses[i]))
            return false;
    }
    return true;
}

std::size_t MPTCPIPRawService::hash() const
{
    // Starts from the full count, nulls included, then mixes in each address record. Multiplying
    // by 31 makes the order matter, as it does in isEqual.
    std::size_t hash = m_IPAddresses.size();
    for (const auto& address : m_IPAddresses) {
        if (!address)
            continue;
        const auto& record = address->data();
        std::string_view bytes(reinterpret_cast<const char*>(record.data()), record.size());
        hash = hash * 31 + std::hash<std::string_view>()(bytes);
    }
    return hash;
}

std::string MPTCPIPRawService::description() const
{
    std::string text("MPTCPIPRawService {");
    for (const auto& address : m_IPAddresses) {
        text += ' ';
        text += address ? address->addressStringWithPort() : std::string("(null)");
    }
    text += " }";
    return text;
}
