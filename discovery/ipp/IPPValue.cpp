/*
 * Turns IPP attribute values into bytes and back, and builds them from plain data.
 * IPPValue::decode picks a concrete class by tag and reads its value field, and encodeValueField
 * writes the same layout, so the two must change together. The factories check their input and
 * answer null on failure, while the catalogue at the end links each tag and syntax name to a
 * factory that takes a platform value. Arrays and collections hold other values and delegate
 * equality, hashing and encoding to them. Nothing here changes a value once it is built.
 */
#include "discovery/ipp/IPPText.h"
#include "discovery/ipp/IPPValue.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <typeinfo>

#include "discovery/ipp/IPPArchiver.h"
#include "discovery/ipp/IPPAttribute.h"
#include "discovery/ipp/IPPUnarchiver.h"
#include "discovery/ipp/IPPValueClasses.h"

namespace {

// The limit is exclusive and counts characters rather than bytes, so a limit of 256 admits at most
// 255 characters, even when they take more bytes.
bool shorterThan(const std::string& text, std::size_t limit) { return utf8CharacterCount(text) < limit; }

// The leading decimal integer of a text, 0 when there is none.
std::int32_t leadingInteger(std::string_view text)
{
    // Skips leading blanks, takes one optional sign, then reads digits until the first other
    // character: " -12abc" gives -12, and "abc" gives 0.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    long long value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // The cap is applied after each digit so that a long run of digits cannot overflow the
        // accumulator. It sits one above INT32_MAX because the magnitude of INT32_MIN has to
        // survive until the sign is applied.
        value = value * 10 + (text[i++] - '0');
        if (value > 2147483648LL)
            value = 2147483648LL;
    }
    if (negative)
        value = -value;
    // An unsigned "2147483648" reaches the cap and becomes INT32_MAX here, while "-2147483648"
    // passes through as exactly INT32_MIN.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

std::string formatDate(platform::Date date)
{
    // Rounds down rather than toward zero, so times before 1970 fall in the right second: -0.5
    // becomes -1 and prints as 1969-12-31 23:59:59 +0000.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S +0000", &tm);
    return buffer;
}

// An unchecked downcast. Call it only after IPPValue::isEqual has confirmed that both objects have
// the same dynamic type, since otherwise the reference would be to the wrong class.
template <class T>
const T& same(const IPPValue& other) { return static_cast<const T&>(other); }

} // namespace

// Strings come back bare, without quotes, and dates in the fixed UTC form of formatDate. Other
// kinds use the platform value's own description, and a missing value reads "(null)".
std::string describe(const std::optional<platform::Value>& value)
{
    if (!value)
        return "(null)";
    if (value->isString())
        return *value->asString();
    if (value->isDate())
        return formatDate(*value->asDate());
    return value->description();
}

// Base -----------------------------------------------------------------------

std::string IPPValue::description() const
{
    // A keyword value holding "a4" whose syntax name is "keyword" reads 'a4' of keyword.
    return joinText({ "'", describe(objectValue()), "' of ", syntaxName() });
}

// Overrides call this first and compare their own fields only when it holds, because it is what
// makes the cast in same() valid.
bool IPPValue::isEqual(const IPPValue& other) const { return typeid(*this) == typeid(other); }
// Depends on the tag alone, which agrees with the base isEqual: objects of one class that share a
// tag hash alike.
std::size_t IPPValue::hash() const { return static_cast<std::size_t>(tag()); }

// A zero length and no bytes, the form for a value that carries nothing beyond its tag.
void IPPValue::encodeValueField(IPPArchiver& coder) const { coder.encodeInt16(0); }

IPPTextEncoding IPPValue::encodingFromLanguage(std::string_view language)
{
    // The encoding name is used only when there is exactly one dot. "en.iso-8859-1" yields
    // "iso-8859-1", whereas "en", "a.b.c" and a name that fromIANAName does not know all fall back
    // to UTF-8.
    const auto dot = language.find('.');
    if (dot == std::string_view::npos || language.find('.', dot + 1) != std::string_view::npos)
        return IPPTextEncoding::utf8();
    return IPPTextEncoding::fromIANAName(language.substr(dot + 1)).value_or(IPPTextEncoding::utf8());
}

// Strings ----------------------------------------------------------------------

std::int32_t IPPStringValue::intValue() const { return leadingInteger(m_text); }

bool IPPStringValue::isEqual(const IPPValue& other) const
{
    return IPPValue::isEqual(other) && same<IPPStringValue>(other).m_text == m_text;
}

// Hashes only the text, so a keyword and a name with the same text collide. That is allowed, since
// isEqual still tells the classes apart.
std::size_t IPPStringValue::hash() const { return std::hash<std::string>()(m_text); }

// The coding a subclass reports must match the call that IPPValue::decode makes for its tag, or a
// value would not read back as it was written.
void IPPStringValue::encodeValueField(IPPArchiver& coder) const
{
    switch (coding()) {
    case Coding::ASCII:
        coder.encodeASCIIString(m_text);
        break;
    case Coding::UTF8:
        coder.encodeOctetString(m_text);
        break;
    case Coding::NaturalLanguage:
        coder.encodeNaturalLanguageString(m_text);
        break;
    }
}

std::optional<platform::Value> IPPStringValueWithLanguage::objectValue() const
{
    if (!m_text)
        return std::nullopt;
    return platform::Value(*m_text);
}

// Missing text answers 0, like text without a leading number, and not the -1 of the base class.
std::int32_t IPPStringValueWithLanguage::intValue() const { return m_text ? leadingInteger(*m_text) : 0; }

bool IPPStringValueWithLanguage::isEqual(const IPPValue& other) const
{
    if (!IPPValue::isEqual(other))
        return false;
    const auto& o = same<IPPStringValueWithLanguage>(other);
    return o.m_text == m_text && o.m_language == m_language;
}

// Missing and empty strings hash alike although isEqual separates them. Unequal values may share a
// hash; only equal values must agree, and they do.
std::size_t IPPStringValueWithLanguage::hash() const
{
    return std::hash<std::string>()(m_text.value_or("")) ^ std::hash<std::string>()(m_language.value_or(""));
}

void IPPStringValueWithLanguage::encodeValueField(IPPArchiver& coder) const
{
    const std::string text = m_text.value_or("");
    const std::string language = m_language.value_or("");
    // The language decides how the text is turned into bytes, and decodeWithLanguage makes the
    // same choice from the language it reads, so both sides must keep using encodingFromLanguage.
    const IPPTextEncoding encoding = encodingFromLanguage(language);
    const auto textBytes = encoding.encode(text);
    const auto languageBytes = IPPTextEncoding::utf8().encode(language);
    // The outer length comes before both parts, so their sizes have to be known before anything is
    // written. Each part also has a two-byte length of its own: "Hi" in "en" gives 2 + 2 + 2 + 2 =
    // 8.
    const std::size_t total = (textBytes ? textBytes->size() : 0) + 2 + (languageBytes ? languageBytes->size() : 0) + 2;
    coder.encodeInt16(static_cast<std::int16_t>(total > 32767 ? 32767 : total));
    // Language goes first and text second, the order in which decodeWithLanguage needs them.
    coder.encodeNaturalLanguageString(language);
    coder.encodeString(text, encoding);
}

std::optional<platform::Value> IPPUri::objectValue() const
{
    if (!m_url)
        return std::nullopt;
    return platform::Value(*m_url);
}

bool IPPUri::isEqual(const IPPValue& other) const { return IPPValue::isEqual(other) && same<IPPUri>(other).m_url == m_url; }
std::size_t IPPUri::hash() const { return std::hash<std::string>()(m_url.value_or("")); }
// A missing URL is written as an empty string, which decode turns back into a missing URL.
void IPPUri::encodeValueField(IPPArchiver& coder) const { coder.encodeASCIIString(m_url.value_or("")); }

// Numbers ----------------------------------------------------------------------

bool IPPNumberValue::isEqual(const IPPValue& other) const
{
    return IPPValue::isEqual(other) && same<IPPNumberValue>(other).m_value == m_value;
}

void IPPNumberValue::encodeValueField(IPPArchiver& coder) const
{
    coder.encodeInt16(4);
    coder.encodeInt32(m_value);
}

void IPPBoolean::encodeValueField(IPPArchiver& coder) const
{
    coder.encodeInt16(1);
    coder.encodeByte(m_value ? 1 : 0);
}

std::optional<platform::Value> IPPRangeOfInteger::objectValue() const
{
    return platform::Value::array({ platform::Value(m_range.location), platform::Value(m_range.length) });
}

// Shows location and length, not the two bounds: the range 5 to 8 reads "{5, 4}".
std::optional<std::string> IPPRangeOfInteger::stringValue() const
{
    return joinText({ "{", std::to_string(m_range.location), ", ", std::to_string(m_range.length), "}" });
}

bool IPPRangeOfInteger::isEqual(const IPPValue& other) const
{
    return IPPValue::isEqual(other) && same<IPPRangeOfInteger>(other).m_range == m_range;
}

void IPPRangeOfInteger::encodeValueField(IPPArchiver& coder) const
{
    coder.encodeInt16(8);
    coder.encodeInt32(static_cast<std::int32_t>(m_range.location));
    // The wire carries inclusive bounds while IPPRange holds a start and a count, so location 5
    // with length 4 is written as 5 and 8. A zero length gives an upper bound one below the lower,
    // and decode's unsigned arithmetic turns that back into 0.
    coder.encodeInt32(static_cast<std::int32_t>(m_range.location + m_range.length - 1));
}

std::optional<platform::Value> IPPResolutionValue::objectValue() const
{
    // The object form is per inch whatever the stored unit: 100 dots per centimetre comes out as
    // 254. stringValue and the encoder keep the stored unit instead.
    const double factor = m_inches ? 1.0 : 2.54;
    return platform::Value::array({ platform::Value(m_resolution.crossFeed * factor), platform::Value(m_resolution.feed * factor) });
}

std::optional<std::string> IPPResolutionValue::stringValue() const
{
    // Converting a float outside the target's range is undefined in C++, so NaN and negative
    // values become 0 and large ones the greatest unsigned value before the cast.
    auto truncated = [](float f) -> unsigned { return f <= 0 || std::isnan(f) ? 0u : f >= 4294967295.0f ? 4294967295u : static_cast<unsigned>(f); };
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%ux%u%s", truncated(m_resolution.crossFeed), truncated(m_resolution.feed),
        m_inches ? "dpi" : "dpc");
    return buffer;
}

bool IPPResolutionValue::isEqual(const IPPValue& other) const
{
    if (!IPPValue::isEqual(other))
        return false;
    const auto& o = same<IPPResolutionValue>(other);
    // Compares the stored numbers and unit without converting, so 254 per inch and 100 per
    // centimetre are different values.
    return o.m_inches == m_inches && o.m_resolution == m_resolution;
}

std::size_t IPPResolutionValue::hash() const
{
    // The shift keeps the two directions from cancelling out: without it, every square resolution
    // of one unit would hash the same.
    return std::hash<float>()(m_resolution.crossFeed) ^ (std::hash<float>()(m_resolution.feed) << 1) ^ (m_inches ? 1 : 0);
}

namespace {

std::int32_t truncatedInt32(float f)
{
    if (std::isnan(f))
        return 0;
    // As a float this constant rounds up to 2147483648, the first value that no longer fits, so
    // the comparison catches every float the cast could not hold.
    if (f >= 2147483647.0f)
        return INT32_MAX;
    if (f <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<std::int32_t>(f);
}

} // namespace

void IPPResolutionValue::encodeValueField(IPPArchiver& coder) const
{
    // Nine bytes: two four-byte numbers and one unit byte. Fractions are dropped, so 300.7 is
    // written as 300.
    coder.encodeInt16(9);
    coder.encodeInt32(truncatedInt32(m_resolution.crossFeed));
    coder.encodeInt32(truncatedInt32(m_resolution.feed));
    // Decode takes 3 as inches and any other byte as centimetres.
    coder.encodeByte(m_inches ? 3 : 4);
}

std::optional<std::string> IPPDateTime::stringValue() const { return formatDate(m_date); }

// Drops the fraction toward zero and clamps to the 32-bit range, with 0 for NaN. Equality and
// encoding both build on this number.
std::int32_t IPPDateTime::intValue() const
{
    const double s = std::trunc(m_date.timeIntervalSince1970());
    if (std::isnan(s))
        return 0;
    if (s >= 2147483647.0)
        return INT32_MAX;
    if (s <= -2147483648.0)
        return INT32_MIN;
    return static_cast<std::int32_t>(s);
}

// Dates are equal when their whole seconds agree, so two times within the same second, such as
// 10.2 and 10.9, compare equal. The wire form carries no finer detail either.
bool IPPDateTime::isEqual(const IPPValue& other) const
{
    return IPPValue::isEqual(other) && same<IPPDateTime>(other).intValue() == intValue();
}

void IPPDateTime::encodeValueField(IPPArchiver& coder) const
{
    // Starts from intValue so that the bytes written reflect the same whole second that isEqual
    // compares.
    const std::time_t seconds = intValue();
    std::tm tm {};
    gmtime_r(&seconds, &tm);
    const int year = tm.tm_year + 1900;
    // The year is split high byte first: 2024 is 0x07E8 and becomes 7 and 232. The month is
    // shifted from tm's 0 to 11 to 1 to 12. The fields are in UTC, so the tail is a zero fraction
    // followed by an offset of +0:00.
    const std::uint8_t bytes[11] = { static_cast<std::uint8_t>(year >> 8), static_cast<std::uint8_t>(year & 0xFF),
        static_cast<std::uint8_t>(tm.tm_mon + 1), static_cast<std::uint8_t>(tm.tm_mday),
        static_cast<std::uint8_t>(tm.tm_hour), static_cast<std::uint8_t>(tm.tm_min), static_cast<std::uint8_t>(tm.tm_sec),
        0, '+', 0, 0 };
    coder.encodeBytes(bytes, sizeof bytes);
}

// Arrays and collections ---------------------------------------------------------

std::optional<platform::Value> IPPArray::objectValue() const
{
    platform::Value::Array items;
    items.reserve(m_values.size());
    // An element without an object form becomes a default platform value instead of being skipped,
    // so positions in the result match those in the array.
    for (const auto& v : m_values)
        items.push_back(v->objectValue().value_or(platform::Value()));
    return platform::Value(std::move(items));
}

std::string IPPArray::description() const
{
    std::string text = "(";
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (i)
            text += ", ";
        text += describe(m_values[i]->objectValue());
    }
    return text + ") of " + std::string(syntaxName());
}

bool IPPArray::isEqual(const IPPValue& other) const
{
    if (!IPPValue::isEqual(other))
        return false;
    const auto& o = same<IPPArray>(other);
    // The sizes must agree before the loop, which indexes both lists with one counter.
    if (o.m_values.size() != m_values.size())
        return false;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        if (!m_values[i]->isEqual(*o.m_values[i]))
            return false;
    }
    return true;
}

std::size_t IPPArray::hash() const
{
    std::size_t h = m_values.size();
    // Multiplying before each addition makes the order count, as it does in isEqual.
    for (const auto& v : m_values)
        h = h * 31 + v->hash();
    return h;
}

// Writes only the first element's value field directly, because the caller has already written a
// tag and name for it, as IPPMap::encodeValueField does. Each later element gets the array's tag
// and a zero name length, which marks it as a further value of the same attribute. For keywords
// "a" and "b" that is the field of "a", then 0x44, 0, then the field of "b".
void IPPArray::encodeValueField(IPPArchiver& coder) const
{
    if (m_values.empty())
        return;
    m_values.front()->encodeValueField(coder);
    const auto arrayTag = static_cast<std::uint8_t>(tag());
    for (std::size_t i = 1; i < m_values.size(); ++i) {
        coder.encodeByte(arrayTag);
        coder.encodeInt16(0);
        m_values[i]->encodeValueField(coder);
    }
}

std::optional<platform::Value> IPPMap::objectValue() const
{
    platform::Value::Dictionary dictionary;
    for (const auto& [name, value] : m_members) {
        // Members without an object form are left out, unlike in IPPArray, since here the names
        // and not the positions identify the entries.
        if (auto object = value->objectValue())
            dictionary.emplace(name, std::move(*object));
    }
    return platform::Value(std::move(dictionary));
}

std::optional<std::string> IPPMap::stringValue() const { return describe(objectValue()); }

std::string IPPMap::description() const
{
    std::string text = "{";
    for (const auto& [name, value] : m_members)
        text += "\n    " + name + " = " + value->description() + ";";
    return text + "\n} of collection";
}

bool IPPMap::isEqual(const IPPValue& other) const
{
    if (!IPPValue::isEqual(other))
        return false;
    const auto& o = same<IPPMap>(other);
    if (o.m_members.size() != m_members.size())
        return false;
    // Both maps are sorted by name, so walking them in step pairs equal names. The size check
    // above keeps the second iterator from running past its end.
    for (auto a = m_members.begin(), b = o.m_members.begin(); a != m_members.end(); ++a, ++b) {
        if (a->first != b->first || !a->second->isEqual(*b->second))
            return false;
    }
    return true;
}

std::size_t IPPMap::hash() const
{
    std::size_t h = m_members.size();
    for (const auto& [name, value] : m_members)
        h = h * 31 + (std::hash<std::string>()(name) ^ value->hash());
    return h;
}

void IPPMap::encodeValueField(IPPArchiver& coder) const
{
    // The collection's own value field is empty; its members follow as separate entries until the
    // closing tag.
    coder.encodeInt16(0);
    for (const auto& [name, value] : m_members) {
        // Each member takes two entries, both with a zero name length. The first, tagged 0x4A,
        // carries the member's name as its value; the second carries the member's own tag and
        // value. An array member adds its further values itself.
        coder.encodeByte(0x4A);
        coder.encodeInt16(0);
        coder.encodeASCIIString(name);
        coder.encodeByte(static_cast<std::uint8_t>(value->tag()));
        coder.encodeInt16(0);
        value->encodeValueField(coder);
    }
    // The closing entry has an empty name and an empty value, the two lengths that decode reads
    // after seeing 0x37.
    coder.encodeByte(0x37);
    coder.encodeInt16(0);
    coder.encodeInt16(0);
}

// Decoding ---------------------------------------------------------------------

IPPValueRef IPPMap::decode(IPPUnarchiver& coder)
{
    coder.enterCollection();
    coder.decodeInt16();
    IPPValueDictionary members;
    std::optional<std::string> memberName;
    IPPValueRef first;
    IPPValueList more;
    // Stores the member gathered so far and resets the state. It does nothing harmful when no
    // member is open, so it can run before the first name and once more after the last. A repeated
    // name replaces the earlier member.
    auto finishMember = [&] {
        if (memberName && first) {
            // The list is filled only from the second value on, so a single value is stored bare
            // and two or more become an IPPArray.
            if (!more.empty()) {
                IPPValueList all;
                all.reserve(more.size());
                all.insert(all.end(), more.begin(), more.end());
                members.insert_or_assign(*memberName, std::make_shared<IPPArray>(std::move(all)));
            } else {
                members.insert_or_assign(*memberName, first);
            }
        }
        memberName.reset();
        first.reset();
        more.clear();
    };
    while (true) {
        const int tag = coder.decodeIPPTag();
        if (tag == 0x37) {
            coder.decodeInt16();
            coder.decodeInt16();
            break;
        }
        if (tag == 0x4A) {
            // The next name is the only sign that the previous member is complete, so that member
            // must be stored before its state is overwritten.
            finishMember();
            if (coder.decodeInt16() != 0)
                throw IPPDecodingError("Invalid parameter");
            memberName = coder.decodeASCIIString().value_or("");
            coder.decodeIPPTag();
            first = coder.decodeIPPAttribute()->value();
            continue;
        }
        auto value = coder.decodeIPPAttribute()->value();
        // On the second value the first one is copied to the head of the list to keep wire order:
        // values 1, 2, 3 give {1}, then {1, 2}, then {1, 2, 3}.
        if (first && more.empty())
            more.push_back(first);
        more.push_back(std::move(value));
    }
    // The last member has no following name to close it, so it is stored here.
    finishMember();
    coder.leaveCollection();
    return std::make_shared<IPPMap>(std::move(members));
}

namespace {

// Checks the length before any value byte is read, so the fixed-size reads that follow never run
// on a field of another size.
std::int16_t expectLength(IPPUnarchiver& coder, int expected, const char* what)
{
    const std::int16_t length = coder.decodeInt16();
    if (length != expected)
        throw IPPDecodingError(std::string("Invalid length read for ") + what);
    return length;
}

IPPValueRef decodeWithLanguage(IPPUnarchiver& coder, bool isText)
{
    const std::int16_t total = coder.decodeInt16();
    std::optional<std::string> text;
    std::optional<std::string> language;
    // A total of zero or less means that neither part follows; both then stay unset, which is
    // distinct from empty text.
    if (total >= 1) {
        language = coder.decodeNaturalLanguageString();
        // Can only run after the language has been read, because the language names the encoding
        // of the text.
        text = coder.decodeStringUsingEncoding(IPPValue::encodingFromLanguage(*language));
    }
    if (isText)
        return std::make_shared<IPPTextWithLanguage>(std::move(text), std::move(language));
    return std::make_shared<IPPNameWithLanguage>(std::move(text), std::move(language));
}

// Expects 11 readable bytes, which the caller has checked. The tenth of a second in byte 7 is
// ignored.
platform::Date dateFromField(const std::uint8_t* b)
{
    std::tm tm {};
    // tm counts years from 1900 and months from 0: the bytes 7 and 232 give 2024 and are stored as
    // 124.
    tm.tm_year = ((b[0] << 8) | b[1]) - 1900;
    tm.tm_mon = b[2] - 1;
    tm.tm_mday = b[3];
    tm.tm_hour = b[4];
    tm.tm_min = b[5];
    tm.tm_sec = b[6];
    double seconds = static_cast<double>(timegm(&tm));
    const double offset = b[9] * 3600.0 + b[10] * 60.0;
    // The fields are local time, so the offset is taken off to reach UTC: 14:00 at +2:00 becomes
    // 12:00, and 14:00 at -5:00 becomes 19:00.
    seconds += b[8] == '-' ? offset : -offset;
    return platform::Date(seconds);
}

} // namespace

// Objects are built directly and not through the factories, so the length limits there do not
// apply to what is read from the wire. The tag itself must already have been consumed.
IPPValueRef IPPValue::decode(int tag, IPPUnarchiver& coder)
{
    switch (tag) {
    case IPPInteger::kTag:
        expectLength(coder, 4, "number IPP value");
        return std::make_shared<IPPInteger>(coder.decodeInt32());
    case IPPEnum::kTag:
        expectLength(coder, 4, "number IPP value");
        return std::make_shared<IPPEnum>(coder.decodeInt32());
    case IPPBoolean::kTag:
        expectLength(coder, 1, "bool IPP value");
        return std::make_shared<IPPBoolean>(coder.decodeByte() != 0 ? 1 : 0);
    case IPPRangeOfInteger::kTag: {
        expectLength(coder, 8, "IPP range value");
        const auto lower = static_cast<std::uint32_t>(coder.decodeInt32());
        const auto upper = static_cast<std::uint32_t>(coder.decodeInt32());
        // Turns inclusive bounds into a start and a count: 5 and 8 give location 5 and length 4.
        // Unsigned arithmetic keeps the subtraction well defined for any pair of bounds.
        return std::make_shared<IPPRangeOfInteger>(IPPRange { lower, upper - lower + 1 });
    }
    case IPPResolutionValue::kTag: {
        expectLength(coder, 9, "IPP resolution value");
        const float x = static_cast<float>(coder.decodeInt32());
        const float y = static_cast<float>(coder.decodeInt32());
        const bool inches = coder.decodeByte() == 3;
        return std::make_shared<IPPResolutionValue>(IPPResolution { x, y }, inches);
    }
    case IPPDateTime::kTag: {
        std::size_t length = 0;
        const std::uint8_t* bytes = coder.decodeBytes(length);
        if (length != 11 || !bytes)
            throw IPPDecodingError("Invalid length read for IPP dateTime value");
        return std::make_shared<IPPDateTime>(dateFromField(bytes));
    }
    case IPPMap::kTag:
        return IPPMap::decode(coder);
    case IPPTextWithLanguage::kTag:
        return decodeWithLanguage(coder, true);
    case IPPNameWithLanguage::kTag:
        return decodeWithLanguage(coder, false);
    case IPPText::kTag:
        return std::make_shared<IPPText>(coder.decodeNaturalLanguageString());
    case IPPName::kTag:
        return std::make_shared<IPPName>(coder.decodeNaturalLanguageString());
    case IPPOctetString::kTag:
        return std::make_shared<IPPOctetString>(coder.decodeOctetString().value_or(""));
    case IPPKeyword::kTag:
        return std::make_shared<IPPKeyword>(coder.decodeASCIIString().value_or(""));
    case IPPUriScheme::kTag:
        return std::make_shared<IPPUriScheme>(coder.decodeASCIIString().value_or(""));
    case IPPCharset::kTag:
        return std::make_shared<IPPCharset>(coder.decodeASCIIString().value_or(""));
    case IPPNaturalLanguage::kTag:
        return std::make_shared<IPPNaturalLanguage>(coder.decodeASCIIString().value_or(""));
    case IPPMimeMediaType::kTag:
        return std::make_shared<IPPMimeMediaType>(coder.decodeASCIIString().value_or(""));
    case IPPUri::kTag: {
        auto text = coder.decodeASCIIString();
        // An empty string is stored as no URL, in line with the URI factory, which refuses an
        // empty one.
        if (text && text->empty())
            text.reset();
        return std::make_shared<IPPUri>(std::move(text));
    }
    default:
        break;
    }
    // The remaining tags have no content to keep, but their value field must still be consumed so
    // that the reader stands at the next entry. A tag that matches none of the cases below becomes
    // a plain IPPValue.
    std::size_t ignored = 0;
    coder.decodeBytes(ignored);
    switch (tag) {
    case IPPUnsupported::kTag: return std::make_shared<IPPUnsupported>();
    case IPPUnknown::kTag: return std::make_shared<IPPUnknown>();
    case IPPNoValue::kTag: return std::make_shared<IPPNoValue>();
    case IPPNotSettable::kTag: return std::make_shared<IPPNotSettable>();
    case IPPOutOfBoundsDeleteAttribute::kTag: return std::make_shared<IPPOutOfBoundsDeleteAttribute>();
    case IPPAdminDefine::kTag: return std::make_shared<IPPAdminDefine>();
    default: return std::make_shared<IPPValue>();
    }
}

// Factories --------------------------------------------------------------------

namespace {

// The check comes before the move, as the text is needed for counting. T only selects the class;
// the limit belongs to the syntax and is passed by the factory.
template <class T>
IPPValueRef makeString(std::string text, std::size_t limit)
{
    if (!shorterThan(text, limit))
        return nullptr;
    return std::make_shared<T>(std::move(text));
}

template <class T>
IPPValueRef makeWithLanguage(std::string text, std::string language, std::size_t limit)
{
    // The language has its own limit of 63 characters whatever the text's limit is, and either one
    // being too long refuses the whole value.
    if (!shorterThan(text, limit) || !shorterThan(language, 64))
        return nullptr;
    return std::make_shared<T>(std::move(text), std::move(language));
}

} // namespace

IPPValueRef IPPValue::octetString(std::string t) { return makeString<IPPOctetString>(std::move(t), 1024); }
IPPValueRef IPPValue::textWithoutLanguage(std::string t) { return makeString<IPPText>(std::move(t), 1024); }
IPPValueRef IPPValue::nameWithoutLanguage(std::string t) { return makeString<IPPName>(std::move(t), 256); }
IPPValueRef IPPValue::keyword(std::string t) { return makeString<IPPKeyword>(std::move(t), 256); }
IPPValueRef IPPValue::URIScheme(std::string t) { return makeString<IPPUriScheme>(std::move(t), 64); }
IPPValueRef IPPValue::MIMEMediaType(std::string t) { return makeString<IPPMimeMediaType>(std::move(t), 256); }
IPPValueRef IPPValue::charset(std::string t) { return makeString<IPPCharset>(std::move(t), 64); }
IPPValueRef IPPValue::naturalLanguage(std::string t) { return makeString<IPPNaturalLanguage>(std::move(t), 64); }

IPPValueRef IPPValue::URI(std::string url)
{
    if (url.empty() || !shorterThan(url, 1024))
        return nullptr;
    return std::make_shared<IPPUri>(std::move(url));
}

IPPValueRef IPPValue::text(std::string t, std::string l) { return makeWithLanguage<IPPTextWithLanguage>(std::move(t), std::move(l), 1024); }
IPPValueRef IPPValue::name(std::string t, std::string l) { return makeWithLanguage<IPPNameWithLanguage>(std::move(t), std::move(l), 256); }
IPPValueRef IPPValue::integer(std::int32_t v) { return std::make_shared<IPPInteger>(v); }
IPPValueRef IPPValue::enumeration(std::int32_t v) { return std::make_shared<IPPEnum>(v); }
IPPValueRef IPPValue::boolean(bool v) { return std::make_shared<IPPBoolean>(v ? 1 : 0); }
IPPValueRef IPPValue::rangeOfInteger(IPPRange r) { return std::make_shared<IPPRangeOfInteger>(r); }
IPPValueRef IPPValue::resolution(float x, float y, bool inches) { return std::make_shared<IPPResolutionValue>(IPPResolution { x, y }, inches); }
IPPValueRef IPPValue::dateTime(platform::Date d) { return std::make_shared<IPPDateTime>(d); }

IPPValueRef IPPValue::array(IPPValueList values)
{
    if (values.empty())
        return nullptr;
    // Other methods of IPPArray dereference elements without checking them, so a null must be kept
    // out here.
    for (const auto& v : values) {
        if (!v)
            return nullptr;
    }
    return std::make_shared<IPPArray>(std::move(values));
}

// All or nothing: one element that fails its check makes the whole result null, rather than a
// shorter array. An empty input also gives null, through the list overload called at the end.
IPPValueRef IPPValue::array(const std::vector<platform::Value>& values, std::string_view syntaxName)
{
    const IPPValueClass* cls = classForSyntaxName(syntaxName);
    if (!cls)
        return nullptr;
    IPPValueList list;
    list.reserve(values.size());
    for (const auto& v : values) {
        auto made = cls->make(v);
        if (!made)
            return nullptr;
        list.push_back(std::move(made));
    }
    return array(std::move(list));
}

IPPValueRef IPPValue::arrayOfKeywords(const std::vector<std::string>& keywords)
{
    std::vector<platform::Value> values(keywords.begin(), keywords.end());
    // The name must match the catalogue's spelling exactly, or every call would answer null.
    return array(values, "keyword");
}

// Refuses null members because IPPMap calls through them unchecked. An empty collection is
// allowed, unlike an empty array.
IPPValueRef IPPValue::dictionaryWithDictionary(IPPValueDictionary members)
{
    for (const auto& [name, value] : members) {
        if (!value)
            return nullptr;
    }
    return std::make_shared<IPPMap>(std::move(members));
}

IPPValueRef IPPValue::dictionaryWithObjectsAndKeys(std::initializer_list<std::pair<IPPValueRef, std::string>> pairs)
{
    IPPValueDictionary members;
    // When a name occurs twice the later pair wins. Nulls are checked only afterwards, on the
    // values that remain.
    for (const auto& [value, name] : pairs)
        members.insert_or_assign(name, value);
    return dictionaryWithDictionary(std::move(members));
}

IPPValueRef IPPValue::unknownValue() { return std::make_shared<IPPUnknown>(); }
IPPValueRef IPPValue::unsupportedValue() { return std::make_shared<IPPUnsupported>(); }
IPPValueRef IPPValue::noValue() { return std::make_shared<IPPNoValue>(); }
IPPValueRef IPPValue::notSettableValue() { return std::make_shared<IPPNotSettable>(); }
IPPValueRef IPPValue::deleteAttributeValue() { return std::make_shared<IPPOutOfBoundsDeleteAttribute>(); }
IPPValueRef IPPValue::adminDefineValue() { return std::make_shared<IPPAdminDefine>(); }

// The catalogue -------------------------------------------------------------------

namespace {

// Adapts a string factory to the signature of IPPValueClass::make. The factory is a template
// argument, so each use becomes a plain function that the table can point to.
template <IPPValueRef (*Factory)(std::string)>
IPPValueRef fromString(const platform::Value& v)
{
    const std::string* s = v.asString();
    return s ? Factory(*s) : nullptr;
}

template <IPPValueRef (*Factory)(std::string, std::string)>
IPPValueRef fromStringAndLanguage(const platform::Value& v)
{
    // Takes exactly two strings, text first and language second, which is the reverse of the wire
    // order.
    if (!v.isArray() || v.count() != 2 || !v.at(0).isString() || !v.at(1).isString())
        return nullptr;
    return Factory(*v.at(0).asString(), *v.at(1).asString());
}

template <IPPValueRef (*Factory)(std::int32_t)>
IPPValueRef fromNumber(const platform::Value& v)
{
    return v.isNumber() ? Factory(static_cast<std::int32_t>(v.integerValue())) : nullptr;
}

IPPValueRef booleanFrom(const platform::Value& v) { return v.isNumber() ? IPPValue::boolean(v.boolValue()) : nullptr; }
IPPValueRef dateFrom(const platform::Value& v) { return v.isDate() ? IPPValue::dateTime(*v.asDate()) : nullptr; }

IPPValueRef rangeFrom(const platform::Value& v)
{
    if (!v.isArray() || v.count() != 2 || !v.at(0).isNumber() || !v.at(1).isNumber())
        return nullptr;
    // Takes location and length, the same pair that IPPRangeOfInteger::objectValue gives, not
    // lower and upper bounds: [5, 4] means 5 to 8.
    return IPPValue::rangeOfInteger({ static_cast<std::uint32_t>(v.at(0).integerValue()), static_cast<std::uint32_t>(v.at(1).integerValue()) });
}

IPPValueRef resolutionFrom(const platform::Value& v)
{
    if (!v.isArray() || v.count() < 2 || !v.at(0).isNumber() || !v.at(1).isNumber())
        return nullptr;
    // The unit is an optional third element; without it the numbers are taken as per centimetre.
    const bool inches = v.count() > 2 && v.at(2).boolValue();
    return IPPValue::resolution(static_cast<float>(v.at(0).realValue()), static_cast<float>(v.at(1).realValue()), inches);
}

// For syntaxes that cannot be made from a platform value. They stay in the catalogue so that
// lookups by name or tag still find them.
IPPValueRef never(const platform::Value&) { return nullptr; }

// The argument is ignored, since these values have no content: any platform value gives the same
// result.
template <IPPValueRef (*Factory)()>
IPPValueRef outOfBand(const platform::Value&) { return Factory(); }

// The "default" entry must stay first, because classForIPPTag falls back to index 0. Each tag and
// name should occur once, as both lookups stop at the first match.
const IPPValueClass kClasses[] = {
    { 0x11, "default", never },
    { 0x10, "unsupported", outOfBand<IPPValue::unsupportedValue> },
    { 0x12, "unknown", outOfBand<IPPValue::unknownValue> },
    { 0x13, "no-value", outOfBand<IPPValue::noValue> },
    { 0x15, "not-settable", outOfBand<IPPValue::notSettableValue> },
    { 0x16, "delete-attribute", outOfBand<IPPValue::deleteAttributeValue> },
    { 0x17, "admin-define", outOfBand<IPPValue::adminDefineValue> },
    { 0x21, "integer", fromNumber<IPPValue::integer> },
    { 0x22, "boolean", booleanFrom },
    { 0x23, "enum", fromNumber<IPPValue::enumeration> },
    { 0x30, "octetString", fromString<IPPValue::octetString> },
    { 0x31, "dateTime", dateFrom },
    { 0x32, "resolution", resolutionFrom },
    { 0x33, "rangeOfInteger", rangeFrom },
    { 0x34, "collection", never },
    { 0x35, "textWithLanguage", fromStringAndLanguage<IPPValue::text> },
    { 0x36, "nameWithLanguage", fromStringAndLanguage<IPPValue::name> },
    { 0x41, "textWithoutLanguage", fromString<IPPValue::textWithoutLanguage> },
    { 0x42, "nameWithoutLanguage", fromString<IPPValue::nameWithoutLanguage> },
    { 0x44, "keyword", fromString<IPPValue::keyword> },
    { 0x45, "uri", fromString<IPPValue::URI> },
    { 0x46, "uriScheme", fromString<IPPValue::URIScheme> },
    { 0x47, "charset", fromString<IPPValue::charset> },
    { 0x48, "naturalLanguage", fromString<IPPValue::naturalLanguage> },
    { 0x49, "mimeMediaType", fromString<IPPValue::MIMEMediaType> },
};

} // namespace

// Matches the whole name and is case-sensitive. The pointer refers to the static table and stays
// valid for the life of the program.
const IPPValueClass* IPPValue::classForSyntaxName(std::string_view name)
{
    for (const auto& cls : kClasses) {
        if (name == cls.syntaxName)
            return &cls;
    }
    return nullptr;
}

const IPPValueClass& IPPValue::classForIPPTag(int tag)
{
    for (const auto& cls : kClasses) {
        if (cls.tag == tag)
            return cls;
    }
    return kClasses[0];
}
