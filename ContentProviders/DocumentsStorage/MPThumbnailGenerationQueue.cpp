/*
 * Turns image files into PNG thumbnails in the background, one after another. A request becomes a
 * Job that is listed and then handed to a serial queue; the worker makes the picture and passes it
 * to the main queue, where the job leaves the list and its callback runs. The mutex guards the job
 * list and the dismissed flags, which callers, the worker and the main queue share.
 */
#include "ContentProviders/DocumentsStorage/MPThumbnailGenerationQueue.h"

#include <algorithm>

#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/files/FileCoordinator.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Thumbnail.h"

MPThumbnailGenerationQueue& MPThumbnailGenerationQueue::shared()
{
    // Never deleted, so blocks that captured `this` stay valid until the process ends.
    static MPThumbnailGenerationQueue* queue = new MPThumbnailGenerationQueue();
    return *queue;
}

MPThumbnailGenerationQueue::MPThumbnailGenerationQueue()
    : m_queue(platform::DispatchQueue::createSerial("com.example.steward.thumbnailGenerationQueue"))
{
}

std::shared_ptr<platform::Image> MPThumbnailGenerationQueue::makeThumbnail(const std::string& source, const std::string& destination, int side)
{
    if (side <= 0)
        return nullptr;
    std::shared_ptr<platform::Image> thumbnail;
    platform::FileCoordinator coordinator;
    auto status = coordinator.coordinateReading(source, platform::FileCoordinator::kReadingWithoutChanges,
        [&](const std::string& path) { thumbnail = platform::thumbnailFromFile(path, side); });
    if (status || !thumbnail)
        return nullptr;
    // A value returned here means the write failed. The picture is then withheld too, so an image
    // in the result implies that the file was written.
    if (platform::FileManager::writeAtomically(destination, thumbnail->pngData()))
        return nullptr;
    return thumbnail;
}

bool MPThumbnailGenerationQueue::generateThumbnail(const std::string& source, const std::string& destination, int side,
    const std::string& operationID, Result result)
{
    if (source.empty() || destination.empty()
        || NSString_MPMIMETypeStringExtension::documentTypeFromPathExtension(source) != MPDocumentTypeImage)
        return false;
    auto job = std::make_shared<Job>();
    job->operationID = operationID;
    {
        std::lock_guard lock(m_mutex);
        // Listed before it is queued, so a lookup by ID finds the job even before the worker
        // reaches it.
        m_jobs.push_back(job);
    }
    m_queue->async([this, job, source, destination, side, result = std::move(result)] {
        bool skip;
        {
            std::lock_guard lock(m_mutex);
            skip = job->dismissed;
        }
        std::shared_ptr<platform::Image> image;
        if (!skip)
            image = makeThumbnail(source, destination, side);
        platform::DispatchQueue::main()->async([this, job, image, result] {
            bool dismissed;
            {
                std::lock_guard lock(m_mutex);
                // Read again, because a dismissal may arrive while the picture is being made. The
                // callback runs after the lock is released, so it may call this queue without
                // deadlock.
                dismissed = job->dismissed;
                std::erase(m_jobs, job);
            }
            if (!dismissed && result)
                result(image, image ? std::nullopt : std::optional<std::string>("thumbnail generation failed"));
        });
    });
    return true;
}

bool MPThumbnailGenerationQueue::containsOperationWithID(const std::string& operationID) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_jobs.begin(), m_jobs.end(), [&](const auto& job) { return !job->dismissed && job->operationID == operationID; });
}

void MPThumbnailGenerationQueue::dismissOperationWithID(const std::string& operationID)
{
    std::lock_guard lock(m_mutex);
    for (auto& job : m_jobs)
        if (job->operationID == operationID)
            job->dismissed = true;
}
