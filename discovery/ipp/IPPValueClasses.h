#pragma once
// The concrete value classes, one per syntax.
// Immutable, like every IPPValue: values may be shared between threads.

#include "discovery/ipp/IPPValue.h"

// A string syntax: the text, its tag, name, length limit and wire coding.
class IPPStringValue : public IPPValue {
public:
    enum class Coding { ASCII, UTF8, NaturalLanguage };
    explicit IPPStringValue(std::string text) : m_text(std::move(text)) { }
    const std::string& text() const { return m_text; }

    std::optional<platform::Value> objectValue() const override { return platform::Value(m_text); }
    std::optional<std::string> stringValue() const override { return m_text; }
    std::int32_t intValue() const override;
    bool boolValue() const override { return intValue() != 0; }
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;
    virtual Coding coding() const = 0;

protected:
    std::string m_text;
};

#define DISCOVERY_IPP_STRING_CLASS(Name, Base, Tag, Syntax, CodingKind)                 \
    class Name : public Base {                                                          \
    public:                                                                             \
        static constexpr int kTag = Tag;                                                \
        using Base::Base;                                                               \
        int tag() const override { return Tag; }                                        \
        std::string_view syntaxName() const override { return Syntax; }                 \
        Coding coding() const override { return Coding::CodingKind; }                   \
    };

DISCOVERY_IPP_STRING_CLASS(IPPOctetString, IPPStringValue, 0x30, "octetString", UTF8)
DISCOVERY_IPP_STRING_CLASS(IPPKeyword, IPPStringValue, 0x44, "keyword", ASCII)
DISCOVERY_IPP_STRING_CLASS(IPPUriScheme, IPPStringValue, 0x46, "uriScheme", ASCII)
DISCOVERY_IPP_STRING_CLASS(IPPCharset, IPPStringValue, 0x47, "charset", ASCII)
DISCOVERY_IPP_STRING_CLASS(IPPNaturalLanguage, IPPStringValue, 0x48, "naturalLanguage", ASCII)
DISCOVERY_IPP_STRING_CLASS(IPPMimeMediaType, IPPStringValue, 0x49, "mimeMediaType", ASCII)

class IPPStringInNaturalLanguage : public IPPStringValue {
public:
    using IPPStringValue::IPPStringValue;
};
DISCOVERY_IPP_STRING_CLASS(IPPText, IPPStringInNaturalLanguage, 0x41, "textWithoutLanguage", NaturalLanguage)
DISCOVERY_IPP_STRING_CLASS(IPPName, IPPStringInNaturalLanguage, 0x42, "nameWithoutLanguage", NaturalLanguage)

// A text or name with its natural language; either may be missing when
// read from an empty field.
class IPPStringValueWithLanguage : public IPPValue {
public:
    IPPStringValueWithLanguage(std::optional<std::string> text, std::optional<std::string> language)
        : m_text(std::move(text)), m_language(std::move(language)) { }
    std::optional<platform::Value> objectValue() const override;
    std::optional<std::string> stringValue() const override { return m_text; }
    std::int32_t intValue() const override;
    bool boolValue() const override { return intValue() != 0; }
    std::optional<std::string> language() const override { return m_language; }
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;

private:
    std::optional<std::string> m_text;
    std::optional<std::string> m_language;
};

class IPPTextWithLanguage : public IPPStringValueWithLanguage {
public:
    static constexpr int kTag = 0x35;
    using IPPStringValueWithLanguage::IPPStringValueWithLanguage;
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "textWithLanguage"; }
};

class IPPNameWithLanguage : public IPPStringValueWithLanguage {
public:
    static constexpr int kTag = 0x36;
    using IPPStringValueWithLanguage::IPPStringValueWithLanguage;
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "nameWithLanguage"; }
};

// A URI; missing when read from an empty field.
class IPPUri : public IPPValue {
public:
    static constexpr int kTag = 0x45;
    explicit IPPUri(std::optional<std::string> url) : m_url(std::move(url)) { }
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "uri"; }
    std::optional<platform::Value> objectValue() const override;
    std::optional<std::string> stringValue() const override { return m_url; }
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;

private:
    std::optional<std::string> m_url;
};

class IPPNumberValue : public IPPValue {
public:
    explicit IPPNumberValue(std::int32_t value) : m_value(value) { }
    std::optional<platform::Value> objectValue() const override { return platform::Value(m_value); }
    std::optional<std::string> stringValue() const override { return std::to_string(intValue()); }
    std::int32_t intValue() const override { return m_value; }
    bool boolValue() const override { return m_value != 0; }
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override { return std::hash<std::int32_t>()(m_value); }
    void encodeValueField(IPPArchiver& coder) const override;

protected:
    std::int32_t m_value;
};

class IPPInteger : public IPPNumberValue {
public:
    static constexpr int kTag = 0x21;
    using IPPNumberValue::IPPNumberValue;
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "integer"; }
};

class IPPEnum : public IPPNumberValue {
public:
    static constexpr int kTag = 0x23;
    using IPPNumberValue::IPPNumberValue;
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "enum"; }
    std::optional<platform::Value> objectValue() const override { return platform::Value(static_cast<std::uint32_t>(m_value)); }
    std::optional<std::string> stringValue() const override { return std::to_string(static_cast<std::uint32_t>(m_value)); }
};

class IPPBoolean : public IPPNumberValue {
public:
    static constexpr int kTag = 0x22;
    using IPPNumberValue::IPPNumberValue;
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "boolean"; }
    std::optional<platform::Value> objectValue() const override { return platform::Value(m_value != 0); }
    void encodeValueField(IPPArchiver& coder) const override;
};

class IPPRangeOfInteger : public IPPValue {
public:
    static constexpr int kTag = 0x33;
    explicit IPPRangeOfInteger(IPPRange range) : m_range(range) { }
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "rangeOfInteger"; }
    IPPRange rangeValue() const override { return m_range; }
    std::optional<platform::Value> objectValue() const override;
    std::optional<std::string> stringValue() const override;
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override { return (std::size_t(m_range.location) << 32) ^ m_range.length; }
    void encodeValueField(IPPArchiver& coder) const override;

private:
    IPPRange m_range;
};

class IPPResolutionValue : public IPPValue {
public:
    static constexpr int kTag = 0x32;
    IPPResolutionValue(IPPResolution resolution, bool inches) : m_resolution(resolution), m_inches(inches) { }
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "resolution"; }
    IPPResolution resolutionValue() const override { return m_resolution; }
    bool unitsAreInches() const override { return m_inches; }
    std::optional<platform::Value> objectValue() const override;
    std::optional<std::string> stringValue() const override;
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;

private:
    IPPResolution m_resolution;
    bool m_inches;
};

class IPPDateTime : public IPPValue {
public:
    static constexpr int kTag = 0x31;
    explicit IPPDateTime(platform::Date date) : m_date(date) { }
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "dateTime"; }
    std::optional<platform::Date> dateTimeValue() const override { return m_date; }
    std::optional<platform::Value> objectValue() const override { return platform::Value(m_date); }
    std::optional<std::string> stringValue() const override;
    std::int32_t intValue() const override;
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override { return std::hash<std::int32_t>()(intValue()); }
    void encodeValueField(IPPArchiver& coder) const override;

private:
    platform::Date m_date;
};

// The values of one multi-valued attribute; never empty.
class IPPArray : public IPPValue {
public:
    explicit IPPArray(IPPValueList values) : m_values(std::move(values)) { }
    int tag() const override { return m_values.back()->tag(); }
    std::string_view syntaxName() const override { return m_values.back()->syntaxName(); }
    const IPPValueList* arrayValue() const override { return &m_values; }
    std::optional<platform::Value> objectValue() const override;
    std::string description() const override;
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;

private:
    IPPValueList m_values;
};

// A collection: member name to value.
class IPPMap : public IPPValue {
public:
    static constexpr int kTag = 0x34;
    explicit IPPMap(IPPValueDictionary members) : m_members(std::move(members)) { }
    int tag() const override { return kTag; }
    std::string_view syntaxName() const override { return "collection"; }
    const IPPValueDictionary* dictionaryRepresentationValue() const override { return &m_members; }
    std::optional<platform::Value> objectValue() const override;
    std::optional<std::string> stringValue() const override;
    std::string description() const override;
    bool isEqual(const IPPValue& other) const override;
    std::size_t hash() const override;
    void encodeValueField(IPPArchiver& coder) const override;
    static IPPValueRef decode(IPPUnarchiver& coder);

private:
    IPPValueDictionary m_members;
};

// Out-of-band values. Their object value is the null marker (a null
// platform value), which is not "none".
class IPPNullValue : public IPPValue {
public:
    std::optional<platform::Value> objectValue() const override { return platform::Value(); }
    bool isOutOfBand() const override { return true; }
    std::size_t hash() const override { return static_cast<std::size_t>(tag()); }
};

#define DISCOVERY_IPP_NULL_CLASS(Name, Tag, Syntax)                         \
    class Name : public IPPNullValue {                                      \
    public:                                                                 \
        static constexpr int kTag = Tag;                                    \
        int tag() const override { return Tag; }                            \
        std::string_view syntaxName() const override { return Syntax; }     \
    };

DISCOVERY_IPP_NULL_CLASS(IPPUnsupported, 0x10, "unsupported")
DISCOVERY_IPP_NULL_CLASS(IPPUnknown, 0x12, "unknown")
DISCOVERY_IPP_NULL_CLASS(IPPNoValue, 0x13, "no-value")
DISCOVERY_IPP_NULL_CLASS(IPPNotSettable, 0x15, "not-settable")
DISCOVERY_IPP_NULL_CLASS(IPPOutOfBoundsDeleteAttribute, 0x16, "delete-attribute")
DISCOVERY_IPP_NULL_CLASS(IPPAdminDefine, 0x17, "admin-define")

#undef DISCOVERY_IPP_STRING_CLASS
#undef DISCOVERY_IPP_NULL_CLASS
