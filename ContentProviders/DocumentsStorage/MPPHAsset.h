#pragma once
// A photo of the newer photo library back-end. Its album's walk makes and
// refreshes it on workers under the album's lock; the images are read from
// the platform asset it holds. The platform asset and its date are kept
// under the photo's own lock, so any thread may read them.

#include <mutex>
#include <optional>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "platform/photos/PhotoLibrary.h"

class MPPHAsset final : public MPAsset {
public:
    // Null for a platform asset without an identifier.
    static std::shared_ptr<MPPHAsset> initWithAsset(const platform::PhotoAsset& asset);
    explicit MPPHAsset(const platform::PhotoAsset& asset);

    // Takes an asset with the same identifier and becomes valid again;
    // answers whether it took it.
    bool updateWithAsset(const platform::PhotoAsset& asset);

    const std::string& identifier() const override { return m_identifier; }
    std::optional<platform::PhotoAsset> asset() const;
    std::optional<platform::Date> creationDate() const override;
    bool isPhoto() const override;
    // 100 × 100 points, filled.
    [[nodiscard]] platform::ImageRef thumbnail() const override;
    // The main screen's size, fitted.
    [[nodiscard]] platform::ImageRef fullScreenImage() const override;
    // Full size, upright.
    [[nodiscard]] platform::ImageRef fullResolutionImage() const override;
    [[nodiscard]] platform::CoveringImage previewImage(platform::Size box) const override;
    void invalidate() override;

private:
    platform::ImageRef image(platform::Size points, bool fill) const;

    const std::string m_identifier;
    mutable std::mutex m_mutex;
    std::optional<platform::PhotoAsset> m_asset;
    std::optional<platform::Date> m_creationDate;
};
