#pragma once
// One dynamic value for property lists, user defaults, settings dictionaries
// with hyphenated keys ("paper-name"), user-information dictionaries and
// archives. Copies are cheap: arrays and dictionaries are shared until one
// copy is changed.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

namespace platform {

class Object;

class Value {
public:
    enum class Type { Null, Boolean, Integer, Real, String, Data, Date, Array, Dictionary, Object };
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value, std::less<>>;

    Value() = default;
    Value(std::nullptr_t) { }
    Value(bool b) : m_storage(b) { }
    Value(int i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(unsigned i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(long i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(long long i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(unsigned long i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(unsigned long long i) : m_storage(static_cast<std::int64_t>(i)) { }
    Value(double d) : m_storage(d) { }
    Value(const char* s) : m_storage(std::string(s)) { }
    Value(std::string_view s) : m_storage(std::string(s)) { }
    Value(std::string s) : m_storage(std::move(s)) { }
    Value(platform::Data d) : m_storage(std::make_shared<platform::Data>(std::move(d))) { }
    Value(platform::Date d) : m_storage(d) { }
    Value(Array a) : m_storage(std::make_shared<Array>(std::move(a))) { }
    Value(Dictionary d) : m_storage(std::make_shared<Dictionary>(std::move(d))) { }
    Value(std::shared_ptr<Object> o);

    static Value array(std::initializer_list<Value> items = {}) { return Value(Array(items)); }
    static Value dictionary(std::initializer_list<std::pair<const std::string, Value>> items = {})
    {
        return Value(Dictionary(items));
    }

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBoolean() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Lenient reads, as the object model reads numbers and strings: numbers
    // convert between each other, strings holding numbers ("YES", "12",
    // "1.5") convert to numbers, anything else gives the fallback.
    bool boolValue(bool fallback = false) const;
    std::int64_t integerValue(std::int64_t fallback = 0) const;
    double realValue(double fallback = 0) const;
    // Strings as they are, numbers in the C locale; anything else gives the fallback.
    std::string stringValue(std::string_view fallback = {}) const;

    // Strict reads: null when the value is of another type.
    const std::string* asString() const { return std::get_if<std::string>(&m_storage); }
    const platform::Data* asData() const;
    const platform::Date* asDate() const { return std::get_if<platform::Date>(&m_storage); }
    const Array* asArray() const;
    const Dictionary* asDictionary() const;
    std::shared_ptr<Object> asObject() const;
    template <class T>
    std::shared_ptr<T> as() const { return std::dynamic_pointer_cast<T>(asObject()); }

    // Containers. Reading a missing key or index gives a null value; writing
    // through operator[] turns a null value into a dictionary.
    std::size_t count() const;
    const Value& operator[](std::string_view key) const;
    Value& operator[](std::string_view key);
    const Value& at(std::size_t index) const;
    bool contains(std::string_view key) const;
    void set(std::string_view key, Value value) { (*this)[key] = std::move(value); }
    void remove(std::string_view key);
    void append(Value value);
    Array& mutableArray();
    Dictionary& mutableDictionary();

    bool operator==(const Value& other) const;
    bool operator!=(const Value& other) const { return !(*this == other); }

    // A readable rendering for logs and test failures.
    std::string description() const;

private:
    using Storage = std::variant<std::monostate, bool, std::int64_t, double, std::string,
        std::shared_ptr<platform::Data>, platform::Date, std::shared_ptr<Array>,
        std::shared_ptr<Dictionary>, std::shared_ptr<Object>>;
    Storage m_storage;
};

using Dictionary = Value::Dictionary;
using Array = Value::Array;

std::ostream& operator<<(std::ostream&, const Value&);

} // namespace platform
