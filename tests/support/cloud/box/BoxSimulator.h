#pragma once
// Box's API on the cloud simulator core, as docs/cloud-services.md (Box)
// fixes it: the user's record, folder listings in pages, a file's record,
// its content, search below folders and multipart uploads (201, or 409
// with Box's error object when the name is taken in the folder). The
// account is a tree the test fills; the root is folder "0". Everything
// under kAPIPath needs a valid bearer token (the core answers 401).
//
// Thread-safe: the server answers on its own threads.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/cloud/CloudServiceSimulator.h"

namespace testsupport::cloud {

class BoxSimulator {
public:
    static constexpr const char* kAPIPath = "/2.0";
    static constexpr const char* kUploadPath = "/upload/2.0";

    struct Entry {
        bool folder { false };
        std::string name;
        std::string parentId;
        std::string modifiedAt { "2026-12-01T10:00:00Z" };
        std::string content; // files
    };

    explicit BoxSimulator(CloudServiceSimulator::Options options = {});

    bool start();
    void stop() { m_core.stop(); }
    [[nodiscard]] CloudServiceSimulator& core() { return m_core; }
    [[nodiscard]] std::string apiBaseURL() const { return m_core.baseURL() + kAPIPath; }
    [[nodiscard]] std::string uploadBaseURL() const { return m_core.baseURL() + kUploadPath; }
    // Points the Box settings at this simulator (addresses and credentials);
    // the keys set, for clearSettings.
    [[nodiscard]] std::vector<std::string> pointSettings() const;

    // ---- The account
    // A new entry below `parentId`; its id.
    std::string addFolder(const std::string& parentId, const std::string& name);
    std::string addFile(const std::string& parentId, const std::string& name, const std::string& content,
        const std::string& modifiedAt = "2026-12-01T10:00:00Z");
    void setModifiedAt(const std::string& id, const std::string& modifiedAt);
    [[nodiscard]] std::optional<Entry> entry(const std::string& id) const;
    // The ids of a folder's children, in order.
    [[nodiscard]] std::vector<std::string> children(const std::string& folderId) const;
    [[nodiscard]] std::optional<std::string> idOfChild(const std::string& folderId, const std::string& name) const;
    void setUserName(std::string name);

private:
    Reply users(const Request& request);
    Reply folders(const Request& request);
    Reply files(const Request& request);
    Reply search(const Request& request);
    Reply upload(const Request& request);
    [[nodiscard]] std::string entryJSON(const std::string& id, const Entry& entry, const std::string& fields) const;
    [[nodiscard]] bool isBelow(const std::string& id, const std::string& ancestorId) const;

    CloudServiceSimulator m_core;
    mutable std::mutex m_mutex;
    std::map<std::string, Entry> m_entries;
    std::vector<std::string> m_order;
    std::uint64_t m_nextId { 1000 };
    std::string m_userName { "Ann Example" };
};

// Box's error object as the API sends it.
[[nodiscard]] std::string boxErrorJSON(int status, const std::string& code, const std::string& message);

} // namespace testsupport::cloud
