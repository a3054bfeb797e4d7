#pragma once
// Keyed archives of our own: an object graph as a binary property list.
//
//   { "$archiver": "StewardKeyedArchiver", "$version": 1,
//     "$top": { "root": {"$ref": n} },
//     "$objects": [ "$null", record, ... ] }
//
// Each archived object is one record, {"$class": name, "$classVersion": v,
// key: entry, ...}; an array is {"$class": "$array", "$items": [entry...]}
// and a dictionary {"$class": "$dictionary", "$entries": {key: entry}}. An
// entry is a number, boolean, string, data or date as it is, or
// {"$ref": index} for null (index 0), an object, an array or a
// dictionary. An object reached twice is archived once and comes back as
// one object; a cycle of objects is refused (decoders could not rebuild it
// without handing out half-made objects). Keys that begin with '$' are
// stored with one more '$' in front.
//
// An archiver is used on one thread.

#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/foundation/Coding.h"

namespace platform {

class KeyedArchiver final : public Coder {
public:
    static constexpr int kFormatVersion = 1;
    static constexpr const char* kArchiverName = "StewardKeyedArchiver";

    static Result<Data> archivedDataWithRootObject(const std::shared_ptr<Object>& root);
    // A root that is any value: an array or dictionary of objects, say.
    static Result<Data> archivedDataWithRootValue(const Value& root);

    void encodeBool(bool value, std::string_view key) override;
    void encodeInt(std::int64_t value, std::string_view key) override;
    void encodeDouble(double value, std::string_view key) override;
    void encodeString(std::string_view value, std::string_view key) override;
    void encodeData(const Data& value, std::string_view key) override;
    void encodeDate(Date value, std::string_view key) override;
    void encodeValue(const Value& value, std::string_view key) override;
    void encodeObject(const std::shared_ptr<Object>& object, std::string_view key) override;

private:
    KeyedArchiver();
    Value entryFor(const Value& value);
    Value referenceTo(const std::shared_ptr<Object>& object);
    void store(std::string_view key, Value entry);
    void fail(Error error);
    Result<Data> finish(const Value& rootEntry);

    Value::Array m_objects;
    std::map<const Object*, std::size_t> m_indexes;
    std::set<const Object*> m_inProgress;
    Value* m_current { nullptr }; // the record being filled
    std::optional<Error> m_error;
};

} // namespace platform
