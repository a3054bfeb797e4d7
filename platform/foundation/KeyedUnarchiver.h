#pragma once
// Reads archives made by KeyedArchiver. Damaged or hostile input (not a
// property list, not our archive, a newer format, references out of range
// or in a cycle, nesting deeper than kMaximumDepth, values of the wrong
// kind, a class that is unknown or not declared codable) gives an Error,
// never a crash and never an object of a class the archive should not
// create.
// An unarchiver is used on one thread.

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Coding.h"

namespace platform {

class KeyedUnarchiver final : public Decoder {
public:
    static constexpr int kMaximumDepth = 64;

    static Result<Value> unarchiveValueWithData(const Data& data);
    static Result<std::shared_ptr<Object>> unarchiveObjectWithData(const Data& data);
    // The root object, which must be of class T (or a subclass).
    template <class T>
    static Result<std::shared_ptr<T>> unarchiveObjectOfClass(const Data& data)
    {
        auto object = unarchiveObjectWithData(data);
        if (!object)
            return object.error();
        auto typed = std::dynamic_pointer_cast<T>(*object);
        if (*object && !typed)
            return wrongClassError("root", (*object)->objectClass().name());
        return typed;
    }

    bool containsValueForKey(std::string_view key) const override;
    bool decodeBool(std::string_view key) override;
    std::int64_t decodeInt(std::string_view key) override;
    double decodeDouble(std::string_view key) override;
    std::optional<std::string> decodeString(std::string_view key) override;
    std::optional<Data> decodeData(std::string_view key) override;
    std::optional<Date> decodeDate(std::string_view key) override;
    Value decodeValue(std::string_view key) override;
    std::shared_ptr<Object> decodeObject(std::string_view key) override;

    int classVersion() const override;
    void failWithError(const Error& error) override;
    const std::optional<Error>& error() const override { return m_error; }

private:
    struct Frame {
        const Value* record;
        int classVersion;
    };
    enum class State { New, InProgress, Done };

    KeyedUnarchiver() = default;
    Result<Value> run(const Data& data);
    const Value* entry(std::string_view key) const;
    Value decodeEntry(const Value& entry);
    Value decodeRecord(std::size_t index);
    Value decodeObjectRecord(const Value& record, const std::string& className);
    void corrupt(std::string_view why);
    // The value under `key` read by `read`, or nothing; a value of another
    // type marks the archive corrupt.
    template <class T>
    std::optional<T> decodeTyped(std::string_view key, const T* (Value::*read)() const, std::string_view what);

    const Value::Array* m_objects { nullptr };
    std::vector<State> m_states;
    std::map<std::size_t, Value> m_decoded;
    std::vector<Frame> m_frames;
    std::optional<Error> m_error;
};

} // namespace platform
