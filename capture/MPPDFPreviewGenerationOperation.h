#pragma once
// Makes a lighter copy of a PDF document for viewing: every page is
// rendered in horizontal strips, each strip stored as JPEG, and the strips
// are laid one below the other on a page sized for the viewer in a new PDF
// file in Caches/Previews. The delegate gets the preview's URL (none on
// failure) on the main thread, the operation waiting until that is done.
// Thread-safe: made on one thread, run once on a queue's thread; the
// delegate is set before it is queued.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Operation.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class PDFPage;
class PDFDocument;
} // namespace platform

class MPPDFPreviewGenerationOperation;

class MPPDFPreviewGenerationOperationDelegate {
public:
    virtual ~MPPDFPreviewGenerationOperationDelegate() = default;
    // On the main thread (optional).
    virtual void PDFPreviewGenerationOperationDidComplete(
        const std::shared_ptr<MPPDFPreviewGenerationOperation>& operation, const std::optional<platform::URL>& previewURL)
    {
        (void)operation, (void)previewURL;
    }
};

class MPPDFPreviewGenerationOperation : public platform::Operation {
public:
    static constexpr const char* kName = "MPPDFPreviewGenerationOperation";
    static constexpr const char* kFolderName = "Previews";
    // Strips per page.
    static constexpr int kSliceCount = 6;
    // JPEG quality of a strip.
    static constexpr double kSliceQuality = 0.8;

    static std::shared_ptr<MPPDFPreviewGenerationOperation> operationWithPDFDocument(
        const platform::URL& documentURL, platform::Size viewerSize);
    MPPDFPreviewGenerationOperation(platform::URL documentURL, platform::Size viewerSize);

    const platform::URL& PDFDocumentURL() const { return m_documentURL; }
    platform::Size viewerSize() const { return m_viewerSize; }
    void setDelegate(std::weak_ptr<MPPDFPreviewGenerationOperationDelegate> delegate) { m_delegate = std::move(delegate); }

    // Caches/Previews/<name>-<digest>.pdf (MPCachedResultPath): documents of
    // one name from different folders get different previews. When
    // preparing, the folder is made and an earlier preview removed.
    [[nodiscard]] static platform::URL previewURLForDocumentAtURL(const platform::URL& documentURL, bool preparingLocation);
    // The page's size when it fits the viewer in both directions, else the
    // page's shape scaled so that it just fits, in the page's orientation.
    [[nodiscard]] static platform::Size bestSizeOfPreviewForPageSize(platform::Size pageSize, platform::Size viewerSize);
    // The strips' heights for a page `pageHeight` high: round(height / n)
    // each (halves away from zero), the last one what is left.
    [[nodiscard]] static std::vector<double> sliceHeights(double pageHeight, int quantity = kSliceCount);

    void main() override;

private:
    // The preview's URL, or none when the document cannot be read, the
    // preview cannot be written or a page cannot be added.
    [[nodiscard]] std::optional<platform::URL> preparePreviewForPDFDocument() const;
    // One page of `size` made of the page's strips; false when a strip
    // cannot be rendered or read back.
    [[nodiscard]] bool addPreviewPage(const platform::PDFPage& page, platform::Size size, platform::PDFDocument& preview) const;

    const platform::URL m_documentURL;
    const platform::Size m_viewerSize;
    std::weak_ptr<MPPDFPreviewGenerationOperationDelegate> m_delegate;
};
