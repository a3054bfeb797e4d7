/*
 * Feeds JSON texts to the parse functions and checks the records or errors that come out, then
 * writes records and reads them back. Good answers are compared member by member; bad ones must
 * give the one error domain and code for malformed answers. The length bound is tried on both
 * sides of its edge. No network or service is involved, as the input is held in the tests
 * themselves.
 */
#include "platform/cloud/evernote/EvernoteTypes.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/JSON.h"

namespace platform::cloud::evernote {
namespace {

// Covers a full note beside a sparse one, so that set and unset optional members are both seen.
// The unknown array in the second note must not disturb the reading.
TEST(EvernoteTypes, ReadsANoteListWithNotesAndResources)
{
    // Base64 of "abc" is "YWJj".
    auto list = parseNoteList(R"({"startIndex":0,"totalNotes":2,"notes":[
        {"guid":"n-1","title":"First","content":"<en-note/>","contentLength":300,
         "created":1424000000000,"updated":1425000000000,"notebookGuid":"nb-1",
         "resources":[
           {"guid":"r-1","mime":"application/pdf","data":{"size":5000,"bodyHash":"900150983cd24fb0d6963f7d28e17f72","body":"YWJj"},
            "attributes":{"fileName":"report.pdf"}},
           {"guid":"r-2","mime":"image/png","data":{"size":1000}}]},
        {"guid":"n-2","title":"Second","unknown":[1,2,3]}]})");
    ASSERT_TRUE(list) << list.error();
    EXPECT_EQ(list->startIndex, 0);
    EXPECT_EQ(list->totalNotes, 2);
    // Asserted rather than expected, because the indexing below would run past the end of a
    // shorter list.
    ASSERT_EQ(list->notes.size(), 2u);
    const Note& first = list->notes[0];
    EXPECT_EQ(first.guid, "n-1");
    EXPECT_EQ(first.title, "First");
    EXPECT_EQ(first.content, "<en-note/>");
    EXPECT_EQ(first.contentLength, 300);
    EXPECT_EQ(first.notebookGuid, "nb-1");
    ASSERT_EQ(first.resources.size(), 2u);
    EXPECT_EQ(first.resources[0].mime, "application/pdf");
    // The size stays at the 5000 of the answer although the body decodes to three bytes: the
    // decoder takes each member as it was sent.
    EXPECT_EQ(first.resources[0].data.size, 5000);
    EXPECT_EQ(first.resources[0].data.bodyHash, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(first.resources[0].data.body, platform::dataFromString("abc"));
    ASSERT_NE(first.resources[0].fileName(), nullptr);
    EXPECT_EQ(*first.resources[0].fileName(), "report.pdf");
    // The second resource has no attributes at all, the case in which fileName() gives null.
    EXPECT_EQ(first.resources[1].fileName(), nullptr);
    EXPECT_FALSE(first.resources[1].data.body);
    const Note& second = list->notes[1];
    EXPECT_FALSE(second.content);
    EXPECT_FALSE(second.updated);
    EXPECT_TRUE(second.resources.empty());
}

// The round value would also pass with integer division; the one ending in 123 fails if the
// milliseconds are dropped.
TEST(EvernoteTypes, ModificationDateIsTheUpdateTimeInSeconds)
{
    Note note;
    EXPECT_FALSE(note.modificationDate());
    note.updated = 1425000000000;
    ASSERT_TRUE(note.modificationDate());
    EXPECT_DOUBLE_EQ(note.modificationDate()->timeIntervalSince1970(), 1425000000.0);
    note.updated = 1425000000123;
    EXPECT_DOUBLE_EQ(note.modificationDate()->timeIntervalSince1970(), 1425000000.123);
}

TEST(EvernoteTypes, ReadsNotebooksAndTheUser)
{
    auto notebooks = parseNotebooks(R"([{"guid":"a","name":"Alpha"},{"guid":"b","name":"Beta","serviceUpdated":5}])");
    ASSERT_TRUE(notebooks) << notebooks.error();
    ASSERT_EQ(notebooks->size(), 2u);
    // The second entry is the one with serviceUpdated, so this also shows that the array's order
    // is kept.
    EXPECT_EQ((*notebooks)[1].name, "Beta");
    EXPECT_EQ((*notebooks)[1].serviceUpdated, 5);

    auto user = parseUser(R"({"id":7,"username":"someone","name":"Some One"})");
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(user->identifier, 7);
    EXPECT_EQ(user->userName, "someone");
}

TEST(EvernoteTypes, RefusesBadAnswers)
{
    // The 600 brackets are balanced, so the text is refused not for broken syntax but for its
    // depth or for being an array.
    std::string deep(600, '[');
    deep += std::string(600, ']');
    struct Case {
        const char* name;
        std::string json;
    } cases[] = {
        { "not JSON", "<html>" },
        { "top-level fragment", "\"text\"" },
        { "empty", "" },
        { "deep nesting", deep },
        { "list is an array", "[]" },
        { "total missing", R"({"notes":[]})" },
        { "total is a string", R"({"totalNotes":"3","notes":[]})" },
        { "total negative", R"({"totalNotes":-1,"notes":[]})" },
        { "total past 32 bits", R"({"totalNotes":4294967296,"notes":[]})" },
        { "total is a real", R"({"totalNotes":2.5,"notes":[]})" },
        { "huge number", R"({"totalNotes":1e400,"notes":[]})" },
        { "notes is an object", R"({"totalNotes":1,"notes":{}})" },
        { "note is a string", R"({"totalNotes":1,"notes":["x"]})" },
        { "note without guid", R"({"totalNotes":1,"notes":[{"title":"t"}]})" },
        { "note with an empty guid", R"({"totalNotes":1,"notes":[{"guid":"","title":"t"}]})" },
        { "title is a number", R"({"totalNotes":1,"notes":[{"guid":"g","title":5}]})" },
        { "updated is a string", R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","updated":"1"}]})" },
        { "updated past 64 bits", R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","updated":18446744073709551615}]})" },
        { "resources is a string", R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","resources":"r"}]})" },
        { "resource size negative",
            R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","resources":[{"data":{"size":-5}}]}]})" },
        { "resource body not Base64",
            R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","resources":[{"data":{"body":"@@@"}}]}]})" },
        { "attributes is an array",
            R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","resources":[{"attributes":[]}]}]})" },
        { "file name is a number",
            R"({"totalNotes":1,"notes":[{"guid":"g","title":"t","resources":[{"attributes":{"fileName":1}}]}]})" },
        { "bad UTF-8", std::string("{\"totalNotes\":0,\"notes\":[],\"x\":\"\xff\xfe\"}") },
    };
    // The cases are fragments of a note list with one thing wrong, at depths from the text itself
    // down to a resource's attributes. 4294967296 is 2 to the power 32, which a plain cast to 32
    // bits would turn into 0. The case's name is printed on failure, since all share these lines.
    for (const Case& c : cases) {
        auto r = parseNoteList(c.json);
        // Stops the test if a case is accepted, as there would be no error to look at below.
        ASSERT_FALSE(r) << c.name;
        EXPECT_EQ(r.error().domain(), kMalformedAnswerDomain) << c.name;
        EXPECT_EQ(r.error().code(), kMalformedAnswerError) << c.name;
        EXPECT_FALSE(r.error().localizedDescription().empty()) << c.name;
    }

    // In turn: an object in place of the array, a missing name, an empty guid, an id given as a
    // string and a missing username.
    EXPECT_FALSE(parseNotebooks(R"({"guid":"a","name":"A"})"));
    EXPECT_FALSE(parseNotebooks(R"([{"guid":"a"}])"));
    EXPECT_FALSE(parseNotebooks(R"([{"guid":"","name":"A"}])"));
    EXPECT_FALSE(parseUser(R"({"id":"7","username":"u"})"));
    EXPECT_FALSE(parseUser(R"({"id":7})"));
}

TEST(EvernoteTypes, RefusesAnswersPastTheBound)
{
    const std::string json = R"({"totalNotes":0,"notes":[]})";
    // The text is 27 bytes long: a bound of 27 lets it through, a bound of 26 refuses it.
    EXPECT_TRUE(parseNoteList(json, json.size()));
    EXPECT_FALSE(parseNoteList(json, json.size() - 1));
}

// Equality of whole records is the check, so a member that is written but not read, or the other
// way round, shows up once it is set here.
TEST(EvernoteTypes, EncodedRecordsReadBack)
{
    Note note;
    note.guid = "n";
    // The quotes must be escaped in the text and restored on reading.
    note.title = "Title \"quoted\"";
    note.content = "<en-note>x</en-note>";
    note.updated = 1425000000000;
    note.notebookGuid = "nb";
    Resource resource;
    resource.mime = "application/pdf";
    resource.data.size = 3;
    resource.data.bodyHash = "900150983cd24fb0d6963f7d28e17f72";
    resource.data.body = platform::dataFromString("abc");
    // Set so that the comparison below proves it is not written.
    resource.data.bodyFilePath = "/tmp/not-on-the-wire";
    resource.attributes = ResourceAttributes { "a.pdf" };
    note.resources.push_back(resource);

    auto text = platform::JSON::serialize(encode(note, true));
    ASSERT_TRUE(text);
    auto back = parseNote(*text);
    ASSERT_TRUE(back) << back.error();
    Note expected = note;
    // The path is the one member expected to be lost, so it is cleared before comparing; all
    // others must survive.
    expected.resources[0].data.bodyFilePath.reset();
    EXPECT_EQ(*back, expected);

    // The same note without bodies must still decode, since a resource's body is optional.
    auto withoutBodies = parseNote(*platform::JSON::serialize(encode(note, false)));
    ASSERT_TRUE(withoutBodies);
    EXPECT_FALSE(withoutBodies->resources[0].data.body);

    User user { 3, "someone", std::nullopt };
    // Goes through the value alone, without text. The unset name must come back unset rather than
    // as an empty string.
    EXPECT_EQ(*decodeUser(encode(user)), user);
    Notebook notebook { "", "New notebook", std::nullopt, std::nullopt };
    // The empty guid has to be left out, not sent as an empty string.
    EXPECT_FALSE(encode(notebook).contains("guid"));
    NoteFilter filter { "nb", "intitle:*x*" };
    EXPECT_EQ(encode(filter)["words"].stringValue(), "intitle:*x*");
}

} // namespace
} // namespace platform::cloud::evernote
