#pragma once
// The process-wide queue of image jobs (scaling, two-copy composition,
// thumbnails of image files, PDF previews, JPEG crops). A job is submitted with the object that wants the result (the sender, held
// weakly) and an operation id of the caller's choosing; one job runs at a
// time on a private operation queue, waiting jobs run newest first, and the
// sender gets the result on the main thread through the optional callbacks
// of MPImageProcessingManagerDelegate (a crop: its own completion). Senders
// can withdraw their jobs.
// Not thread-safe: lives on the main thread (make it there); requests,
// dismissals and callbacks all happen there.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "capture/GBImagePrepareOperation.h"
#include "capture/MPImageProcessingOperation.h"
#include "capture/MPPDFPreviewGenerationOperation.h"
#include "capture/MPThumbnailGenerationOperation.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/URL.h"
#include "platform/foundation/Value.h"

class MPImageProcessingManager;

// Every callback is optional; each is sent only while the sender exists.
class MPImageProcessingManagerDelegate {
public:
    virtual ~MPImageProcessingManagerDelegate() = default;
    virtual void imageProcessingManagerDidFinishImageScaling(MPImageProcessingManager& manager,
        const platform::ImageRef& image, const platform::Value& attributes, const std::string& operationID)
    {
        (void)manager, (void)image, (void)attributes, (void)operationID;
    }
    virtual void imageProcessingManagerDidFinishImageCompositing(MPImageProcessingManager& manager,
        const platform::ImageRef& image, const platform::Value& attributes, const std::string& operationID)
    {
        (void)manager, (void)image, (void)attributes, (void)operationID;
    }
    // The thumbnail (null on failure) and the request's attributes; on
    // failure a copy of them with "error" set to the error as a dictionary
    // {"domain": text, "code": number}.
    virtual void imageProcessingManagerDidGenerateThumbnail(MPImageProcessingManager& manager,
        const platform::ImageRef& image, const platform::Value& attributes, const std::string& operationID)
    {
        (void)manager, (void)image, (void)attributes, (void)operationID;
    }
    // The preview's URL, none when it could not be made.
    virtual void imageProcessingManagerDidFinishGenerationPDFPreview(MPImageProcessingManager& manager,
        const std::optional<platform::URL>& previewURL, const std::string& operationID)
    {
        (void)manager, (void)previewURL, (void)operationID;
    }
};

// One job: its operation, id, attributes and sender.
struct MPImageProcessingOperationEntry {
    MPImageProcessingOperationEntry(std::shared_ptr<platform::Operation> op, std::weak_ptr<MPImageProcessingManagerDelegate> s)
        : operation(std::move(op))
        , sender(std::move(s))
    {
    }
    std::shared_ptr<platform::Operation> operation;
    std::string operationID;
    platform::Value attributes;
    std::weak_ptr<MPImageProcessingManagerDelegate> sender;
    // A crop's own completion (cropped file path, error).
    std::function<void(const std::string&, const std::optional<platform::Error>&)> completion;
};

class MPImageProcessingManager : public GBImagePrepareOperationDelegate,
                                 public IMPImageProcessingOperationDelegate,
                                 public MPThumbnailGenerationOperationDelegate,
                                 public MPPDFPreviewGenerationOperationDelegate,
                                 public std::enable_shared_from_this<MPImageProcessingManager> {
public:
    using CropCompletion = std::function<void(const std::string& croppedPath, const std::optional<platform::Error>& error)>;
    static constexpr const char* kCropOperationID = "cropOperation";

    // Attribute keys.
    static constexpr const char* kScaleFactorKey = "scaleFactor"; // number
    // Sizes are dictionaries {"width": number, "height": number}.
    static constexpr const char* kCompositionSizeKey = "compositionSize";
    static constexpr const char* kFitInSizeKey = "fitInSize";
    // Thumbnails: file URLs as text, and the side in points (a number,
    // truncated to whole points).
    static constexpr const char* kInputURLKey = "inputURL";
    static constexpr const char* kOutputURLKey = "outputURL";
    static constexpr const char* kSideKey = "side";
    // Set in a failed thumbnail's attributes.
    static constexpr const char* kErrorKey = "error";

    static std::shared_ptr<MPImageProcessingManager> sharedImageProcessingManager();
    MPImageProcessingManager();
    // Cancels every operation and waits until they have finished.
    ~MPImageProcessingManager() override;
    MPImageProcessingManager(const MPImageProcessingManager&) = delete;
    MPImageProcessingManager& operator=(const MPImageProcessingManager&) = delete;

    static platform::Value sizeValue(platform::Size size);

    // A request whose image or attributes are missing queues nothing and
    // calls nothing back.
    void scaleImage(const platform::ImageRef& image, const platform::Value& attributes,
        const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID);
    void compositeImage(const platform::ImageRef& image, const platform::Value& attributes,
        const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID);

    // A square PNG thumbnail of the image file at "inputURL", written to
    // "outputURL". A source that is no image file, or missing attributes,
    // queue nothing.
    void generateThumbnailWithAttributes(const platform::Value& attributes,
        const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID);
    // A lighter copy of the PDF document for a viewer of `viewerSize`
    // points (MPPDFPreviewGenerationOperation).
    void generatePreviewForPDFDocumentURL(const platform::URL& documentURL,
        const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, const std::string& operationID,
        platform::Size viewerSize);
    // Whether thumbnails can be made of that URL's file (image files).
    [[nodiscard]] static bool isThubnailGenerationSupportedForURL(const platform::URL& url);

    // Crops a JPEG file to `rect` (pixels) into the processed-images folder;
    // `completion` gets the cropped file's path and the error (none on
    // success) on the main thread. Each crop keeps its own completion. An
    // empty path or the zero rectangle queues nothing.
    void cropImageAtPath(const std::string& path, const platform::Rect& rect,
        const std::weak_ptr<MPImageProcessingManagerDelegate>& sender, CropCompletion completion);

    // Whether a job with that id waits or runs.
    [[nodiscard]] bool containsOperationWithID(const std::string& operationID) const;
    // Removes that sender's waiting jobs; its running job finishes but its
    // result goes nowhere.
    void dissmissSender(const std::shared_ptr<MPImageProcessingManagerDelegate>& sender);
    // The same for the jobs with that id.
    void dissmissOperationWithID(const std::string& operationID);

    // Whether there is memory to process the image: bytes per pixel x width
    // x height (points), counted in 64 bits, against the free memory.
    // `resultCode` (optional) becomes 1 when memory is short, 2 when the
    // image has no bitmap; no image answers false and leaves it.
    // Reads no state of the manager, so operations may ask from any thread.
    [[nodiscard]] static bool canProcessImage(const platform::ImageRef& image, int* resultCode = nullptr);
    // Tests replace the free-memory figure (bytes); an empty function goes
    // back to the machine's.
    static void setFreeMemoryProviderForTesting(std::function<std::uint64_t()> provider);

    void imagePrepareCompleted(const platform::ImageRef& image, const std::shared_ptr<GBImagePrepareOperation>& operation) override;
    void imageProcessingOperation(
        const std::shared_ptr<MPImageProcessingOperation>& operation, const std::optional<platform::Error>& error) override;
    void thumbnailGenerationOperationDidComplete(const std::shared_ptr<MPThumbnailGenerationOperation>& operation,
        const platform::ImageRef& image, const std::optional<platform::Error>& error) override;
    void PDFPreviewGenerationOperationDidComplete(const std::shared_ptr<MPPDFPreviewGenerationOperation>& operation,
        const std::optional<platform::URL>& previewURL) override;

    // Waiting and running jobs, oldest first.
    std::size_t entryCount() const { return m_operationEntries.size(); }

private:
    void addEntry(std::shared_ptr<MPImageProcessingOperationEntry> entry);
    void startNextOperation();
    // Ends the current entry if `operation` is its operation; answers it.
    std::shared_ptr<MPImageProcessingOperationEntry> takeCurrentEntry(const platform::Operation* operation);
    void removeWaiting(const std::function<bool(const MPImageProcessingOperationEntry&)>& matches);

    platform::ThreadAffinity m_affinity;
    std::vector<std::shared_ptr<MPImageProcessingOperationEntry>> m_operationEntries;
    std::shared_ptr<platform::OperationQueue> m_operationQueue;
    std::weak_ptr<MPImageProcessingOperationEntry> m_currentEntry;
};
