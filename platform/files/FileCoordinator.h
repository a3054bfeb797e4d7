#pragma once
// In-process file coordination: readers and writers of one item take turns,
// and the presenters of that item (objects that show it) are asked to let
// go first and are told of changes and moves afterwards. The phone
// platform coordinates across processes; here every writer that matters
// lives in this process.
//
// Thread-safe. Coordinations block their calling thread, so they run on
// worker queues, never on the main thread; presenters' callbacks run on the
// coordinating thread and may hop to their own thread.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/foundation/Status.h"

namespace platform {

class FilePresenter {
public:
    virtual ~FilePresenter() = default;
    // The item presented (a path).
    virtual std::string presentedItemPath() const = 0;
    // Another party is about to read or write the item: prepare, and call
    // the given block with a reacquirer that is run when it is done.
    virtual void relinquishPresentedItemToReader(std::function<void(std::function<void()> reacquirer)> reader)
    {
        reader(nullptr);
    }
    virtual void relinquishPresentedItemToWriter(std::function<void(std::function<void()> reacquirer)> writer)
    {
        writer(nullptr);
    }
    virtual void presentedItemDidMoveToPath(const std::string& newPath) { }
    virtual void presentedItemDidChange() { }
    // For folders: an item inside moved.
    virtual void presentedSubitemDidMove(const std::string& oldPath, const std::string& newPath) { }
};

class FileCoordinator {
public:
    enum ReadingOptions : unsigned { kReadingWithoutChanges = 1 };
    enum WritingOptions : unsigned { kWritingForDeleting = 1, kWritingForMoving = 2, kWritingForReplacing = 8 };
    // Error code of a coordination that was cancelled (kCocoaErrorDomain).
    static constexpr std::int64_t kUserCancelledError = 3072;

    static void addFilePresenter(const std::shared_ptr<FilePresenter>& presenter);
    static void removeFilePresenter(const FilePresenter* presenter);
    static std::size_t filePresenterCountForTesting();

    // `presenter` is the coordinating party's own presenter, which is not
    // asked to let go.
    explicit FileCoordinator(std::weak_ptr<FilePresenter> presenter = {});

    // Waits for other readers' and writers' turns on `path`, then runs the
    // accessor with the path to use. An error when cancelled before the
    // accessor ran.
    Status coordinateReading(const std::string& path, unsigned options,
        const std::function<void(const std::string&)>& accessor);
    Status coordinateWriting(const std::string& path, unsigned options,
        const std::function<void(const std::string&)>& accessor);
    // Inside a writing accessor: tell the presenters that the item moved.
    void itemAtPathDidMoveToPath(const std::string& oldPath, const std::string& newPath);
    // Ends a coordination that is still waiting.
    void cancel();

private:
    Status coordinate(const std::string& path, bool writing,
        const std::function<void(const std::string&)>& accessor);
    std::weak_ptr<FilePresenter> m_presenter;
    std::shared_ptr<std::atomic<bool>> m_cancelled;
};

} // namespace platform
