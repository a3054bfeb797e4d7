/*
 * Draws a cartridge's level as a stretched picture inside a stretched tube. The factory makes the
 * view and runs setup, which always adds the tube but adds the fill only for a cartridge that is
 * present. The colour name selects a pair of pictures and the level selects one of that pair.
 * Layout then turns the same level into the fill's height, so the picture is fixed at setup while
 * the frame follows the view's size.
 */
#include "supplies/consumables/MPSupplyLevelView.h"

#include <algorithm>

#include "platform/graphics/Image.h"
#include "supplies/consumables/MPSupplyConsumableInfo.h"

PLATFORM_DEFINE_CLASS(MPSupplyLevelView);

namespace supply_level_view {

// The edges of the tube picture that keep their size while its middle stretches to the gauge's
// frame.
constexpr platform::EdgeInsets kTubeCaps { 8, 17, 8, 17 };

bool isOneOf(const std::optional<std::string>& name, std::initializer_list<const char*> names)
{
    // A cartridge without a colour name matches no colour, so it ends up with no picture.
    if (!name)
        return false;
    return std::any_of(names.begin(), names.end(), [&](const char* candidate) { return *name == candidate; });
}

} // namespace supply_level_view

std::shared_ptr<MPSupplyLevelView> MPSupplyLevelView::viewWithLevel(float level, std::optional<std::string> colorName, bool consumableIsMissing)
{
    auto view = platform::makeView<MPSupplyLevelView>();
    view->setup(level, std::move(colorName), consumableIsMissing);
    return view;
}

// Meant to run once per view: each run adds new subviews and does not remove the earlier ones.
void MPSupplyLevelView::setup(float level, std::optional<std::string> colorName, bool missing)
{
    m_level = level;
    m_colorName = std::move(colorName);
    m_missing = missing;
    setBackgroundColor(platform::Color::clear());
    m_inkBorderView = platform::makeView<platform::ImageView>();
    if (auto tube = platform::Image::named("ink-level-bg"))
        m_inkBorderView->setImage(tube->resizable(supply_level_view::kTubeCaps, platform::ImageResizingMode::Stretch));
    addSubview(m_inkBorderView);
    // Leaving here keeps m_colorView null, which layoutSubviews relies on to skip the fill.
    if (missing)
        return;
    m_colorView = platform::makeView<platform::ImageView>();
    m_colorView->setImage(inkImage());
    addSubview(m_colorView);
}

bool MPSupplyLevelView::isColorBlack() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kBlack, MPSupplyColorName::kMatteBlack });
}

bool MPSupplyLevelView::isColorCyan() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kCyan });
}

bool MPSupplyLevelView::isColorMagenta() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kMagenta, MPSupplyColorName::kLightMagenta });
}

bool MPSupplyLevelView::isColorYellow() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kYellow, MPSupplyColorName::kLightYellow });
}

bool MPSupplyLevelView::isColorTriColor() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kTriColor });
}

bool MPSupplyLevelView::isColorPhotoBlack() const
{
    // Photo black is tested apart from black, yet imageNames gives both the same pair of pictures.
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kPhotoBlack, MPSupplyColorName::kPhoto });
}

bool MPSupplyLevelView::isColorGray() const
{
    return supply_level_view::isOneOf(m_colorName, { MPSupplyColorName::kGray });
}

// Each pair holds the gradient picture first and the full one second; gradientImageName and
// fullColorImageName rely on that order.
std::optional<std::pair<const char*, const char*>> MPSupplyLevelView::imageNames() const
{
    if (isColorBlack())
        return std::pair { "verticalink-gredient-black", "verticalink-black" };
    if (isColorCyan())
        return std::pair { "verticalink-gredient-cyan", "verticalink-cyan" };
    if (isColorMagenta())
        return std::pair { "verticalink-gredient-magenta", "verticalink-magenta" };
    if (isColorYellow())
        return std::pair { "verticalink-gredient-yellow", "verticalink-yellow" };
    if (isColorTriColor())
        return std::pair { "verticalink-gredient-tricolor", "verticalink-tricolor" };
    if (isColorPhotoBlack())
        return std::pair { "verticalink-gredient-black", "verticalink-black" };
    if (isColorGray())
        return std::pair { "verticalink-gredient-gray", "verticalink-gray" };
    return std::nullopt;
}

std::optional<std::string> MPSupplyLevelView::gradientImageName() const
{
    auto names = imageNames();
    return names ? std::optional<std::string>(names->first) : std::nullopt;
}

std::optional<std::string> MPSupplyLevelView::fullColorImageName() const
{
    auto names = imageNames();
    return names ? std::optional<std::string>(names->second) : std::nullopt;
}

std::shared_ptr<platform::Image> MPSupplyLevelView::inkImage() const
{
    // The switch is sharp: 99.5 still gets the gradient, 100 and above the full picture, which
    // stretches with no fixed edges. In both branches the result is null when the colour has no
    // picture name or the picture is not found.
    if (m_level >= 100) {
        auto name = fullColorImageName();
        auto image = name ? platform::Image::named(*name) : nullptr;
        return image ? image->resizable({}, platform::ImageResizingMode::Stretch) : nullptr;
    }
    auto name = gradientImageName();
    auto image = name ? platform::Image::named(*name) : nullptr;
    // The gradient's top keeps its shape however tall the fill is.
    return image ? image->resizable({ 18, 0, 0, 0 }, platform::ImageResizingMode::Stretch) : nullptr;
}

// Worked for a tube of 40 by 110: level 40 gives a height of 44 and a top of 110 - 1 - 44 = 65,
// with a width of 38. Level 0 is raised to 18, so its top is 91. Level 100 would be 110 high but
// is cut to 108, so its top is 1.
platform::Rect MPSupplyLevelView::fillFrameInBounds(platform::Size size) const
{
    const double inside = std::max(0.0, size.height - 2);
    double height = size.height * double(m_level) / 100;
    // The cap comes first and the minimum last, so the 18 points hold whatever the tube's height.
    height = std::max(kMinimumFill, std::min(height, inside));
    return { 1, size.height - 1 - height, std::max(0.0, size.width - 2), height };
}

void MPSupplyLevelView::layoutSubviews()
{
    View::layoutSubviews();
    const auto size = bounds().size;
    // The tube is created in setup, so a view has to come from viewWithLevel before it is laid
    // out.
    m_inkBorderView->setFrame({ 0, 0, size.width, size.height });
    if (m_colorView)
        m_colorView->setFrame(fillFrameInBounds(size));
}
