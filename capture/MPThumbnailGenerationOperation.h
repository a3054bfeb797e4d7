#pragma once
// Makes a square thumbnail of a document and writes it as PNG to a
// destination file, then hands it to its delegate on the main thread
// (waiting until that is done). The base class makes no picture; a
// subclass per document kind does (MPImageThumbnailGenerator for images).
// Thread-safe: made on one thread, run once on a queue's thread; side,
// destination and delegate are set before it is queued.

#include <memory>
#include <optional>

#include "platform/foundation/Error.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/URL.h"
#include "platform/graphics/Image.h"

class MPThumbnailGenerationOperation;

class MPThumbnailGenerationOperationDelegate {
public:
    virtual ~MPThumbnailGenerationOperationDelegate() = default;
    // On the main thread: the thumbnail (null on failure) and the error
    // (none on success).
    virtual void thumbnailGenerationOperationDidComplete(const std::shared_ptr<MPThumbnailGenerationOperation>& operation,
        const platform::ImageRef& image, const std::optional<platform::Error>& error)
        = 0;
};

class MPThumbnailGenerationOperation : public platform::Operation {
public:
    static constexpr unsigned kDefaultThumbnailSide = 32;

    // An image generator for a file URL whose extension is an image
    // document's; null for anything else.
    static std::shared_ptr<MPThumbnailGenerationOperation> operationForSourceURL(
        const platform::URL& sourceURL, const std::optional<platform::URL>& destinationURL);
    // Whether operationForSourceURL makes an operation for that source.
    [[nodiscard]] static bool isThubnailGenerationSupportedForURL(const platform::URL& url);

    MPThumbnailGenerationOperation(platform::URL sourceURL, std::optional<platform::URL> destinationURL);

    const platform::URL& sourceURL() const { return m_sourceURL; }
    const std::optional<platform::URL>& destinationURL() const { return m_destinationURL; }
    // In points; 32 until set.
    unsigned thumbnailSide() const { return m_thumbnailSide; }
    void setThumbnailSide(unsigned side) { m_thumbnailSide = side; }
    void setDelegate(std::weak_ptr<MPThumbnailGenerationOperationDelegate> delegate) { m_delegate = std::move(delegate); }
    // Once the operation has run.
    const platform::ImageRef& generatedThumbnail() const { return m_generatedThumbnail; }

    void main() override;

protected:
    // The thumbnail, side x side points; null here and on failure or
    // cancellation.
    [[nodiscard]] virtual platform::ImageRef generateThumbnail() { return nullptr; }

private:
    // Writes the thumbnail's PNG data to the destination: the write's
    // error, or a POSIX error with code -1 without destination, thumbnail
    // or PNG data.
    [[nodiscard]] std::optional<platform::Error> dumpGeneratedThumbnail() const;

    const platform::URL m_sourceURL;
    const std::optional<platform::URL> m_destinationURL;
    unsigned m_thumbnailSide { kDefaultThumbnailSide };
    std::weak_ptr<MPThumbnailGenerationOperationDelegate> m_delegate;
    platform::ImageRef m_generatedThumbnail;
};
