#pragma once
// Test helpers of the documents storage: a fresh container per test,
// files with given contents and dates, and delegates that record what
// folders and storages tell them. Used on the test's (main) thread.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorage.h"
#include "ContentProviders/DocumentsStorage/MPStorageItemProtocols.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/testing/SpinRunLoop.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace documents_storage_testing {

// Points the application's container at a fresh folder for one test.
class FreshContainer {
public:
    FreshContainer()
    {
        platform::Container::setRoot(m_folder.path() + "/app");
        platform::UserDefaults::resetStandardUserDefaults();
    }
    ~FreshContainer()
    {
        // The main storage made for this container would otherwise act on
        // the next one (a late merge moves its documents away).
        MPDocumentsStorage::resetDefaultMainDocumentsStorageForTesting();
        platform::UserDefaults::resetStandardUserDefaults();
        platform::Container::setRoot("");
    }
    const std::string& path() const { return m_folder.path(); }
    std::string documents() const { return platform::Container::documentsDirectory(); }

private:
    platform::testing::TemporaryFolder m_folder;
};

inline void writeFile(const std::string& path, const std::string& contents)
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream(path, std::ios::trunc | std::ios::binary) << contents;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Sets the modification time, seconds since 1970.
inline void setDate(const std::string& path, long seconds)
{
    struct timespec times[2] = { { seconds, 0 }, { seconds, 0 } };
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline bool exists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

inline std::vector<std::string> names(const MPStorageItems& items)
{
    std::vector<std::string> result;
    for (auto& item : items)
        result.push_back(item->name());
    return result;
}

// Makes a folder immutable for its lifetime (ext4 and most Linux file
// systems), so that even root cannot remove or add entries in it.
class Immutable {
public:
    explicit Immutable(const std::string& path) : m_path(path) { m_set = change(true); }
    ~Immutable()
    {
        if (m_set)
            change(false);
    }
    bool holds() const { return m_set; }

private:
    bool change(bool on)
    {
        int fd = ::open(m_path.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
    std::string m_path;
    bool m_set { false };
};

class RecordingContainerDelegate : public MPStorageItemsContainerDelegate {
public:
    void containerWillDeleteChildren(MPStorageItemsContainer&, const MPStorageItems& children) override
    {
        willDelete.push_back(names(children));
    }
    void containerDidUpdateChildren(MPStorageItemsContainer&) override { ++updates; }
    void containerDidUpdateChildThumbnail(MPStorageItemsContainer&, MPStorageItem&) override { ++thumbnails; }
    std::vector<std::vector<std::string>> willDelete;
    int updates { 0 };
    int thumbnails { 0 };
};

template <class Pred>
bool spinUntil(Pred done, double limit = 30)
{
    return platform::testing::spinUntil(done, limit);
}

} // namespace documents_storage_testing
