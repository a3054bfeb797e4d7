/*
 * Turns each accepted request into an operation plus an entry and feeds the entries one at a time
 * to a private queue. A request checks its input, builds the operation, makes the manager its
 * delegate and calls addEntry(), which starts the job at once if nothing else is listed. When an
 * operation reports back, its callback takes the current entry off the list, hands over the result
 * and calls startNextOperation(), in that order. The list owns waiting and running entries alike;
 * m_currentEntry only points weakly at the running one.
 */
#include "capture/MPImageProcessingManager.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

#include "capture/GBImageScalingOperation.h"
#include "capture/MPImageCropOperation.h"
#include "capture/GBTwoImagesCompositionOperation.h"
#include "core/system/GBMemoryInfo.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/RunLoop.h"

namespace image_processing_manager_detail {

// Guards the provider below, since canProcessImage() may be asked from any thread while a test
// swaps the function.
std::mutex g_freeMemoryMutex;
std::function<std::uint64_t()> g_freeMemoryProvider;

// Free memory in bytes; "unknown" (all 32 bits set by the memory query)
// passes every check.
std::uint64_t freeMemory()
{
    {
        // The provider is called with the lock held and the mutex is not recursive, so a provider
        // must not call canProcessImage() or setFreeMemoryProviderForTesting() itself.
        std::lock_guard lock(g_freeMemoryMutex);
        if (g_freeMemoryProvider)
            return g_freeMemoryProvider();
    }
    const std::uint32_t free = GBMemoryInfo::sharedMemoryInfo()->amountOfFreeMemory();
    // Left as a 32-bit figure, "unknown" would read as 4,294,967,295 bytes, and a picture needing
    // 5,000,000,000 would be refused for lack of memory.
    if (free == std::numeric_limits<std::uint32_t>::max())
        return std::numeric_limits<std::uint64_t>::max();
    return free;
}

// Reads back the dictionary form that sizeValue() builds. A value that is no dictionary, or lacks
// either key, gives nullopt, and compositeImage() then queues nothing.
std::optional<platform::Size> sizeFrom(const platform::Value& value)
{
    const auto* dict = value.asDictionary();
    if (!dict)
        return std::nullopt;
    const auto w = dict->find("width");
    const auto h = dict->find("height");
    if (w == dict->end() || h == dict->end())
        return std::nullopt;
    return platform::Size { w->second.realValue(), h->second.realValue() };
}

// A missing key, a value that is not text, text that does not parse and a URL that is not a file
// URL all end in the same nullopt, so the caller needs a single test.
std::optional<platform::URL> fileURLFrom(const platform::Value::Dictionary& dict, const char* key)
{
    const auto found = dict.find(key);
    if (found == dict.end() || !found->second.isString())
        return std::nullopt;
    auto url = platform::URL::parse(*found->second.asString());
    if (!url || !url->isFileURL())
        return std::nullopt;
    return url;
}

bool sameSender(const std::weak_ptr<MPImageProcessingManagerDelegate>& a, const std::shared_ptr<MPImageProcessingManagerDelegate>& b)
{
    // Compares ownership, not addresses, so it needs no lock() and also works once the entry's
    // sender has been destroyed: an expired pointer keeps its own identity and cannot be mistaken
    // for a new object at the same address.
    return !a.owner_before(b) && !b.owner_before(a);
}

} // namespace image_processing_manager_detail

std::shared_ptr<MPImageProcessingManager> MPImageProcessingManager::sharedImageProcessingManager()
{
    // Made on the first call, so that call belongs on the main thread. It has to be owned by a
    // shared_ptr because the requests below use weak_from_this() and shared_from_this().
    static const auto shared = std::make_shared<MPImageProcessingManager>();
    return shared;
}

MPImageProcessingManager::MPImageProcessingManager()
    : m_operationQueue(platform::OperationQueue::create("MPImageProcessingManager"))
{
    // startNextOperation() already hands over one job at a time; the limit also keeps the next job
    // from overlapping one that has reported but not yet left the queue.
    m_operationQueue->setMaxConcurrentOperationCount(1);
}

MPImageProcessingManager::~MPImageProcessingManager()
{
    m_operationQueue->cancelAllOperations();
    // A finishing operation may be waiting for the main thread to take its
    // result: on the main thread, keep serving it while waiting.
    if (platform::RunLoop::isMainThread()) {
        auto loop = platform::RunLoop::current();
        // Each turn serves the loop for at most 10 ms and then looks at the count again. Blocking
        // here at once could deadlock, the operation waiting for this thread and this thread for
        // the operation.
        while (m_operationQueue->operationCount() > 0)
            loop->runModeBeforeDate(platform::kDefaultRunLoopMode, platform::Date::now().addingTimeInterval(0.01));
    }
    // Off the main thread this is the only wait; on the main thread the count has already dropped
    // to zero.
    m_operationQueue->waitUntilAllOperationsAreFinished();
}

platform::Value MPImageProcessingManager::sizeValue(platform::Size size)
{
    return platform::Value::dictionary({ { "width", size.width }, { "height", size.height } });
}

void MPImageProcessingManager::scaleImage(const platform::ImageRef& image, const platform::Value& attributes,
    const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID)
{
    m_affinity.check();
    const auto* dict = attributes.asDictionary();
    if (!image || !dict)
        return;
    const auto factor = dict->find(kScaleFactorKey);
    // Text such as "half" is refused here, so realValue() below is only asked of a number.
    if (factor == dict->end() || !(factor->second.isInteger() || factor->second.isReal()))
        return;
    auto operation = GBImageScalingOperation::operationWithImage(image, static_cast<float>(factor->second.realValue()));
    // Empty if no shared_ptr owns the manager; the operation would then have nobody to report to
    // and the queue would never move on.
    operation->setDelegate(weak_from_this());
    auto entry = std::make_shared<MPImageProcessingOperationEntry>(operation, sender);
    entry->operationID = operationID;
    // Kept so that the sender gets its own attributes back with the result.
    entry->attributes = attributes;
    addEntry(std::move(entry));
}

void MPImageProcessingManager::compositeImage(const platform::ImageRef& image, const platform::Value& attributes,
    const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID)
{
    m_affinity.check();
    const auto* dict = attributes.asDictionary();
    if (!image || !dict)
        return;
    const auto composition = dict->find(kCompositionSizeKey);
    const auto fitIn = dict->find(kFitInSizeKey);
    if (composition == dict->end() || fitIn == dict->end())
        return;
    const auto compositionSize = image_processing_manager_detail::sizeFrom(composition->second);
    const auto fitInSize = image_processing_manager_detail::sizeFrom(fitIn->second);
    if (!compositionSize || !fitInSize)
        return;
    auto operation = GBTwoImagesCompositionOperation::compositionWithImage(image, *compositionSize, *fitInSize);
    operation->setDelegate(weak_from_this());
    auto entry = std::make_shared<MPImageProcessingOperationEntry>(operation, sender);
    entry->operationID = operationID;
    entry->attributes = attributes;
    addEntry(std::move(entry));
}

bool MPImageProcessingManager::isThubnailGenerationSupportedForURL(const platform::URL& url)
{
    return MPThumbnailGenerationOperation::isThubnailGenerationSupportedForURL(url);
}

void MPImageProcessingManager::generateThumbnailWithAttributes(const platform::Value& attributes,
    const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID)
{
    m_affinity.check();
    const auto* dict = attributes.asDictionary();
    if (!dict)
        return;
    const auto input = image_processing_manager_detail::fileURLFrom(*dict, kInputURLKey);
    const auto output = image_processing_manager_detail::fileURLFrom(*dict, kOutputURLKey);
    const auto side = dict->find(kSideKey);
    if (!input || !output || side == dict->end() || !side->second.isNumber())
        return;
    // Null for a source no thumbnail can be made of; the request then ends without a callback.
    auto operation = MPThumbnailGenerationOperation::operationForSourceURL(*input, output);
    if (!operation)
        return;
    const float points = static_cast<float>(side->second.realValue());
    // The range is tested before the cast because converting a negative or too large float to
    // unsigned is undefined. 20.9 becomes 20, while -3, 70000 and NaN (which fails both
    // comparisons) become 0.
    operation->setThumbnailSide(points > 0 && points < 65536 ? static_cast<unsigned>(points) : 0);
    // Unlike weak_from_this(), shared_from_this() throws std::bad_weak_ptr when no shared_ptr owns
    // the manager.
    operation->setDelegate(std::static_pointer_cast<MPThumbnailGenerationOperationDelegate>(shared_from_this()));
    auto entry = std::make_shared<MPImageProcessingOperationEntry>(operation, sender);
    entry->operationID = operationID;
    entry->attributes = attributes;
    addEntry(std::move(entry));
}

void MPImageProcessingManager::generatePreviewForPDFDocumentURL(const platform::URL& documentURL,
    const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID, platform::Size viewerSize)
{
    m_affinity.check();
    auto operation = MPPDFPreviewGenerationOperation::operationWithPDFDocument(documentURL, viewerSize);
    operation->setDelegate(std::static_pointer_cast<MPPDFPreviewGenerationOperationDelegate>(shared_from_this()));
    auto entry = std::make_shared<MPImageProcessingOperationEntry>(operation, sender);
    entry->operationID = operationID;
    addEntry(std::move(entry));
}

void MPImageProcessingManager::cropImageAtPath(const std::string& path, const platform::Rect& rect,
    const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, CropCompletion completion)
{
    m_affinity.check();
    auto operation = MPImageCropOperation::operationWithImagePath(path, rect);
    if (!operation)
        return;
    operation->setDelegate(weak_from_this());
    auto entry = std::make_shared<MPImageProcessingOperationEntry>(operation, sender);
    // All crops share this id, so dissmissOperationWithID("cropOperation") withdraws every waiting
    // crop, whoever asked for it. imageProcessingOperation() also tests the id before it calls a
    // completion.
    entry->operationID = kCropOperationID;
    // One completion per crop: a later crop never takes an earlier one's
    // result.
    entry->completion = std::move(completion);
    addEntry(std::move(entry));
}

void MPImageProcessingManager::addEntry(std::shared_ptr<MPImageProcessingOperationEntry> entry)
{
    m_operationEntries.push_back(std::move(entry));
    // With more than one entry, either a job is running or a callback is just about to start the
    // next, so there is nothing to do here.
    if (m_operationEntries.size() == 1)
        startNextOperation();
}

void MPImageProcessingManager::startNextOperation()
{
    // A sender may submit a new job from inside its callback, when the finished entry is already
    // off the list. If the list was empty, addEntry() starts that job there and then, and the
    // startNextOperation() following the callback must stop here instead of starting a second one.
    if (m_operationEntries.empty() || m_currentEntry.lock())
        return;
    // Newest first.
    const auto& next = m_operationEntries.back();
    // Set before the operation is queued, so that its completion finds a current entry to match.
    // The entry stays in the list while it runs, which is what keeps this weak pointer alive.
    m_currentEntry = next;
    m_operationQueue->addOperation(next->operation);
}

bool MPImageProcessingManager::containsOperationWithID(const std::string& operationID) const
{
    m_affinity.check();
    return std::any_of(m_operationEntries.begin(), m_operationEntries.end(),
        [&](const auto& entry) { return entry->operationID == operationID; });
}

// Erases the matching entries except the running one. Erasing that too would let m_currentEntry
// expire, and the next request could then start a job while the old operation is still on the
// queue.
void MPImageProcessingManager::removeWaiting(const std::function<bool(const MPImageProcessingOperationEntry&)>& matches)
{
    const auto current = m_currentEntry.lock();
    std::erase_if(m_operationEntries, [&](const auto& entry) {
        if (!matches(*entry))
            return false;
        if (entry == current) {
            entry->sender.reset(); // runs on, reporting to no one
            return false;
        }
        return true;
    });
}

void MPImageProcessingManager::dissmissSender(const std::shared_ptr<MPImageProcessingManagerDelegate>& sender)
{
    m_affinity.check();
    // A null sender would count as equal to the empty weak pointers of jobs submitted without a
    // sender or already dismissed while running.
    if (!sender)
        return;
    removeWaiting([&](const auto& entry) { return image_processing_manager_detail::sameSender(entry.sender, sender); });
}

void MPImageProcessingManager::dissmissOperationWithID(const std::string& operationID)
{
    m_affinity.check();
    // Ids are chosen by callers and need not be unique: each entry carrying this one is affected.
    removeWaiting([&](const auto& entry) { return entry.operationID == operationID; });
}

void MPImageProcessingManager::setFreeMemoryProviderForTesting(std::function<std::uint64_t()> provider)
{
    std::lock_guard lock(image_processing_manager_detail::g_freeMemoryMutex);
    image_processing_manager_detail::g_freeMemoryProvider = std::move(provider);
}

bool MPImageProcessingManager::canProcessImage(const platform::ImageRef& image, int* resultCode)
{
    if (!image)
        return false;
    if (!image->pixels()) {
        if (resultCode)
            *resultCode = 2;
        return false;
    }
    // Bitmaps here are 32 bits per pixel. 64-bit arithmetic: a large image
    // must not wrap round to a small need.
    const auto size = image->size();
    // Worked out in double, with negative sides counted as 0. A 1000 x 1000 image needs 4,000,000
    // bytes.
    const double needed = 4.0 * std::max(0.0, size.width) * std::max(0.0, size.height);
    // Converting a double of 2^64 (about 1.845e19) or more to a 64-bit integer is undefined, so
    // needs from 1.8e19 up are pinned to the maximum.
    const std::uint64_t neededBytes = needed >= 1.8e19 ? std::numeric_limits<std::uint64_t>::max()
                                                       : static_cast<std::uint64_t>(needed);
    // Strictly more is required: 4,000,000 free bytes do not do for a need of 4,000,000.
    const bool enough = image_processing_manager_detail::freeMemory() > neededBytes;
    if (!enough && resultCode)
        *resultCode = 1;
    return enough;
}

std::shared_ptr<MPImageProcessingOperationEntry> MPImageProcessingManager::takeCurrentEntry(const platform::Operation* operation)
{
    // Holding the entry here keeps it alive after it leaves the list, so the caller can still use
    // its sender, attributes and completion.
    auto current = m_currentEntry.lock();
    // A report from an operation that is not the current one changes nothing and gets null.
    if (!current || current->operation.get() != operation)
        return nullptr;
    // Removed by value, not from the back: requests that came in while this job ran were appended
    // behind it.
    std::erase(m_operationEntries, current);
    m_currentEntry.reset();
    return current;
}

void MPImageProcessingManager::imagePrepareCompleted(
    const platform::ImageRef& image, const std::shared_ptr<GBImagePrepareOperation>& operation)
{
    m_affinity.check();
    // The delegate interface hands over a GBImagePrepareOperation, while entries hold
    // platform::Operation pointers, so the cast brings both to the same base before comparing. A
    // failed cast gives null, which matches no entry.
    if (auto entry = takeCurrentEntry(dynamic_cast<platform::Operation*>(operation.get()))) {
        if (auto sender = entry->sender.lock()) {
            // Scaling and composition report through this one method; the name tells which
            // callback the sender gets.
            if (operation->prepareName() == GBImageScalingOperation::kName)
                sender->imageProcessingManagerDidFinishImageScaling(*this, image, entry->attributes, entry->operationID);
            else if (operation->prepareName() == GBTwoImagesCompositionOperation::kName)
                sender->imageProcessingManagerDidFinishImageCompositing(*this, image, entry->attributes, entry->operationID);
        }
        operation->setDelegate({});
    }
    // Runs even when the sender is gone or no entry matched, otherwise the waiting jobs would be
    // stuck.
    startNextOperation();
}

void MPImageProcessingManager::imageProcessingOperation(
    const std::shared_ptr<MPImageProcessingOperation>& operation, const std::optional<platform::Error>& error)
{
    m_affinity.check();
    if (auto entry = takeCurrentEntry(operation.get())) {
        const auto* crop = dynamic_cast<const MPImageCropOperation*>(operation.get());
        // The path is passed along with an error too. It is empty if the source could not be
        // opened and set if a later stage failed.
        if (entry->operationID == kCropOperationID && entry->completion && crop)
            entry->completion(crop->cropedImagePath(), error);
    }
    operation->setDelegate({});
    startNextOperation();
}

void MPImageProcessingManager::thumbnailGenerationOperationDidComplete(
    const std::shared_ptr<MPThumbnailGenerationOperation>& operation, const platform::ImageRef& image,
    const std::optional<platform::Error>& error)
{
    m_affinity.check();
    if (auto entry = takeCurrentEntry(operation.get())) {
        if (auto sender = entry->sender.lock()) {
            platform::Value attributes = entry->attributes;
            if (error) {
                // Works on a copy so the entry's attributes stay as submitted: {"side": 20} goes
                // out as {"side": 20, "error": {...}}. An "error" key the caller had put in is
                // overwritten.
                auto copy = attributes.asDictionary() ? *attributes.asDictionary() : platform::Value::Dictionary {};
                copy[kErrorKey] = platform::Value::dictionary({ { "domain", error->domain() }, { "code", error->code() } });
                attributes = platform::Value(std::move(copy));
            }
            sender->imageProcessingManagerDidGenerateThumbnail(*this, image, attributes, entry->operationID);
        }
    }
    operation->setDelegate({});
    startNextOperation();
}

void MPImageProcessingManager::PDFPreviewGenerationOperationDidComplete(
    const std::shared_ptr<MPPDFPreviewGenerationOperation>& operation, const std::optional<platform::URL>& previewURL)
{
    m_affinity.check();
    if (auto entry = takeCurrentEntry(operation.get())) {
        if (auto sender = entry->sender.lock())
            sender->imageProcessingManagerDidFinishGenerationPDFPreview(*this, previewURL, entry->operationID);
    }
    operation->setDelegate({});
    startNextOperation();
}
