/*
 * Draws one toolbar tile whose look follows from its stored title, icons, footer and flags. The
 * setters for title, icon, footer and enabled state return early when nothing changed; otherwise
 * they store the value and call refresh, which fills the subviews and installs one of three
 * backgrounds. The normal and pressed backgrounds are built on first use and kept, so whatever
 * changes their footer has to drop them. The disabled background is built on each request and
 * swaps the icon as a side effect.
 */
#include "app/home/MPToolbarCell.h"

#include "platform/graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(MPToolbarCell);

namespace toolbar_cell_detail {

// The outer 16 points on each side of a background picture keep their size; only the middle
// stretches to fill the tile.
inline constexpr double kCapInset = 16;
// Without the background pictures of the package the tiles still show
// their states as plain rounded panels.
inline platform::Color normalStandIn() { return platform::Color::white(0.94); }
inline platform::Color pressedStandIn() { return platform::Color::fromRGB255(26, 150, 214); }
inline platform::Color disabledStandIn() { return platform::Color::white(0.97); }

} // namespace toolbar_cell_detail

MPToolbarCell::MPToolbarCell(platform::Rect frame)
    : CollectionViewCell(frame)
{
    m_iconImageView = platform::makeView<platform::ImageView>();
    m_iconImageView->setContentMode(platform::ContentMode::Center);
    contentView().addSubview(m_iconImageView);
    m_titleLabel = platform::makeView<platform::Label>();
    m_titleLabel->setTextAlignment(platform::TextAlignment::Center);
    m_titleLabel->setNumberOfLines(2);
    m_titleLabel->setTextColor(platform::Color::darkGray());
    contentView().addSubview(m_titleLabel);
    // Both subviews have to exist by now, because refresh dereferences them. As m_enabled starts
    // out false, a new cell that is not highlighted gets the disabled background.
    refresh();
}

void MPToolbarCell::layoutSubviews()
{
    CollectionViewCell::layoutSubviews();
    auto bounds = contentView().bounds();
    // The title takes 36 % of the height but at least 20 points, with 8 points free below it. For
    // a height of 100 the label is 36 high and spans 56 to 92, while the icon spans 8 to 56, so
    // the two meet without overlapping.
    double titleHeight = std::max(20.0, bounds.height() * 0.36);
    m_titleLabel->setFrame({ { 6, bounds.height() - titleHeight - 8 }, { bounds.width() - 12, titleHeight } });
    m_iconImageView->setFrame({ { 0, 8 }, { bounds.width(), bounds.height() - titleHeight - 16 } });
}

void MPToolbarCell::setTitle(const std::string& title)
{
    if (title == m_title)
        return;
    m_title = title;
    refresh();
}

void MPToolbarCell::setIcon(const ImageRef& icon)
{
    // Compares pointers, not pixels: a different Image object with the same picture still causes a
    // refresh.
    if (icon == m_icon)
        return;
    m_icon = icon;
    refresh();
}

void MPToolbarCell::setFooterImage(const ImageRef& image)
{
    if (image == m_footerImage)
        return;
    m_footerImage = image;
    // The cached backgrounds carry the old footer.
    m_backgroundImageView.reset();
    m_highlightedBackgroundImageView.reset();
    refresh();
}

void MPToolbarCell::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    refresh();
}

void MPToolbarCell::refresh()
{
    m_titleLabel->setText(m_title);
    // The plain icon has to be set before the background is chosen, because
    // disabledBackgroundImageView replaces it with the disabled one.
    m_iconImageView->setImage(m_icon);
    if (isHighlighted())
        setBackgroundView(highlightedBackgroundImageView());
    else if (m_enabled)
        setBackgroundView(backgroundImageView());
    else
        setBackgroundView(disabledBackgroundImageView());
}

void MPToolbarCell::setHighlighted(bool highlighted)
{
    CollectionViewCell::setHighlighted(highlighted);
    // Falls back to the plain icon when no highlighted one is set. setHighlightedIcon only stores
    // its picture, so it shows from the next call with true.
    m_iconImageView->setImage(highlighted && m_highlightedIcon ? m_highlightedIcon : m_icon);
    m_titleLabel->setTextColor(highlighted ? platform::Color::whiteColor() : platform::Color::darkGray());
    setBackgroundView(highlighted ? highlightedBackgroundImageView() : backgroundImageView());
}

void MPToolbarCell::prepareForReuse()
{
    // Dropping both views makes the next request build them again with the footer set by then. The
    // title, icons and enabled flag keep their values here.
    m_backgroundImageView.reset();
    m_highlightedBackgroundImageView.reset();
    CollectionViewCell::prepareForReuse();
}

MPToolbarCell::ImageRef MPToolbarCell::backgroundImageWithFooter(const ImageRef& background, const ImageRef& footer)
{
    // A null result tells makeBackground to use its plain panel instead.
    if (!background)
        return nullptr;
    auto size = background->size();
    platform::ImageRenderer renderer(size, background->scale(), false);
    renderer.context().drawImage(background, { { 0, 0 }, size });
    if (footer) {
        auto footerSize = footer->size();
        // Drawn second so that it lies on top of the background, at its own size and flush with
        // the bottom: a footer 6 high on a background 44 high starts at y = 38.
        renderer.context().drawImage(footer, { { 0, size.height - footerSize.height }, footerSize });
    }
    return renderer.image();
}

std::shared_ptr<platform::View> MPToolbarCell::makeBackground(const std::string& imageName, const ImageRef& footer,
    const platform::Color& standIn) const
{
    auto composed = backgroundImageWithFooter(platform::Image::named(imageName), footer);
    if (!composed) {
        auto panel = platform::makeView<platform::View>();
        panel->setBackgroundColor(standIn);
        panel->setCornerRadius(6);
        return panel;
    }
    const double inset = toolbar_cell_detail::kCapInset;
    return platform::makeView<platform::ImageView>(composed->resizable({ inset, inset, inset, inset }, platform::ImageResizingMode::Stretch));
}

std::shared_ptr<platform::View> MPToolbarCell::backgroundImageView()
{
    if (!m_backgroundImageView)
        m_backgroundImageView = makeBackground("home-button-normal", m_footerImage, toolbar_cell_detail::normalStandIn());
    return m_backgroundImageView;
}

std::shared_ptr<platform::View> MPToolbarCell::highlightedBackgroundImageView()
{
    if (!m_highlightedBackgroundImageView)
        m_highlightedBackgroundImageView = makeBackground("home-button-pressed", m_footerImage, toolbar_cell_detail::pressedStandIn());
    return m_highlightedBackgroundImageView;
}

std::shared_ptr<platform::View> MPToolbarCell::disabledBackgroundImageView()
{
    // Callers get a changed icon along with the view. m_footerImage plays no part in this
    // background, whose strip is a fixed grey picture, so a new footer leaves nothing to
    // invalidate here.
    m_iconImageView->setImage(m_disabledIcon ? m_disabledIcon : m_icon);
    return makeBackground("home-button-disabled", platform::Image::named("home-button-color-bar-grey"), toolbar_cell_detail::disabledStandIn());
}
