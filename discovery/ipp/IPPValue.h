#pragma once
// One value of an IPP attribute, in one syntax of the IPP model. Values are
// immutable and shared (copies share the same object). Each class knows its
// value tag and syntax name, checks what it is made from, answers typed
// accessors and writes and reads its value field.
//
// Factories answer null when given something the syntax does not admit
// (too long a keyword, an empty array...): that is a programming error of
// the caller.
//
// Being immutable, values may be shared between threads.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/ipp/IPPTextEncoding.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Value.h"

class IPPArchiver;
class IPPUnarchiver;
class IPPValue;
using IPPValueRef = std::shared_ptr<const IPPValue>;
using IPPValueList = std::vector<IPPValueRef>;
using IPPValueDictionary = std::map<std::string, IPPValueRef, std::less<>>;

struct IPPRange {
    std::uint32_t location { 0 };
    std::uint32_t length { 0 };
    bool operator==(const IPPRange&) const = default;
};

struct IPPResolution {
    float crossFeed { 0 };
    float feed { 0 };
    bool operator==(const IPPResolution&) const = default;
};

// What the class catalogue knows of one syntax.
struct IPPValueClass {
    int tag;
    const char* syntaxName;
    // Makes a value of this syntax from a platform value; null when the
    // value fails the syntax's check.
    IPPValueRef (*make)(const platform::Value& value);
};

class IPPValue : public std::enable_shared_from_this<IPPValue> {
public:
    static constexpr int kTag = 0x11;
    virtual ~IPPValue() = default;

    virtual int tag() const { return kTag; }
    virtual std::string_view syntaxName() const { return "default"; }

    // Accessors; the base answers the neutral values.
    virtual std::optional<platform::Value> objectValue() const { return std::nullopt; }
    virtual std::optional<std::string> stringValue() const { return std::nullopt; }
    virtual std::int32_t intValue() const { return -1; }
    virtual bool boolValue() const { return false; }
    virtual IPPRange rangeValue() const { return {}; }
    virtual IPPResolution resolutionValue() const { return {}; }
    virtual bool unitsAreInches() const { return false; }
    virtual std::optional<platform::Date> dateTimeValue() const { return std::nullopt; }
    virtual const IPPValueList* arrayValue() const { return nullptr; }
    virtual const IPPValueDictionary* dictionaryRepresentationValue() const { return nullptr; }
    virtual std::optional<std::string> language() const { return std::nullopt; }
    virtual bool isOutOfBand() const { return false; }

    virtual std::string description() const;
    // Same class exactly, and the class's own comparison.
    virtual bool isEqual(const IPPValue& other) const;
    virtual std::size_t hash() const;

    // Writes the value length and value bytes.
    virtual void encodeValueField(IPPArchiver& coder) const;

    // Reads the value field of `tag`; raises IPPDecodingError on bad input.
    static IPPValueRef decode(int tag, IPPUnarchiver& coder);

    // The catalogue of the 25 syntaxes.
    static const IPPValueClass* classForSyntaxName(std::string_view name);
    // The class of a tag; the "default" syntax for a tag no class has.
    static const IPPValueClass& classForIPPTag(int tag);

    // Factories.
    static IPPValueRef octetString(std::string text);
    static IPPValueRef textWithoutLanguage(std::string text);
    static IPPValueRef nameWithoutLanguage(std::string text);
    static IPPValueRef keyword(std::string text);
    static IPPValueRef URIScheme(std::string text);
    static IPPValueRef MIMEMediaType(std::string text);
    static IPPValueRef charset(std::string text);
    static IPPValueRef naturalLanguage(std::string text);
    static IPPValueRef URI(std::string url);
    static IPPValueRef text(std::string text, std::string language);
    static IPPValueRef name(std::string text, std::string language);
    static IPPValueRef integer(std::int32_t value);
    static IPPValueRef enumeration(std::int32_t value);
    static IPPValueRef boolean(bool value);
    static IPPValueRef rangeOfInteger(IPPRange range);
    static IPPValueRef resolution(float crossFeed, float feed, bool inches);
    static IPPValueRef dateTime(platform::Date date);
    static IPPValueRef array(IPPValueList values);
    // Each platform value made into the named syntax; null for an unknown
    // syntax or a value that fails its check.
    static IPPValueRef array(const std::vector<platform::Value>& values, std::string_view syntaxName);
    static IPPValueRef arrayOfKeywords(const std::vector<std::string>& keywords);
    static IPPValueRef dictionaryWithDictionary(IPPValueDictionary members);
    // Value, name pairs.
    static IPPValueRef dictionaryWithObjectsAndKeys(std::initializer_list<std::pair<IPPValueRef, std::string>> pairs);
    static IPPValueRef unknownValue();
    static IPPValueRef unsupportedValue();
    static IPPValueRef noValue();
    static IPPValueRef notSettableValue();
    static IPPValueRef deleteAttributeValue();
    static IPPValueRef adminDefineValue();

    // The encoding a natural-language tag names ("en.iso-8859-1"), else UTF-8.
    static IPPTextEncoding encodingFromLanguage(std::string_view language);
};

// The text form of a value for descriptions.
std::string describe(const std::optional<platform::Value>& value);
