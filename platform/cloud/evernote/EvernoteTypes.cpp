/*
 * Turns the service's JSON text into records and records back into JSON values. A parse function
 * checks the length, parses the text and hands the value to the decoder of the same record, which
 * calls the decoders of nested records. Decoders read through a Reader that remembers the first
 * problem, so they can read member after member and ask once at the end whether all went well. The
 * encoders write the member names that the decoders read.
 */
#include "platform/cloud/evernote/EvernoteTypes.h"

#include <limits>
#include <utility>

#include "platform/foundation/Base64.h"
#include "platform/foundation/JSON.h"

namespace platform::cloud::evernote {

namespace {

// Callers pass a fragment without a full stop: "note.title is missing" becomes "The service's
// answer is not valid: note.title is missing."
Error invalid(std::string_view what)
{
    std::string text = "The service's answer is not valid: ";
    text += what;
    text += '.';
    return Error(kMalformedAnswerDomain, kMalformedAnswerError,
        Value::dictionary({ { Error::kLocalizedDescriptionKey, Value(std::move(text)) } }));
}

std::string memberText(std::string_view record, std::string_view member, std::string_view problem)
{
    std::string text(record);
    text += '.';
    text += member;
    text += ' ';
    text += problem;
    return text;
}

// Reads members of one JSON object; the first problem is kept and ends
// the reading.
class Reader {
public:
    // Keeps a reference to the value and a view of the record name, so both must outlive the
    // reader. A value that is no object fails here, which keeps member() from looking anything up
    // in it.
    Reader(const Value& value, std::string_view record) : m_value(value), m_record(record)
    {
        if (!value.isDictionary())
            fail("", "is not an object");
    }

    bool ok() const { return !m_error; }
    // To be called just after ok() gave false; without a problem there is nothing to dereference.
    Error error() const { return *m_error; }

    void fail(std::string_view member, std::string_view problem)
    {
        // Later problems would mostly follow from the first, so they must not replace it.
        if (m_error)
            return;
        // An empty member name stands for the record itself, giving "user is not an object"
        // without a dot.
        if (member.empty()) {
            std::string text(m_record);
            text += ' ';
            text += problem;
            m_error = invalid(text);
        } else {
            m_error = invalid(memberText(m_record, member, problem));
        }
    }

    // The member's value, or none when missing or null.
    const Value* member(std::string_view key)
    {
        // After a problem each read yields nothing, so the rest of a decoder runs through without
        // effect until its ok() check.
        if (m_error)
            return nullptr;
        const Value& v = m_value[key];
        return v.isNull() ? nullptr : &v;
    }

    std::optional<std::string> string(std::string_view key)
    {
        const Value* v = member(key);
        if (!v)
            return std::nullopt;
        if (!v->isString()) {
            fail(key, "is not a string");
            return std::nullopt;
        }
        return *v->asString();
    }

    std::string requiredString(std::string_view key)
    {
        auto s = string(key);
        if (!s) {
            // No string means either an absent member or one already reported as the wrong type;
            // "is missing" fits just the first.
            if (ok())
                fail(key, "is missing");
            return {};
        }
        return std::move(*s);
    }

    // An identifier: a string that is not empty.
    std::string identifier(std::string_view key)
    {
        std::string s = requiredString(key);
        // requiredString also returns an empty string on failure, so ok() is needed to tell that
        // from a member that is present but empty.
        if (ok() && s.empty())
            fail(key, "is empty");
        return s;
    }

    // Both bounds are inclusive. None is returned for an absent member as well as for a bad one;
    // ok() tells the two apart.
    std::optional<std::int64_t> integer(std::string_view key, std::int64_t minimum, std::int64_t maximum)
    {
        const Value* v = member(key);
        if (!v)
            return std::nullopt;
        if (!v->isInteger()) {
            fail(key, "is not an integer");
            return std::nullopt;
        }
        std::int64_t n = v->integerValue();
        if (n < minimum || n > maximum) {
            fail(key, "is out of range");
            return std::nullopt;
        }
        return n;
    }

    std::optional<std::int32_t> int32(std::string_view key, std::int32_t minimum = std::numeric_limits<std::int32_t>::min())
    {
        // The range is checked in 64 bits before narrowing: 4294967296 is refused here, where a
        // bare cast would turn it into 0.
        auto n = integer(key, minimum, std::numeric_limits<std::int32_t>::max());
        if (!n)
            return std::nullopt;
        return static_cast<std::int32_t>(*n);
    }

    std::optional<std::int64_t> int64(std::string_view key, std::int64_t minimum = std::numeric_limits<std::int64_t>::min())
    {
        return integer(key, minimum, std::numeric_limits<std::int64_t>::max());
    }

    const Value::Array* array(std::string_view key)
    {
        const Value* v = member(key);
        if (!v)
            return nullptr;
        if (!v->isArray()) {
            fail(key, "is not an array");
            return nullptr;
        }
        return v->asArray();
    }

private:
    const Value& m_value;
    std::string_view m_record;
    std::optional<Error> m_error;
};

// One bad element refuses the whole array with that element's error; there is no partial result.
// The order of the items is kept.
template <class T, class Decode>
Result<std::vector<T>> decodeArray(const Value::Array& items, Decode decode)
{
    std::vector<T> out;
    out.reserve(items.size());
    for (const Value& item : items) {
        auto r = decode(item);
        if (!r)
            return r.error();
        out.push_back(std::move(*r));
    }
    return out;
}

Result<Value> parse(std::string_view json, std::size_t maximumBytes)
{
    // Checked before parsing, so an overlong text costs no parsing work. A text of exactly
    // maximumBytes passes.
    if (json.size() > maximumBytes)
        return invalid("the answer is longer than allowed");
    auto parsed = platform::JSON::parse(json);
    if (!parsed)
        return invalid("it is no JSON object or array");
    return std::move(*parsed);
}

// The parsed value dies on return, so a decoded record has to own what it holds; the decoders copy
// strings out for that reason.
template <class T>
Result<T> decodeText(std::string_view json, std::size_t maximumBytes, Result<T> (*decode)(const Value&))
{
    auto parsed = parse(json, maximumBytes);
    if (!parsed)
        return parsed.error();
    return decode(*parsed);
}

Result<ResourceAttributes> decodeAttributes(const Value& value)
{
    Reader r(value, "attributes");
    ResourceAttributes a;
    a.fileName = r.string("fileName");
    if (!r.ok())
        return r.error();
    return a;
}

// No member is required, since a resource may come without its bytes: {"size":1000} gives a size
// and leaves the hash and body unset.
Result<ResourceData> decodeData(const Value& value)
{
    Reader r(value, "data");
    ResourceData d;
    d.bodyHash = r.string("bodyHash");
    d.size = r.int64("size", 0);
    // A body of the wrong type gives none here and is already recorded, so decoding is skipped.
    // "YWJj" becomes the three bytes of "abc".
    if (auto body = r.string("body")) {
        auto bytes = platform::Base64::decode(*body);
        if (!bytes)
            r.fail("body", "is not Base64");
        else
            d.body = std::move(*bytes);
    }
    if (!r.ok())
        return r.error();
    return d;
}

// For strings overload resolution prefers this plain function to the template below, whose cast to
// long long would not compile for them.
void setIf(Value& v, std::string_view key, const std::optional<std::string>& s)
{
    if (s)
        v.set(key, Value(*s));
}

template <class N>
void setIf(Value& v, std::string_view key, const std::optional<N>& n)
{
    // Zero is written like other numbers; what counts is whether the member is set. The cast
    // brings 32-bit and 64-bit members to one type for Value.
    if (n)
        v.set(key, Value(static_cast<long long>(*n)));
}

} // namespace

// The pointer leads into this resource, so it is good only while the resource lives and its
// attributes stay unchanged. Null when either the attributes or the name in them is unset.
const std::string* Resource::fileName() const
{
    if (attributes && attributes->fileName)
        return &*attributes->fileName;
    return nullptr;
}

std::optional<platform::Date> Note::modificationDate() const
{
    if (!updated)
        return std::nullopt;
    // Dividing as double keeps the milliseconds: 1425000000123 gives 1425000000.123 seconds, where
    // integer division would drop the .123.
    return platform::Date(static_cast<double>(*updated) / 1000.0);
}

Result<User> decodeUser(const Value& value)
{
    Reader r(value, "user");
    User u;
    // The id may be absent, but the username must be there, though it may be empty.
    u.identifier = r.int32("id");
    u.userName = r.requiredString("username");
    u.name = r.string("name");
    if (!r.ok())
        return r.error();
    return u;
}

Result<Notebook> decodeNotebook(const Value& value)
{
    Reader r(value, "notebook");
    Notebook n;
    // The guid must be present and not empty, while an empty name is accepted.
    n.guid = r.identifier("guid");
    n.name = r.requiredString("name");
    n.serviceCreated = r.int64("serviceCreated");
    n.serviceUpdated = r.int64("serviceUpdated");
    if (!r.ok())
        return r.error();
    return n;
}

// Nothing is required, so {} decodes to a resource with all members unset. An error inside a
// nested object is returned at once under that object's name, as in "data.size is out of range".
Result<Resource> decodeResource(const Value& value)
{
    Reader r(value, "resource");
    Resource res;
    res.guid = r.string("guid");
    res.noteGuid = r.string("noteGuid");
    res.mime = r.string("mime");
    // Once a problem is recorded, member() gives null, so the nested decoding is skipped and the
    // check at the end returns the earlier error.
    if (const Value* data = r.member("data")) {
        auto d = decodeData(*data);
        if (!d)
            return d.error();
        res.data = std::move(*d);
    }
    if (const Value* attributes = r.member("attributes")) {
        auto a = decodeAttributes(*attributes);
        if (!a)
            return a.error();
        res.attributes = std::move(*a);
    }
    if (!r.ok())
        return r.error();
    return res;
}

Result<Note> decodeNote(const Value& value)
{
    Reader r(value, "note");
    Note n;
    n.guid = r.identifier("guid");
    n.title = r.requiredString("title");
    n.content = r.string("content");
    n.contentLength = r.int32("contentLength", 0);
    n.created = r.int64("created");
    n.updated = r.int64("updated");
    n.notebookGuid = r.string("notebookGuid");
    // Null stands for a missing array, which leaves the resources empty, and also for one of the
    // wrong type, which the ok() check below turns into an error.
    if (const Value::Array* resources = r.array("resources")) {
        auto list = decodeArray<Resource>(*resources, [](const Value& v) { return decodeResource(v); });
        if (!list)
            return list.error();
        n.resources = std::move(*list);
    }
    if (!r.ok())
        return r.error();
    return n;
}

// A missing startIndex counts as 0, but totalNotes is required. The notes may be missing:
// {"totalNotes":5} gives a total of 5 and an empty page.
Result<NoteList> decodeNoteList(const Value& value)
{
    Reader r(value, "note list");
    NoteList list;
    list.startIndex = r.int32("startIndex", 0).value_or(0);
    auto total = r.int32("totalNotes", 0);
    if (!total && r.ok())
        r.fail("totalNotes", "is missing");
    const Value::Array* notes = r.array("notes");
    if (!r.ok())
        return r.error();
    // Safe to dereference only because of the check above: without a total, the reader has failed
    // and the function has returned.
    list.totalNotes = *total;
    if (notes) {
        auto decoded = decodeArray<Note>(*notes, [](const Value& v) { return decodeNote(v); });
        if (!decoded)
            return decoded.error();
        list.notes = std::move(*decoded);
    }
    return list;
}

Result<std::vector<Notebook>> decodeNotebooks(const Value& value)
{
    // The top level is an array here, so no Reader applies and the check is made by hand before
    // asArray() is dereferenced.
    if (!value.isArray())
        return invalid("the notebooks are not an array");
    return decodeArray<Notebook>(*value.asArray(), [](const Value& v) { return decodeNotebook(v); });
}

Result<User> parseUser(std::string_view json, std::size_t maximumBytes)
{
    return decodeText<User>(json, maximumBytes, &decodeUser);
}

Result<Notebook> parseNotebook(std::string_view json, std::size_t maximumBytes)
{
    return decodeText<Notebook>(json, maximumBytes, &decodeNotebook);
}

Result<Note> parseNote(std::string_view json, std::size_t maximumBytes)
{
    return decodeText<Note>(json, maximumBytes, &decodeNote);
}

Result<NoteList> parseNoteList(std::string_view json, std::size_t maximumBytes)
{
    return decodeText<NoteList>(json, maximumBytes, &decodeNoteList);
}

Result<std::vector<Notebook>> parseNotebooks(std::string_view json, std::size_t maximumBytes)
{
    return decodeText<std::vector<Notebook>>(json, maximumBytes, &decodeNotebooks);
}

Value encode(const User& user)
{
    Value v = Value::dictionary();
    setIf(v, "id", user.identifier);
    // Written even when empty, because decodeUser refuses a record without it.
    v.set("username", Value(user.userName));
    setIf(v, "name", user.name);
    return v;
}

Value encode(const Notebook& notebook)
{
    Value v = Value::dictionary();
    // A notebook without a guid, such as one still to be created, is sent without the member.
    // decodeNotebook would refuse that form, so it does not read back.
    if (!notebook.guid.empty())
        v.set("guid", Value(notebook.guid));
    v.set("name", Value(notebook.name));
    setIf(v, "serviceCreated", notebook.serviceCreated);
    setIf(v, "serviceUpdated", notebook.serviceUpdated);
    return v;
}

Value encode(const Resource& resource, bool includeBodies)
{
    Value v = Value::dictionary();
    setIf(v, "guid", resource.guid);
    setIf(v, "noteGuid", resource.noteGuid);
    setIf(v, "mime", resource.mime);
    // The data object is written even when it has no members, which reads back as all unset. A
    // resource held only in a file gets no body here, as bodyFilePath is not encoded.
    Value data = Value::dictionary();
    setIf(data, "bodyHash", resource.data.bodyHash);
    setIf(data, "size", resource.data.size);
    if (includeBodies && resource.data.body)
        data.set("body", Value(platform::Base64::encode(*resource.data.body)));
    v.set("data", std::move(data));
    // Attributes without a file name are written as {}, so that set but empty attributes stay
    // distinct from unset ones on reading back.
    if (resource.attributes) {
        Value attributes = Value::dictionary();
        setIf(attributes, "fileName", resource.attributes->fileName);
        v.set("attributes", std::move(attributes));
    }
    return v;
}

Value encode(const Note& note, bool includeBodies)
{
    Value v = Value::dictionary();
    if (!note.guid.empty())
        v.set("guid", Value(note.guid));
    v.set("title", Value(note.title));
    setIf(v, "content", note.content);
    setIf(v, "contentLength", note.contentLength);
    setIf(v, "created", note.created);
    setIf(v, "updated", note.updated);
    setIf(v, "notebookGuid", note.notebookGuid);
    // Left out when empty; decodeNote reads the missing member as an empty list, so the note still
    // compares equal.
    if (!note.resources.empty()) {
        Value::Array resources;
        resources.reserve(note.resources.size());
        for (const Resource& r : note.resources)
            resources.push_back(encode(r, includeBodies));
        v.set("resources", Value(std::move(resources)));
    }
    return v;
}

Value encode(const NoteList& list)
{
    Value v = Value::dictionary();
    v.set("startIndex", Value(list.startIndex));
    v.set("totalNotes", Value(list.totalNotes));
    Value::Array notes;
    notes.reserve(list.notes.size());
    for (const Note& n : list.notes)
        notes.push_back(encode(n, false));
    v.set("notes", Value(std::move(notes)));
    return v;
}

// With nothing set this gives an empty object. There is no decoder for filters.
Value encode(const NoteFilter& filter)
{
    Value v = Value::dictionary();
    setIf(v, "notebookGuid", filter.notebookGuid);
    setIf(v, "words", filter.words);
    return v;
}

} // namespace platform::cloud::evernote
