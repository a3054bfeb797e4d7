#pragma once
// A Google Drive service (Drive API version 3, as docs/cloud-services.md
// fixes its wire) on the cloud simulator core: one account's files and
// folders, with
//
// - GET /drive/v3/files?q&fields&pageSize&pageToken: the three query
//   forms the storage sends ("'<id>' in parents and trashed = false",
//   "name contains '<text>' and '<id>' in parents and trashed = false",
//   "name contains '<text>' and trashed = false"; literals with backslash
//   escapes); any other query, an unescaped quote among them, answers 400.
//   Pages of pageSize entries (100 without one, at most 1000), in the
//   order the entries were added; "nextPageToken" only when the fields
//   name it, as the service does. "fields" picks the entry fields.
// - GET /drive/v3/files/<id>?fields: one entry; ?alt=media: 303 to the
//   content address of a stored file, 403 for a document in Google's own
//   formats; /export?mimeType=application/pdf: a small PDF of a document.
// - GET /content/<id>: a stored file's bytes (no token needed, as the
//   service's content host).
// - POST /upload/drive/v3/files?uploadType=resumable with the entry
//   (JSON "name"; type in X-Upload-Content-Type): 200 with the session's
//   Location; PUT of the bytes there: the new entry at the top (201).
//
// Thread-safe: the server answers on its own threads.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/cloud/CloudServiceSimulator.h"

namespace testsupport::cloud {

class DriveSimulator {
public:
    static constexpr const char* kFolderType = "application/vnd.google-apps.folder";
    static constexpr const char* kDocumentType = "application/vnd.google-apps.document";

    struct Entry {
        std::string id;
        std::string name;
        std::string mimeType;
        std::string parent { "root" };
        std::string modifiedTime { "2026-12-01T09:00:00.000Z" };
        bool trashed { false };
        std::string content; // stored files' bytes
    };

    // The core's options for Drive: the account is the user's e-mail
    // address under "email", client credentials in the form.
    [[nodiscard]] static CloudServiceSimulator::Options defaultOptions();

    DriveSimulator();
    explicit DriveSimulator(CloudServiceSimulator::Options options);
    bool start();

    [[nodiscard]] CloudServiceSimulator& core() { return m_core; }
    [[nodiscard]] PrinterSimulator& server() { return m_core.server(); }
    [[nodiscard]] std::string baseURL() const { return m_core.baseURL(); }

    // Entries, with their ids given or made ("id-<n>").
    std::string addFolder(const std::string& name, const std::string& parent = "root");
    std::string addFile(const std::string& name, const std::string& mimeType, const std::string& content, const std::string& parent = "root");
    std::string addDocument(const std::string& name, const std::string& parent = "root");
    std::string add(Entry entry);
    void setModifiedTime(const std::string& id, const std::string& time);
    void rename(const std::string& id, const std::string& name);
    [[nodiscard]] std::optional<Entry> entry(const std::string& id) const;
    // Entries made by uploads, in order.
    [[nodiscard]] std::vector<Entry> uploads() const;
    // The body of a document's PDF export.
    [[nodiscard]] static std::string exportedPDF(const std::string& name);

    // The query texts of the file lists asked for, in order.
    [[nodiscard]] std::vector<std::string> listQueries() const;

private:
    // An entry without its bytes, for answers that do not send them.
    [[nodiscard]] std::optional<Entry> entryWithoutContent(const std::string& id) const;
    Reply files(const Request& request);
    Reply upload(const Request& request);
    Reply content(const Request& request);

    CloudServiceSimulator m_core;
    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    std::vector<Entry> m_uploads;
    std::map<std::string, std::string> m_sessions; // upload session -> "name\ntype"
    std::vector<std::string> m_listQueries;
    int m_nextId { 1 };
};

} // namespace testsupport::cloud
