/*
 * Rebuilds a value or an object graph from a keyed archive. The header is checked first, then
 * decoding starts at the root entry and follows references into the object table, decoding each
 * record at most once. While a record is being decoded it is the top frame, and the decode methods
 * that a class calls look their keys up there, which may lead to further records. The first error
 * is kept, makes the remaining entries decode as null, and is returned in place of the result.
 */
#include "platform/foundation/KeyedUnarchiver.h"

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

// Has to match the way the archiver stores keys: "$state" is looked up as "$$state", so a class
// that asks for "$class" can't reach the record's own field.
std::string storedKeyForLookup(std::string_view key)
{
    std::string stored;
    if (key.starts_with('$'))
        stored += '$';
    stored += key;
    return stored;
}

// The index of a {"$ref": n} entry, or none when the entry is not one.
std::string quoted(std::string_view key)
{
    std::string text(1, '"');
    text += key;
    text += '"';
    return text;
}

// Accepts only a dictionary whose single member is an integer "$ref". Any other dictionary gives
// nothing, which the caller treats as damage, since real dictionaries are stored as records.
std::optional<std::int64_t> referenceIndex(const Value& entry)
{
    if (!entry.isDictionary() || entry.count() != 1 || !entry["$ref"].isInteger())
        return std::nullopt;
    return entry["$ref"].integerValue();
}

} // namespace

Result<Value> KeyedUnarchiver::unarchiveValueWithData(const Data& data)
{
    KeyedUnarchiver unarchiver;
    return unarchiver.run(data);
}

Result<std::shared_ptr<Object>> KeyedUnarchiver::unarchiveObjectWithData(const Data& data)
{
    auto value = unarchiveValueWithData(data);
    if (!value)
        return value.error();
    // A null root is a success with a null pointer. It arises from an archived null, but also when
    // the root object refused its input.
    if (value->isNull())
        return std::shared_ptr<Object>();
    if (!value->isObject())
        return foundationError(kCoderReadCorruptError, "The archive's root is not an object.");
    return value->asObject();
}

Result<Value> KeyedUnarchiver::run(const Data& data)
{
    auto archive = PropertyList::read(data);
    if (!archive)
        return foundationError(kCoderReadCorruptError, "The archive is damaged.").withUnderlyingError(archive.error());
    const Value& root = *archive;
    // Origin and version are settled before the object table is touched, because another format
    // may arrange the rest differently.
    if (root["$archiver"].stringValue() != KeyedArchiver::kArchiverName)
        return foundationError(kCoderReadCorruptError, "The data is not an archive of this application.");
    if (!root["$version"].isInteger() || root["$version"].integerValue() < 1)
        return foundationError(kCoderReadCorruptError, "The archive has no valid format version.");
    if (root["$version"].integerValue() > KeyedArchiver::kFormatVersion)
        return foundationError(kCoderReadCorruptError, "The archive was made by a newer version of the application.");
    // This points into the archive held by this call, so the table can be used only until run
    // returns.
    m_objects = root["$objects"].asArray();
    if (!m_objects || m_objects->empty() || !root["$top"].contains("root"))
        return foundationError(kCoderReadCorruptError, "The archive's object table or root is missing.");
    m_states.assign(m_objects->size(), State::New);
    Value result = decodeEntry(root["$top"]["root"]);
    // Checked last because decoding doesn't stop at a failure: it fills in nulls and defaults, and
    // the result means nothing once an error is set.
    if (m_error)
        return *m_error;
    return result;
}

void KeyedUnarchiver::corrupt(std::string_view why)
{
    failWithError(foundationError(kCoderReadCorruptError, "The archive is damaged: " + std::string(why) + "."));
}

void KeyedUnarchiver::failWithError(const Error& error)
{
    // Later errors may only be consequences of the nulls handed out after the first, so they are
    // dropped.
    if (!m_error)
        m_error = error;
}

Value KeyedUnarchiver::decodeEntry(const Value& entry)
{
    // Once something has failed, no further records are opened and the recursion unwinds quickly.
    if (m_error)
        return {};
    if (entry.isDictionary()) {
        auto index = referenceIndex(entry);
        // The sign is checked before the cast to unsigned. In a table of 3 records the valid
        // indexes are 0 to 2.
        if (!index || *index < 0 || static_cast<std::uint64_t>(*index) >= m_objects->size()) {
            corrupt("a reference is out of range");
            return {};
        }
        return decodeRecord(static_cast<std::size_t>(*index));
    }
    // The archiver writes null as a reference to 0 and arrays as records, so neither may stand
    // directly in an entry.
    if (entry.isArray() || entry.isNull() || entry.isObject()) {
        corrupt("an entry of an unknown kind");
        return {};
    }
    return entry;
}

Value KeyedUnarchiver::decodeRecord(std::size_t index)
{
    // Index 0 means null whatever the table holds there.
    if (index == 0)
        return {};
    // This is what makes a shared object come back as one object: the second reference gets the
    // pointer stored by the first. An object that refused its input is also done, with null, and
    // isn't tried again.
    if (m_states[index] == State::Done)
        return m_decoded[index];
    if (m_states[index] == State::InProgress) {
        corrupt("references form a cycle");
        return {};
    }
    // The frames are the records open on the current path, not all those decoded so far. A wide
    // archive therefore passes, while a long chain is stopped before the recursion grows too deep.
    if (m_frames.size() >= static_cast<std::size_t>(kMaximumDepth)) {
        corrupt("objects are nested too deeply");
        return {};
    }
    const Value& record = (*m_objects)[index];
    const std::string* className = record["$class"].asString();
    if (!record.isDictionary() || !className) {
        corrupt("a record has no class");
        return {};
    }
    // Marked before its contents are decoded, so that an array record 1 with an item referring to
    // 1 finds itself in progress and is refused.
    m_states[index] = State::InProgress;
    // Array and dictionary records get a frame too, so they count towards the depth limit.
    m_frames.push_back(Frame { &record, 0 });
    Value result;
    if (*className == "$array") {
        const Value::Array* items = record["$items"].asArray();
        if (!items) {
            corrupt("an array record has no items");
        } else {
            Value::Array decoded;
            decoded.reserve(items->size());
            for (const Value& item : *items)
                decoded.push_back(decodeEntry(item));
            result = Value(std::move(decoded));
        }
    } else if (*className == "$dictionary") {
        const Value::Dictionary* entries = record["$entries"].asDictionary();
        if (!entries) {
            corrupt("a dictionary record has no entries");
        } else {
            Value::Dictionary decoded;
            for (const auto& [key, item] : *entries)
                decoded.emplace(key, decodeEntry(item));
            result = Value(std::move(decoded));
        }
    } else {
        result = decodeObjectRecord(record, *className);
    }
    // The branches above record errors without returning, so each pushed frame is popped and the
    // enclosing object's fields become current again.
    m_frames.pop_back();
    m_states[index] = State::Done;
    m_decoded[index] = result;
    return m_error ? Value() : result;
}

Value KeyedUnarchiver::decodeObjectRecord(const Value& record, const std::string& className)
{
    const ClassObject* cls = ClassObject::named(className);
    // The class name comes from the data, so it has to pass these checks before anything is
    // created. No constructor runs for a class that isn't declared codable.
    if (!cls || !CodableRegistration::isCodable(*cls) || !cls->canInstantiate()) {
        failWithError(foundationError(kCoderReadCorruptError,
            "The archive names the class " + className + ", which may not be decoded."));
        return {};
    }
    std::shared_ptr<Object> object = cls->instantiate();
    auto* coding = dynamic_cast<Coding*>(object.get());
    if (!coding) {
        failWithError(foundationError(kCoderReadCorruptError, "The class " + className + " can't be decoded."));
        return {};
    }
    // Set before decode is called, because the class may ask for its version there to choose how
    // to read its fields.
    m_frames.back().classVersion = static_cast<int>(record["$classVersion"].integerValue());
    bool accepted = coding->decode(*this);
    // An object that refuses its input is dropped without an error, and whoever refers to it gets
    // null.
    if (m_error || !accepted)
        return {};
    return Value(std::move(object));
}

// Returns null only when the key is absent or no record is open. A stored null is a reference to 0
// and gives a valid pointer, so containsValueForKey is true for it.
const Value* KeyedUnarchiver::entry(std::string_view key) const
{
    if (m_frames.empty())
        return nullptr;
    const Value& record = *m_frames.back().record;
    std::string stored = storedKeyForLookup(key);
    if (!record.contains(stored))
        return nullptr;
    return &record[stored];
}

bool KeyedUnarchiver::containsValueForKey(std::string_view key) const
{
    return entry(key) != nullptr;
}

bool KeyedUnarchiver::decodeBool(std::string_view key)
{
    const Value* value = entry(key);
    // A missing key gives the default without an error, so a class can read records written before
    // it had the field. A value of the wrong kind fails the whole archive.
    if (!value)
        return false;
    if (!value->isNumber()) {
        corrupt(quoted(key) + " is not a boolean");
        return false;
    }
    return value->boolValue();
}

std::int64_t KeyedUnarchiver::decodeInt(std::string_view key)
{
    const Value* value = entry(key);
    if (!value)
        return 0;
    if (!value->isNumber()) {
        corrupt(quoted(key) + " is not a number");
        return 0;
    }
    return value->integerValue();
}

double KeyedUnarchiver::decodeDouble(std::string_view key)
{
    const Value* value = entry(key);
    if (!value)
        return 0;
    if (!value->isNumber()) {
        corrupt(quoted(key) + " is not a number");
        return 0;
    }
    return value->realValue();
}

// Resolves the entry first, so that a missing key and a stored null both give nothing. The reader
// passed in returns null for a value of another kind: with 5 stored under "name", asString finds
// no string and the error says that "name" is not a string.
template <class T>
std::optional<T> KeyedUnarchiver::decodeTyped(std::string_view key, const T* (Value::*read)() const, std::string_view what)
{
    Value value = decodeValue(key);
    if (value.isNull())
        return std::nullopt;
    const T* typed = (value.*read)();
    if (!typed) {
        corrupt(quoted(key) + " is not " + std::string(what));
        return std::nullopt;
    }
    // Copies the value out, because typed points into the local value above.
    return *typed;
}

std::optional<std::string> KeyedUnarchiver::decodeString(std::string_view key)
{
    return decodeTyped(key, &Value::asString, "a string");
}

std::optional<Data> KeyedUnarchiver::decodeData(std::string_view key)
{
    return decodeTyped(key, &Value::asData, "data");
}

std::optional<Date> KeyedUnarchiver::decodeDate(std::string_view key)
{
    return decodeTyped(key, &Value::asDate, "a date");
}

Value KeyedUnarchiver::decodeValue(std::string_view key)
{
    const Value* value = entry(key);
    // An absent key and a stored null look the same to the caller; containsValueForKey tells them
    // apart.
    return value ? decodeEntry(*value) : Value();
}

std::shared_ptr<Object> KeyedUnarchiver::decodeObject(std::string_view key)
{
    Value value = decodeValue(key);
    if (value.isNull())
        return nullptr;
    // Reached when the entry resolves to a plain value, an array or a dictionary. A null has
    // already returned above without an error.
    if (!value.isObject()) {
        corrupt(quoted(key) + " is not an object");
        return nullptr;
    }
    return value.asObject();
}

int KeyedUnarchiver::classVersion() const
{
    // A nested object has a frame of its own, so after it is decoded the outer object sees its own
    // version again.
    return m_frames.empty() ? 0 : m_frames.back().classVersion;
}

} // namespace platform
