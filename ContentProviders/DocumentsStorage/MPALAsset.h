#pragma once
// A photo of the older photo library back-end. Its identity is the URL of
// its default representation (here the file's URL). Lives on the main
// thread, like the album walk that makes and refreshes it.

#include <optional>
#include <string>

#include "ContentProviders/DocumentsStorage/MPAsset.h"
#include "platform/photos/PhotoLibrary.h"

namespace ALAsset_Additions {

// The identity of a platform asset across walks; empty when it has no
// representation.
std::string identifier(const platform::PhotoAsset& asset);

} // namespace ALAsset_Additions

class MPALAsset final : public MPAsset {
public:
    // Null for an asset without an identifier.
    static std::shared_ptr<MPALAsset> initWithALAsset(const platform::PhotoAsset& asset);
    MPALAsset(const platform::PhotoAsset& asset, std::string identifier);

    bool updateWithALAsset(const platform::PhotoAsset& asset);

    const std::string& identifier() const override { return m_identifier; }
    const std::optional<platform::PhotoAsset>& asset() const { return m_asset; }
    std::optional<platform::Date> creationDate() const override;
    bool isPhoto() const override;
    [[nodiscard]] platform::ImageRef thumbnail() const override;
    [[nodiscard]] platform::ImageRef fullScreenImage() const override;
    // Full size, upright. The platform keeps no saved edits here, so none
    // are applied.
    [[nodiscard]] platform::ImageRef fullResolutionImage() const override;
    [[nodiscard]] platform::CoveringImage previewImage(platform::Size box) const override;
    // The representation's file name.
    std::string filename() const;
    void invalidate() override;

private:
    platform::ImageRef image(platform::Size points, bool fill) const;

    const std::string m_identifier;
    std::optional<platform::PhotoAsset> m_asset;
};
