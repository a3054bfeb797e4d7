#pragma once
// One square tile of the home toolbar: icon above title on a background
// picture with a coloured footer strip, in a normal, pressed and disabled
// look. The layout resource of the design is built in code (title label
// and icon view as outlets). Lives on the main thread like every view.

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MPToolbarCell : public platform::CollectionViewCell {
    PLATFORM_CLASS(MPToolbarCell, platform::CollectionViewCell)
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    // initWithFrame: ends with refresh.
    explicit MPToolbarCell(platform::Rect frame = {});

    [[nodiscard]] const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    [[nodiscard]] const ImageRef& icon() const { return m_icon; }
    void setIcon(const ImageRef& icon);
    void setHighlightedIcon(const ImageRef& icon) { m_highlightedIcon = icon; }
    void setDisabledIcon(const ImageRef& icon) { m_disabledIcon = icon; }
    [[nodiscard]] const ImageRef& footerImage() const { return m_footerImage; }
    void setFooterImage(const ImageRef& image);
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    void setHighlighted(bool highlighted) override;
    void refresh();
    void prepareForReuse() override;

    [[nodiscard]] platform::Label& titleLabel() { return *m_titleLabel; }
    [[nodiscard]] platform::ImageView& iconImageView() { return *m_iconImageView; }

    // The background drawn with the footer along its bottom edge; null without background.
    [[nodiscard]] static ImageRef backgroundImageWithFooter(const ImageRef& background, const ImageRef& footer);
    // Cached until the next reuse.
    [[nodiscard]] std::shared_ptr<platform::View> backgroundImageView();
    [[nodiscard]] std::shared_ptr<platform::View> highlightedBackgroundImageView();
    // Made anew on every call; shows the disabled icon.
    [[nodiscard]] std::shared_ptr<platform::View> disabledBackgroundImageView();

    void layoutSubviews() override;

private:
    [[nodiscard]] std::shared_ptr<platform::View> makeBackground(const std::string& imageName, const ImageRef& footer,
        const platform::Color& standIn) const;

    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::ImageView> m_iconImageView;
    std::shared_ptr<platform::View> m_backgroundImageView;
    std::shared_ptr<platform::View> m_highlightedBackgroundImageView;
    std::string m_title;
    ImageRef m_icon;
    ImageRef m_highlightedIcon;
    ImageRef m_disabledIcon;
    ImageRef m_footerImage;
    bool m_enabled { false };
};
