#pragma once
// Keyed coding: an object writes its fields to a Coder by key and reads
// them back from a Decoder. KeyedArchiver and KeyedUnarchiver are the keyed
// coders that make and read archives; other coders (binary wire formats)
// may implement the same interfaces and answer allowsKeyedCoding() false.
//
// A codable class derives from Object and Coding, has a default
// constructor, and declares itself in its .cpp:
//
//   PLATFORM_DEFINE_CLASS(MPDevice);
//   PLATFORM_DEFINE_CODABLE(MPDevice);
//
// Only classes declared codable are ever created from an archive: an
// archive naming any other class is refused (the safe form of keyed
// unarchiving).
//
// A coder is used on one thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

namespace platform {

class Coder {
public:
    virtual ~Coder() = default;
    virtual bool allowsKeyedCoding() const { return true; }

    virtual void encodeBool(bool value, std::string_view key) = 0;
    virtual void encodeInt(std::int64_t value, std::string_view key) = 0;
    virtual void encodeDouble(double value, std::string_view key) = 0;
    virtual void encodeString(std::string_view value, std::string_view key) = 0;
    virtual void encodeData(const Data& value, std::string_view key) = 0;
    virtual void encodeDate(Date value, std::string_view key) = 0;
    // Any value; objects inside arrays and dictionaries are archived too.
    virtual void encodeValue(const Value& value, std::string_view key) = 0;
    // A null object is recorded as null.
    virtual void encodeObject(const std::shared_ptr<Object>& object, std::string_view key) = 0;
};

// Reads are by key. A missing key gives the neutral answer (false, 0, none,
// null). A value of the wrong kind fails the whole decoding with an error
// (kCoderReadCorruptError); numbers convert between their kinds.
class Decoder {
public:
    virtual ~Decoder() = default;
    virtual bool allowsKeyedCoding() const { return true; }

    virtual bool containsValueForKey(std::string_view key) const = 0;
    virtual bool decodeBool(std::string_view key) = 0;
    virtual std::int64_t decodeInt(std::string_view key) = 0;
    virtual double decodeDouble(std::string_view key) = 0;
    virtual std::optional<std::string> decodeString(std::string_view key) = 0;
    virtual std::optional<Data> decodeData(std::string_view key) = 0;
    virtual std::optional<Date> decodeDate(std::string_view key) = 0;
    virtual Value decodeValue(std::string_view key) = 0;
    virtual std::shared_ptr<Object> decodeObject(std::string_view key) = 0;

    // The object of class T under `key`, null when absent; an object of
    // another class fails the decoding.
    template <class T>
    std::shared_ptr<T> decodeObjectOfClass(std::string_view key)
    {
        std::shared_ptr<Object> object = decodeObject(key);
        if (!object)
            return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(object);
        if (!typed)
            failWithError(wrongClassError(key, object->objectClass().name()));
        return typed;
    }

    // The class version stored with the object being decoded.
    virtual int classVersion() const = 0;
    // Lets a class refuse its input; the first error wins.
    virtual void failWithError(const Error& error) = 0;
    virtual const std::optional<Error>& error() const = 0;

protected:
    static Error wrongClassError(std::string_view key, std::string_view className);
};

class Coding {
public:
    virtual ~Coding() = default;
    virtual void encode(Coder& coder) const = 0;
    // Reads the fields into a default-constructed object. False makes the
    // object decode as null.
    virtual bool decode(Decoder& decoder) = 0;
    // Kept with each archived object and given back by Decoder::classVersion().
    virtual int classVersion() const { return 0; }
};

// Enters a class among those an archive may name.
struct CodableRegistration {
    explicit CodableRegistration(const ClassObject& (*accessor)());
    static bool isCodable(const ClassObject& cls);
};

template <class T>
const ClassObject& codableClass()
{
    static_assert(std::is_base_of_v<Object, T> && std::is_base_of_v<Coding, T>, "a codable class is an Object and Coding");
    static_assert(std::is_default_constructible_v<T>, "a codable class needs a default constructor");
    return T::staticClass();
}

} // namespace platform

#define PLATFORM_DEFINE_CODABLE(Name) \
    static const ::platform::CodableRegistration kCodableRegistration_##Name(&::platform::codableClass<Name>)
