#pragma once
// The image job queue that makes thumbnails (the image processing
// manager's thumbnail jobs): one job at a time on a serial queue; each
// reads the source under file coordination, scales it to fit a square and
// writes it as PNG, then reports to its sender on the main thread unless
// the job was dismissed meanwhile.
//
// Thread-safe.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"

class MPThumbnailGenerationQueue {
public:
    // image (none on failure), error text (none on success)
    using Result = std::function<void(std::shared_ptr<platform::Image>, std::optional<std::string> error)>;

    static MPThumbnailGenerationQueue& shared();

    // Nothing when the source is no image file.
    [[nodiscard]] bool generateThumbnail(const std::string& source, const std::string& destination, int side,
        const std::string& operationID, Result result);
    bool containsOperationWithID(const std::string& operationID) const;
    // Drops queued jobs with the ID; a running one finishes unheard.
    void dismissOperationWithID(const std::string& operationID);

    // Scales an image file to fit a square of `side` pixels and writes it as PNG.
    static std::shared_ptr<platform::Image> makeThumbnail(const std::string& source, const std::string& destination, int side);

private:
    struct Job {
        std::string operationID;
        bool dismissed { false };
    };
    MPThumbnailGenerationQueue();
    std::shared_ptr<platform::DispatchQueue> m_queue;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Job>> m_jobs;
};
