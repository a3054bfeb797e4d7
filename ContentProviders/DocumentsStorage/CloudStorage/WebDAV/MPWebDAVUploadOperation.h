#pragma once
// Uploads a local file into a folder under a name no existing file has.
// First a listing of the target folder (started by the operation itself,
// kept as dependedOperation()); then, off the main thread, a temporary copy
// of the input file and the PUT of that copy to the chosen target; the
// answer is judged as in MPWebDAVOperation. resourceURL() stays the
// requested target (the folder's URL with the file name appended) even
// when another name was chosen.
//
// Choosing the name: an existing file (a response that is not a
// collection) whose href's last segment, escapes decoded, is the requested
// name takes the name; then "name (n).ext" for n = 1, 2, … is the first
// name no response's decoded last segment holds.
//
// Cancelling during the listing sends nothing; cancelling later stops the
// PUT and sends a DELETE for its target (reported to nobody), the operation
// being running again until that exchange ends.
//
// Reports to an MPWebDAVOperationDelegate first, then to an
// MPWebDAVUploadOperationDelegate when the delegate is one.
//
// Not thread-safe: lives on the main thread (MPWebDAVOperation).

#include <memory>
#include <optional>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVListOperation.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOperation.h"

class MPWebDAVUploadOperation;

class MPWebDAVUploadOperationDelegate : public virtual MPWebDAVOperationDelegate {
public:
    virtual void uploadOperationDidFinishSuccessfully(MPWebDAVUploadOperation& operation) { }
    virtual void uploadOperationDidFailWithError(MPWebDAVUploadOperation& operation, const platform::Error& error) { }
};

class MPWebDAVUploadOperation : public MPWebDAVOperation, public MPWebDAVListOperationDelegate {
public:
    using Responses = std::vector<std::shared_ptr<MPWebDAVOMResponse>>;

    // An upload of `inputFileURL` to `resourceURL` (the target folder's URL
    // with the file name appended).
    [[nodiscard]] static std::shared_ptr<MPWebDAVUploadOperation> create(platform::URL resourceURL, platform::URL repositoryURL,
        platform::URL inputFileURL);
    ~MPWebDAVUploadOperation() override;

    // Stops the listing, or the PUT and then sends the cancelling DELETE.
    void cancel() override;

    [[nodiscard]] const platform::URL& inputFileURL() const { return m_inputFileURL; }
    // The temporary copy of the input file, once made.
    [[nodiscard]] const std::optional<platform::URL>& tempFileURL() const { return m_tempFileURL; }
    // The preliminary listing while it runs.
    [[nodiscard]] const std::shared_ptr<MPWebDAVOperation>& dependedOperation() const { return m_dependedOperation; }
    // The file the PUT streams: the copy, or the input file without one.
    [[nodiscard]] const std::optional<platform::URL>& sourceUrl() const { return m_sourceUrl; }

    // The listing's responses without the collections: a response with a
    // 200 propstat lacking "getcontentlength" (the listed folder among
    // them) is dropped.
    [[nodiscard]] static Responses filteredResponsesWithResponses(const Responses& responses);
    // The target for the PUT among the (filtered) responses.
    [[nodiscard]] platform::URL uniqueResourceURLInResponses(const Responses& responses) const;
    // The first response that is no collection and names the resource
    // (names compared with escapes decoded), resolved against the
    // resource's folder; none without one.
    [[nodiscard]] std::optional<platform::URL> matchedResourceURLInResponses(const Responses& responses) const;

    // MPWebDAVListOperationDelegate (its own listing).
    void listOperationDidFinishSuccessfully(MPWebDAVListOperation& operation) override;
    void listOperationDidFailWithError(MPWebDAVListOperation& operation, const platform::Error& error) override;

protected:
    MPWebDAVUploadOperation(platform::URL resourceURL, platform::URL repositoryURL, platform::URL inputFileURL);
    void processRequest(const std::shared_ptr<MPBaseHTTPRequest>& request) override;
    void prepareRequest() override;
    void notifyOperationDidFinish() override;
    void notifyOperationDidFailWithError(const platform::Error& error) override;
    // Sends the DELETE for the PUT's target after a cancel.
    void cancelUploading();

private:
    void preparePut(platform::URL targetURL);

    platform::URL m_inputFileURL;
    std::optional<platform::URL> m_tempFileURL;
    std::shared_ptr<MPWebDAVOperation> m_dependedOperation;
    std::optional<platform::URL> m_sourceUrl;
    bool m_deleting { false };
    // The operation keeps itself while its cancelling DELETE runs: its
    // owner has let it go by then.
    std::shared_ptr<MPWebDAVOperation> m_selfWhileDeleting;
};
