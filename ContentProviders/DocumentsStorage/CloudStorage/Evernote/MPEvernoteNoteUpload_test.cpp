// The one-note upload against the Evernote simulator on loopback (which
// checks each resource's size and MD5 body hash): the application's
// notebook made once and reused, one note holding every document in
// queue order with the ENML the service expects, empty documents left
// out, the status texts, the size limit, failures, and a cancel while the
// note is being made (the note the service made is deleted).

#include <gtest/gtest.h>

#include <filesystem>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteUpload.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorageTesting.h"
#include "ContentProviders/DocumentsStorage/DocumentsStorageTesting.h"
#include "ContentProviders/DocumentsStorage/MPMainDocumentsStorageFolder.h"
#include "app/shell/MPModalActivityTaskManager.h"
#include "platform/cloud/CloudSecrets.h"
#include "platform/cloud/evernote/EvernoteOAuth.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryContainer.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/net/Keychain.h"
#include "platform/net/URLSession.h"
#include "tests/support/cloud/evernote/EvernoteSimulator.h"

namespace evernote_note_upload_test {

namespace evernote = platform::cloud::evernote;
using platform::testing::spinUntil;
using testsupport::EvernoteSimulator;
using Lines = std::vector<std::string>;

// MD5 digests from RFC 1321's test suite.
constexpr const char* kMD5OfABC = "900150983cd24fb0d6963f7d28e17f72";
constexpr const char* kMD5OfMessageDigest = "f96b697d7cb7938d525a2f31aaf161d0";


// Gives each test a storage that is already signed in to a fresh simulator, with its keychain and
// documents in temporary folders.
class EvernoteNoteUploadTest : public ::testing::Test {
protected:
    // The order matters: the keychain, the trusted certificate and the simulator's settings are in
    // place before the shared session is reset, and the credentials and user are stored before the
    // storage is made, which must find itself configured.
    void SetUp() override
    {
        cloud_storage_testing::setNetwork(true);
        MPModalActivityTaskManaging::setDefaultManager(MPModalActivityTaskManager::defaultManager());
        m_keychain = platform::Keychain::fileStore(m_folder.file("keychain"));
        platform::cloud::CloudSecrets::setKeychain(m_keychain.get());
        ASSERT_TRUE(sim.start());
        platform::URLSession::setAdditionalTrustedCertificatesForTesting(sim.certificatePEM());
        sim.installSettings();
        // Drops a session left by an earlier test, which would still belong to that test's
        // simulator.
        evernote::Session::resetSharedSessionForTesting();
        // A notebook with another name, so the first upload has something to list but must still
        // make its own.
        sim.addNotebook({ "nb-1", "Travel" });

        auto access = sim.grantAccess();
        evernote::AccessCredentials credentials { access.token, access.secret, access.noteStoreURL, "41" };
        // setSecret returns an error if it fails, so a false result means that the credentials
        // were stored.
        ASSERT_FALSE(platform::cloud::CloudSecrets::setSecret("Evernote", "127.0.0.1", credentials.formText()));
        evernote::User user;
        // The same identifier as the "41" in the credentials above.
        user.identifier = 41;
        user.userName = EvernoteSimulator::kUserName;
        auto data = platform::KeyedArchiver::archivedDataWithRootValue(evernote::encode(user));
        ASSERT_TRUE(data);
        platform::UserDefaults::standardUserDefaults()->setObject(platform::Value(*data), MPEvernoteCloudStorage::kSharedUserKey);

        storage = std::make_shared<MPEvernoteCloudStorage>();
        ASSERT_TRUE(storage->isConfigured());

        documents = platform::Container::documentsDirectory();
        // a.pdf and c.png share the contents "abc" and so the same hash; only type and name tell
        // their resources apart. empty.pdf is there to be left out.
        for (const auto& [name, contents] : std::vector<std::pair<std::string, std::string>> {
                 { "a.pdf", "abc" }, { "b.txt", "message digest" }, { "empty.pdf", "" }, { "c.png", "abc" } })
            documents_storage_testing::writeFile(documents + "/" + name, contents);
        folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    }
    // The storage goes first, while the session, keychain and simulator it uses still exist; the
    // simulator stops last.
    void TearDown() override
    {
        storage.reset();
        evernote::Session::resetSharedSessionForTesting();
        // CloudSecrets was given a plain pointer to m_keychain, so it must let go before the
        // fixture destroys the keychain.
        platform::cloud::CloudSecrets::setKeychain(nullptr);
        platform::URLSession::setAdditionalTrustedCertificatesForTesting({});
        platform::NetworkFacts::setConnectivityOverrideForTesting(std::nullopt);
        MPModalActivityTaskManaging::setDefaultManager(nullptr);
        sim.stop();
    }
    MPStorageItems items(std::initializer_list<const char*> names)
    {
        MPStorageItems list;
        for (const char* name : names) {
            auto item = folder->childWithName(name);
            EXPECT_TRUE(item) << name;
            list.push_back(item);
        }
        return list;
    }
    // Uploads and waits until the batch has ended (done, failed or cancelled).
    void upload(const MPStorageItems& batch)
    {
        storage->uploadDocumentItems(batch, issuer);
        EXPECT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem(); }));
    }
    Lines storeCalls(const std::string& operation)
    {
        Lines calls;
        // The space after the operation is part of the match, so "createNote" does not also
        // collect the "createNotebook" lines. What is returned is the rest of the line after that
        // space.
        for (const auto& line : sim.log())
            if (line.rfind(operation + " ", 0) == 0)
                calls.push_back(line.substr(operation.size() + 1));
        return calls;
    }
    // The notes the uploads made.
    std::vector<EvernoteSimulator::Note> madeNotes()
    {
        std::vector<EvernoteSimulator::Note> found;
        // The simulator's new notes have identifiers beginning with "n-new-", which keeps any
        // others out of the count.
        for (const auto& note : sim.notes())
            if (note.guid.rfind("n-new-", 0) == 0)
                found.push_back(note);
        return found;
    }
    // Every request of the note store has had its answer.
    bool storeIdle() { return storage->session()->primaryNoteStore()->transport()->runningCount() == 0; }
    // Looks at the alert controller first, then at the plain alert; an empty text means that
    // neither is showing.
    std::string alertTitle() const { return storage->alertController() ? storage->alertController()->title() : storage->alert() ? storage->alert()->title() : ""; }
    std::string alertMessage() const { return storage->alertController() ? storage->alertController()->message() : storage->alert() ? storage->alert()->message() : ""; }

    // Members are destroyed in reverse order, so the temporary folders, declared first, outlast
    // the keychain file and everything else kept in them.
    platform::testing::TemporaryContainer m_container;
    platform::testing::TemporaryFolder m_folder;
    std::unique_ptr<platform::Keychain> m_keychain;
    EvernoteSimulator sim;
    std::shared_ptr<MPEvernoteCloudStorage> storage;
    std::shared_ptr<cloud_storage_testing::RecordingIssuer> issuer = std::make_shared<cloud_storage_testing::RecordingIssuer>();
    std::string documents;
    std::shared_ptr<MPMainDocumentsStorageFolder> folder;
};

// The cases share one storage and one simulator on purpose: the notebook made in the first round
// has to be found again in the later ones. A batch with nothing but an empty document still gives
// a note, with no resources and only the sent-from line.
TEST_F(EvernoteNoteUploadTest, OneNoteHoldsTheWholeQueueInTheApplicationsNotebook)
{
    struct Case {
        const char* what;
        std::vector<const char*> names;
        const char* status;
        Lines media; // the en-media elements, in order
        Lines files; // the resources' file names, in order
    } cases[] = {
        { "one document", { "a.pdf" }, "Uploading to Evernote…",
            { std::string("<en-media type=\"application/pdf\" hash=\"") + kMD5OfABC + "\"/>" }, { "a.pdf" } },
        { "three documents, one empty", { "b.txt", "empty.pdf", "c.png" }, "Uploading all pictures to Evernote…",
            { std::string("<en-media type=\"text/plain\" hash=\"") + kMD5OfMessageDigest + "\"/>",
                std::string("<en-media type=\"image/png\" hash=\"") + kMD5OfABC + "\"/>" },
            { "b.txt", "c.png" } },
        { "only an empty document", { "empty.pdf" }, "Uploading to Evernote…", {}, {} },
    };
    std::size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MPStorageItems batch;
        for (const char* name : c.names)
            batch.push_back(folder->childWithName(name));
        upload(batch);
        EXPECT_EQ(storage->uploadStatusMessage(), "Upload to Evernote completed.");
        EXPECT_EQ(alertTitle(), "") << alertMessage();
        // The total grows by one per case, however many documents the case has. This is an ASSERT
        // because back() below needs at least one note.
        ASSERT_EQ(madeNotes().size(), ++made);
        const auto note = madeNotes().back();

        // The notebook is made by the first upload and reused after.
        EXPECT_EQ(storeCalls("createNotebook").size(), 1u);
        // A notebook made during the test, not "Travel", whose identifier is "nb-1".
        EXPECT_EQ(note.notebookGuid.rfind("nb-new-", 0), 0u);
        // Only the start is compared, since the rest is the time of the upload.
        EXPECT_EQ(note.title.rfind("Note: ", 0), 0u) << note.title;

        // The whole body is compared, so this also covers dtdAddress: the document type must be on
        // the simulator's host, not the bare path.
        std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE en-note SYSTEM \"" + sim.baseURL()
            + "/pub/enml2.dtd\">\n<en-note>";
        for (const auto& media : c.media)
            expected += media;
        expected += "\nSent from my printer app.</en-note>";
        EXPECT_EQ(note.content, expected);
        Lines files;
        for (const auto& resource : note.resources)
            files.push_back(resource.fileName);
        EXPECT_EQ(files, c.files);
    }
}

TEST_F(EvernoteNoteUploadTest, StatusWhileTheNoteIsMade)
{
    for (const auto& [names, status] : std::vector<std::pair<MPStorageItems, std::string>> {
             { items({ "a.pdf" }), "Uploading to Evernote…" },
             { items({ "a.pdf", "b.txt", "c.png" }), "Uploading all pictures to Evernote…" } }) {
        // The stalled answer keeps the upload in its middle state until releaseStalls, which
        // leaves time to read the status before the closing message replaces it.
        sim.queueFault("createNote", { .status = 500, .errorCode = std::nullopt, .body = {}, .stall = true });
        storage->uploadDocumentItems(names, issuer);
        // Waits for both sides: the simulator has logged the request and the storage has the note
        // marked as under way.
        ASSERT_TRUE(spinUntil([&] { return !storeCalls("createNote").empty() && storage->currentlyUploadingNote(); }));
        EXPECT_EQ(storage->uploadStatusMessage(), status);
        sim.releaseStalls();
        ASSERT_TRUE(spinUntil([&] { return !storage->currentlyUploadedItem(); }));
        EXPECT_FALSE(storage->currentlyUploadingNote());
        // Without this, the next round would find the earlier createNote line and its wait could
        // end before its own request arrives.
        sim.resetLog();
    }
}

TEST_F(EvernoteNoteUploadTest, TheSizeLimitRefusesTheBatchBeforeAnyRequest)
{
    struct SizedItem : cloud_storage_testing::DatedFile {
        using DatedFile::DatedFile;
    };
    // Items with a size set by hand, so the limit can be tried with numbers no test file could
    // have.
    auto make = [&](std::int64_t size) {
        auto item = std::make_shared<SizedItem>(storage, *platform::URL::parse("file:///x"), nullptr);
        item->setSize(size);
        return MPStorageItemRef(item);
    };
    // The cases sit on the boundary: exactly 104,857,600 passes, alone or as two halves of
    // 52,428,800, and one byte more is refused. 60,000,000 and 50,000,000 each fit but make
    // 110,000,000 together. Of two INT64_MAX sizes the first is already refused, so no sum can
    // overflow.
    struct Case {
        std::vector<std::int64_t> sizes;
        bool exceeds;
    } cases[] = {
        { {}, false },
        { { 104'857'600 }, false },
        { { 104'857'601 }, true },
        { { 60'000'000, 50'000'000 }, true },
        { { 52'428'800, 52'428'800 }, false },
        { { INT64_MAX, INT64_MAX }, true },
    };
    for (const Case& c : cases) {
        MPStorageItems batch;
        for (auto size : c.sizes)
            batch.push_back(make(size));
        EXPECT_EQ(MPEvernoteNoteUpload::doItemsExceedNoteSizeLimit(batch), c.exceeds) << c.sizes.size();
    }

    // Two sparse files of 60,000,000 and 50,000,000 bytes.
    for (const auto& [name, size] : std::vector<std::pair<std::string, std::uintmax_t>> { { "big1.pdf", 60'000'000 }, { "big2.pdf", 50'000'000 } }) {
        // The file has to exist before resize_file can stretch it; growing it this way sets the
        // size without writing the contents.
        documents_storage_testing::writeFile(documents + "/" + name, "");
        std::filesystem::resize_file(documents + "/" + name, size);
    }
    // Made again now that the big files exist, so that items() can find them by name.
    folder = MPMainDocumentsStorageFolder::create(documents, nullptr, {});
    // Starts from an empty log, so that the empty log expected below proves the refusal came
    // before any request.
    sim.resetLog();
    upload(items({ "big1.pdf", "big2.pdf" }));
    EXPECT_EQ(alertTitle(), "Cannot Upload to Evernote");
    EXPECT_EQ(alertMessage(), "The file is too large to upload.");
    EXPECT_TRUE(sim.log().empty());
    // A refused batch must not stay queued, or the next upload would carry it along.
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());
}

TEST_F(EvernoteNoteUploadTest, TitlesAreMadeUniqueInTheNotebook)
{
    // Wraps the titles in notes of a single list, the form in which the title search hands them to
    // uniqueTitle.
    auto lists = [](Lines titles) {
        evernote::NoteList list;
        for (auto& title : titles) {
            evernote::Note note;
            note.title = title;
            list.notes.push_back(note);
        }
        return std::vector<evernote::NoteList> { list };
    };
    // "T (1)" on its own leaves "T" free, since a suffix is tried only after a clash. The order of
    // the notes makes no difference, and neither does a title that differs in case.
    struct Case {
        Lines taken;
        std::string expected;
    } cases[] = {
        { {}, "T" },
        { { "T" }, "T (1)" },
        { { "T", "T (1)" }, "T (1) (2)" },
        { { "T (1)" }, "T" },
        { { "T (1)", "T" }, "T (1) (2)" },
        { { "t" }, "T" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(MPEvernoteNoteUpload::uniqueTitle("T", lists(c.taken)), c.expected);
    // Across pages.
    std::vector<evernote::NoteList> pages = lists({ "T (1)" });
    // The clash with "T" is in the second list and the one with "T (1)" in the first, so looking
    // at either list alone would give a wrong title.
    pages.push_back(lists({ "T" })[0]);
    EXPECT_EQ(MPEvernoteNoteUpload::uniqueTitle("T", pages), "T (1) (2)");

    // The stamp is in local time, so west of Greenwich this moment still falls in 1969. Only "19"
    // and the length are therefore checked: "1969_12_31 19-00-00" is as long as "1970_01_01
    // 00-00-00".
    EXPECT_EQ(MPEvernoteNoteUpload::noteTitle(platform::Date(0)).rfind("Note: 19", 0), 0u);
    EXPECT_EQ(MPEvernoteNoteUpload::noteTitle(platform::Date(0)).size(), std::string("Note: 1970_01_01 00-00-00").size());
}

TEST_F(EvernoteNoteUploadTest, FailuresShowTheAlertAndLostAccessSignsOut)
{
    // The faults follow the order of the upload's steps. The first two rounds fail before a
    // notebook exists, so createNotebook is still called in the second; the third makes the
    // notebook and fails after it. Lost access comes last because it signs the storage out.
    struct Case {
        const char* what;
        const char* operation;
        int errorCode;
        bool signedOut;
    } cases[] = {
        { "listing the notebooks", "listNotebooks", 3, false },
        { "making the notebook", "createNotebook", 3, false },
        { "the title search", "findNotes", 3, false },
        { "making the note", "createNote", 3, false },
        { "lost access", "findNotes", 9, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim.queueFault(c.operation, { .status = 400, .errorCode = c.errorCode, .body = {}, .stall = false });
        upload(items({ "a.pdf" }));
        EXPECT_EQ(alertTitle(), "Cannot Upload to Evernote");
        EXPECT_EQ(storage->isConfigured(), !c.signedOut);
        // The alert has to be answered and gone before the next round, or that round's title check
        // could pass on the old one.
        if (auto controller = storage->alertController())
            controller->choose(controller->actions().front());
        ASSERT_TRUE(spinUntil([&] { return !storage->alertController() && !storage->alert(); }));
        if (c.signedOut)
            break;
    }
}

TEST_F(EvernoteNoteUploadTest, CancellingWhileTheNoteIsMadeDeletesTheNoteTheServiceMade)
{
    sim.queueFault("createNote", { .status = 500, .errorCode = std::nullopt, .body = {}, .stall = true });
    storage->uploadDocumentItems(items({ "a.pdf", "b.txt" }), issuer);
    // The cancel must come after the request has reached the simulator; before that there would be
    // no note to delete.
    ASSERT_TRUE(spinUntil([&] { return !storeCalls("createNote").empty() && storage->currentlyUploadingNote(); }));
    storage->cancelDocumentItemsUploading();
    // The batch is over for the user right away, although the service's answer is still held back.
    EXPECT_FALSE(storage->currentlyUploadedItem());
    EXPECT_FALSE(storage->currentlyUploadingNote());
    EXPECT_TRUE(storage->documentItemsToUploadQueue().empty());

    // The service finishes making the note; the storage deletes it by the
    // identifier the service gave it.
    sim.releaseStalls();
    // The late answer finds its batch number out of date, and the createNote handler sends the
    // delete instead of reporting success.
    ASSERT_TRUE(spinUntil([&] { return storeCalls("deleteNote").size() == 1; }));
    const auto deleted = storeCalls("deleteNote")[0];
    EXPECT_NE(deleted.find("\"guid\":\"n-new-"), std::string::npos) << deleted;
    ASSERT_TRUE(spinUntil([&] { return madeNotes().empty(); }));
    EXPECT_EQ(alertTitle(), "");
    // Once no request is running, the count is taken again to show that no second delete followed.
    ASSERT_TRUE(spinUntil([&] { return storeIdle(); }));
    EXPECT_EQ(storeCalls("deleteNote").size(), 1u);

    // A cancel before the note is made sends no delete.
    sim.resetLog();
    // Holds the upload at the title search, one step before a note could be made.
    sim.queueFault("findNotes", { .status = 500, .errorCode = std::nullopt, .body = {}, .stall = true });
    storage->uploadDocumentItems(items({ "a.pdf" }), issuer);
    ASSERT_TRUE(spinUntil([&] { return !storeCalls("findNotes").empty(); }));
    storage->cancelDocumentItemsUploading();
    sim.releaseStalls();
    // Waits until the late answer has come in; checking earlier would prove nothing, as createNote
    // could still follow. The title search drops the answer, so the chain ends there.
    ASSERT_TRUE(spinUntil([&] { return storeIdle(); }));
    EXPECT_TRUE(storeCalls("createNote").empty());
    EXPECT_TRUE(storeCalls("deleteNote").empty());
    EXPECT_EQ(alertTitle(), "");
}

} // namespace evernote_note_upload_test
