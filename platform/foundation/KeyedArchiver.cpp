/*
 * Flattens a graph of objects and values into one table of records and writes it as a binary
 * property list. Each static entry point uses a fresh archiver, turns the root into an entry and
 * passes that to finish. Objects write their fields by calling back into the encode methods, which
 * fill whichever record is current, and nested objects are stored before the record that refers to
 * them. The first error is remembered while encoding runs on, and finish then returns it in place
 * of data.
 */
#include "platform/foundation/KeyedArchiver.h"

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/PropertyList.h"

namespace platform {

namespace {

Value reference(std::size_t index)
{
    return Value::dictionary({ { "$ref", Value(static_cast<unsigned long long>(index)) } });
}

// Keeps the keys of a class apart from "$class" and "$classVersion" in the same record: "$state"
// is stored as "$$state", while "name" stays as it is. The unarchiver must apply the same rule
// when it looks a key up.
std::string storedKey(std::string_view key)
{
    std::string stored;
    if (key.starts_with('$'))
        stored += '$';
    stored += key;
    return stored;
}

} // namespace

KeyedArchiver::KeyedArchiver()
{
    // Takes index 0, so that a reference to 0 can mean null and real records start at 1.
    m_objects.push_back(Value("$null"));
}

Result<Data> KeyedArchiver::archivedDataWithRootObject(const std::shared_ptr<Object>& root)
{
    KeyedArchiver archiver;
    Value entry = archiver.referenceTo(root);
    return archiver.finish(entry);
}

Result<Data> KeyedArchiver::archivedDataWithRootValue(const Value& root)
{
    KeyedArchiver archiver;
    Value entry = archiver.entryFor(root);
    return archiver.finish(entry);
}

Result<Data> KeyedArchiver::finish(const Value& rootEntry)
{
    if (m_error)
        return *m_error;
    // The table is moved out here, so an archiver can be finished only once.
    Value archive = Value::dictionary({
        { "$archiver", kArchiverName },
        { "$version", kFormatVersion },
        { "$top", Value::dictionary({ { "root", rootEntry } }) },
        { "$objects", Value(std::move(m_objects)) },
    });
    return PropertyList::write(archive, PropertyList::Format::Binary);
}

void KeyedArchiver::fail(Error error)
{
    // Encoding continues with null references after a failure, so a later error may be a mere
    // consequence of the first.
    if (!m_error)
        m_error = std::move(error);
}

Value KeyedArchiver::referenceTo(const std::shared_ptr<Object>& object)
{
    if (!object)
        return reference(0);
    if (auto it = m_indexes.find(object.get()); it != m_indexes.end())
        return reference(it->second);
    // An object gets its index only after it is encoded. One that is met again before that has no
    // index yet but is in this set, which means it refers back to itself.
    if (m_inProgress.count(object.get())) {
        fail(foundationError(kCoderInvalidValueError, "The objects to archive refer to each other in a cycle ("
                + object->objectClass().name() + ")."));
        return reference(0);
    }
    const auto* coding = dynamic_cast<const Coding*>(object.get());
    if (!coding || !CodableRegistration::isCodable(object->objectClass())) {
        fail(foundationError(kCoderInvalidValueError, "Objects of class " + object->objectClass().name() + " can't be archived."));
        return reference(0);
    }
    m_inProgress.insert(object.get());
    Value record = Value::dictionary({
        { "$class", object->objectClass().name() },
        { "$classVersion", coding->classVersion() },
    });
    // The encode call may come back here for a nested object, so the outer record is put aside and
    // made current again afterwards. Without that, the remaining fields of the outer object would
    // go into the wrong record.
    Value* outer = m_current;
    m_current = &record;
    coding->encode(*this);
    m_current = outer;
    m_inProgress.erase(object.get());

    // The index is taken after encoding because nested objects have added their own records by
    // then. For an object holding just one other, the inner gets 1 and the outer 2.
    std::size_t index = m_objects.size();
    m_objects.push_back(std::move(record));
    m_indexes[object.get()] = index;
    return reference(index);
}

Value KeyedArchiver::entryFor(const Value& value)
{
    switch (value.type()) {
    case Value::Type::Null: return reference(0);
    case Value::Type::Object: return referenceTo(value.asObject());
    case Value::Type::Array: {
        Value::Array items;
        for (const Value& item : *value.asArray())
            items.push_back(entryFor(item));
        // Arrays and dictionaries are not looked up by identity as objects are: encoding the same
        // array twice gives two records, though the objects in it are still shared.
        m_objects.push_back(Value::dictionary({ { "$class", "$array" }, { "$items", Value(std::move(items)) } }));
        return reference(m_objects.size() - 1);
    }
    case Value::Type::Dictionary: {
        Value::Dictionary entries;
        // These keys need no extra '$', because they have the "$entries" dictionary to themselves.
        for (const auto& [key, item] : *value.asDictionary())
            entries.emplace(key, entryFor(item));
        m_objects.push_back(Value::dictionary({ { "$class", "$dictionary" }, { "$entries", Value(std::move(entries)) } }));
        return reference(m_objects.size() - 1);
    }
    default: return value;
    }
}

void KeyedArchiver::store(std::string_view key, Value entry)
{
    if (!m_current) {
        fail(foundationError(kCoderInvalidValueError, "A value was encoded outside an object."));
        return;
    }
    m_current->set(storedKey(key), std::move(entry));
}

void KeyedArchiver::encodeBool(bool value, std::string_view key) { store(key, Value(value)); }
void KeyedArchiver::encodeInt(std::int64_t value, std::string_view key) { store(key, Value(static_cast<long long>(value))); }
void KeyedArchiver::encodeDouble(double value, std::string_view key) { store(key, Value(value)); }
void KeyedArchiver::encodeString(std::string_view value, std::string_view key) { store(key, Value(value)); }
void KeyedArchiver::encodeData(const Data& value, std::string_view key) { store(key, Value(value)); }
void KeyedArchiver::encodeDate(Date value, std::string_view key) { store(key, Value(value)); }
void KeyedArchiver::encodeValue(const Value& value, std::string_view key) { store(key, entryFor(value)); }
void KeyedArchiver::encodeObject(const std::shared_ptr<Object>& object, std::string_view key)
{
    store(key, referenceTo(object));
}

} // namespace platform
