#pragma once
// One photo of the photo library, as the rest of the application sees it
// whichever back-end serves it. A photo lives in one album's list; the
// album's walks refresh it in place and invalidate it when it is gone.
// Lives on the main thread, except that the newer back-end's album walk
// refreshes photos on its workers under the album's lock; `isValid` may be
// read anywhere. The image operations block the caller until the image is
// ready.

#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/graphics/Image.h"

class MPAsset : public std::enable_shared_from_this<MPAsset> {
public:
    virtual ~MPAsset() = default;

    // The photo still exists in its album.
    bool isValid() const { return m_valid.load(); }
    // Stable across walks: the key under which its album holds it.
    virtual const std::string& identifier() const = 0;

    // A small square image for grids and lists.
    [[nodiscard]] virtual platform::ImageRef thumbnail() const = 0;
    // An image sized for the device's screen.
    [[nodiscard]] virtual platform::ImageRef fullScreenImage() const = 0;
    // The photo at full size, upright, with the user's saved edits where the
    // back-end can apply them.
    [[nodiscard]] virtual platform::ImageRef fullResolutionImage() const = 0;
    // The photo as fullResolutionImage gives it, but read no larger than
    // showing it scaled down to fit `box` (pixels) needs, with the full
    // image's pixel size (what a print of it is laid out for). Back-ends
    // that cannot read less give the full-resolution image.
    [[nodiscard]] virtual platform::CoveringImage previewImage(platform::Size box) const
    {
        (void)box;
        platform::ImageRef image = fullResolutionImage();
        return { image, image ? image->size() : platform::Size {} };
    }
    virtual bool isPhoto() const = 0;
    virtual std::optional<platform::Date> creationDate() const { return std::nullopt; }

    // When valid: clears `valid` and drops the platform object.
    virtual void invalidate() = 0;

protected:
    MPAsset() = default;
    void setValidFlag(bool valid) { m_valid.store(valid); }

private:
    std::atomic<bool> m_valid { true };
};

using MPAssetRef = std::shared_ptr<MPAsset>;
