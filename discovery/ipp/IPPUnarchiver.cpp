/*
 * Decodes the binary IPP stream into attribute groups. decodeIPPGroups runs the loop in
 * decodeGroupsOrRaise, which reads a tag and then either opens a group or has decodeIPPAttribute
 * read a name and a value; the value is left to IPPValue::decode, which reads on through this same
 * object. m_currentTag links the steps, so decodeIPPTag must run before decodeIPPValue. The reads
 * share one position in the stream, so their order is the wire order.
 */
#include "discovery/ipp/IPPUnarchiver.h"

#include <string>

#include "discovery/ipp/IPPAttributeGroup.h"
#include "discovery/ipp/IPPNameMatching.h"
#include "discovery/ipp/IPPValueClasses.h"

std::unique_ptr<IPPUnarchiver> IPPUnarchiver::withBytesReader(std::unique_ptr<IPPBytesReader> reader)
{
    if (!reader)
        return nullptr;
    return std::make_unique<IPPUnarchiver>(std::move(reader));
}

std::unique_ptr<IPPUnarchiver> IPPUnarchiver::forReadingWithData(platform::Data data)
{
    return withBytesReader(IPPBytesReader::readerWithData(std::move(data)));
}

std::unique_ptr<IPPUnarchiver> IPPUnarchiver::forReadingWithFileHandle(int fd)
{
    return withBytesReader(IPPBytesReader::readerWithFileHandle(fd));
}

void IPPUnarchiver::installCharsetArrived(std::string_view charset)
{
    // An unknown name falls back to UTF-8, not to the encoding that was set before.
    m_naturalLanguage = IPPTextEncoding::fromIANAName(charset).value_or(IPPTextEncoding::utf8());
}

const std::uint8_t* IPPUnarchiver::readData(std::size_t length)
{
    std::size_t got = 0;
    // A pointer or a non-zero count means that the reader lends its own memory, and that result is
    // final. Null with a count of 0 leads to the copying path below.
    if (const std::uint8_t* borrowed = m_reader->borrow(length, got); borrowed || got) {
        if (got != length)
            throw IPPDecodingError("Unexpected bytes read: " + std::to_string(got) + " while requested: " + std::to_string(length));
        return borrowed;
    }
    // The block only grows and is reused by later copying reads, which is why an earlier pointer
    // must not be kept.
    if (m_block.size() < length)
        m_block.resize(length);
    const long read = length ? m_reader->readData(m_block.data(), length) : 0;
    if (read < 0 || static_cast<std::size_t>(read) != length)
        throw IPPDecodingError("Unexpected bytes read: " + std::to_string(read) + " while requested: " + std::to_string(length));
    return m_block.data();
}

std::int16_t IPPUnarchiver::decodeInt16()
{
    const std::uint8_t* b = readData(2);
    return static_cast<std::int16_t>((b[0] << 8) | b[1]);
}

std::int32_t IPPUnarchiver::decodeInt32()
{
    const std::uint8_t* b = readData(4);
    // The cast comes before the shift because a byte of 0x80 or more, shifted by 24 as an int,
    // would run into the sign bit.
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(b[0]) << 24) | (static_cast<std::uint32_t>(b[1]) << 16)
        | (static_cast<std::uint32_t>(b[2]) << 8) | b[3]);
}

const std::uint8_t* IPPUnarchiver::decodeBytes(std::size_t& length)
{
    // Read as signed, so the largest accepted block is 0x7FFF = 32767 bytes; 0x8000 becomes -32768
    // and raises.
    const std::int16_t declared = decodeInt16();
    if (declared < 0)
        throw IPPDecodingError("Unexpected length decoded - it could not be more then 65535decoded: " + std::to_string(declared));
    length = static_cast<std::size_t>(declared);
    if (length == 0)
        return nullptr;
    return readData(length);
}

std::optional<std::string> IPPUnarchiver::decodeStringUsingEncoding(const IPPTextEncoding& encoding)
{
    std::size_t length = 0;
    const std::uint8_t* bytes = decodeBytes(length);
    // An empty block and bytes invalid in the encoding both end as nothing, so callers cannot tell
    // them apart.
    if (!bytes)
        return std::nullopt;
    return encoding.decode(bytes, length);
}

std::string IPPUnarchiver::decodeNaturalLanguageString() { return decodeStringUsingEncoding(m_naturalLanguage).value_or(""); }

int IPPUnarchiver::decodeIPPTag()
{
    m_currentTag = decodeByte();
    return m_currentTag;
}

void IPPUnarchiver::enterCollection()
{
    // Counts before comparing, so level 32 passes and level 33 raises.
    if (++m_depth > kMaximumCollectionDepth)
        throw IPPDecodingError("Collections nested too deeply");
}

std::shared_ptr<const IPPValue> IPPUnarchiver::decodeIPPValue() { return IPPValue::decode(m_currentTag, *this); }

std::shared_ptr<IPPAttribute> IPPUnarchiver::decodeIPPAttribute()
{
    std::size_t length = 0;
    const std::uint8_t* bytes = decodeBytes(length);
    std::optional<std::string> name;
    // The name is copied into a string before the value is read, because that read may overwrite
    // the bytes. A zero-length name stays empty and marks a further value of the preceding
    // attribute.
    if (bytes)
        name = IPPTextEncoding::ascii().decode(bytes, length);
    auto value = decodeIPPValue();
    return std::make_shared<IPPAttribute>(std::move(value), std::move(name));
}

std::optional<std::vector<std::shared_ptr<IPPAttributeGroup>>> IPPUnarchiver::decodeIPPGroups()
{
    try {
        return decodeGroupsOrRaise();
    } catch (const std::exception&) {
        // Catches any standard exception, not just IPPDecodingError. Groups decoded before the
        // error are discarded with it.
        return std::nullopt;
    }
}

std::vector<std::shared_ptr<IPPAttributeGroup>> IPPUnarchiver::decodeGroupsOrRaise()
{
    std::vector<std::shared_ptr<IPPAttributeGroup>> groups;
    IPPAttributeGroup* current = nullptr;
    IPPAttributeRef lastNamed;
    IPPValueList pending;

    // Merges nameless values into the last named attribute. With v1 stored there and v2, v3
    // pending, its value becomes the array v1, v2, v3; with nothing pending, the single value
    // stays bare. Values that arrive before any named attribute are dropped.
    auto foldPending = [&] {
        if (pending.empty() || !lastNamed) {
            pending.clear();
            return;
        }
        IPPValueList all;
        all.reserve(pending.size() + 1);
        all.push_back(lastNamed->value());
        all.insert(all.end(), pending.begin(), pending.end());
        lastNamed->setValue(std::make_shared<IPPArray>(std::move(all)));
        pending.clear();
    };

    while (true) {
        const int tag = decodeIPPTag();
        if (tag == 0x03) {
            // The last attribute has no successor to trigger the merge, so it must happen before
            // returning.
            foldPending();
            return groups;
        }
        if (tag == 0x00)
            continue;
        if (tag < 0x10) {
            // The charset is installed when the group after the operation group starts, so the
            // operation group's own texts are still decoded with the earlier encoding, UTF-8 by
            // default.
            if (current && current->tag() == IPPOperationGroup::kTag) {
                if (auto charset = current->attributeForName("attributes-charset"); charset && charset->value()) {
                    if (auto text = charset->value()->stringValue())
                        installCharsetArrived(*text);
                }
            }
            groups.push_back(IPPAttributeGroup::classForIPPTag(tag).make());
            // The raw pointer survives growth of the vector: only the shared pointers move, not
            // the groups they own.
            current = groups.back().get();
            continue;
        }
        auto attribute = decodeIPPAttribute();
        if (attribute->name()) {
            // Must run before lastNamed is replaced, or the pending values would join the wrong
            // attribute. An attribute ahead of any group is still decoded, to move the reader past
            // it, but is added nowhere.
            foldPending();
            if (current)
                current->addAttribute(attribute);
            lastNamed = std::move(attribute);
        } else {
            pending.push_back(attribute->value());
        }
    }
}
