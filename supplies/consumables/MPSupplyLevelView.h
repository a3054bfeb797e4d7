#pragma once
// One cartridge's level gauge: a bordered tube filled with the cartridge's
// colour up to its level. The fill is inset 1 point from the tube's sides
// and bottom, stays at least 1 point below its top, and is never shorter
// than 18 points, so an empty or unknown level still shows a little colour
// and a level above 100 stays inside the tube. A missing cartridge shows
// the empty tube. Below 100 the colour is a gradient; at 100 it is full.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

class MPSupplyLevelView : public platform::View {
    PLATFORM_CLASS(MPSupplyLevelView, platform::View)
public:
    inline static constexpr double kMinimumFill = 18;

    [[nodiscard]] static std::shared_ptr<MPSupplyLevelView> viewWithLevel(float level, std::optional<std::string> colorName,
        bool consumableIsMissing);
    MPSupplyLevelView() = default;

    float level() const { return m_level; }
    const std::optional<std::string>& colorName() const { return m_colorName; }
    bool isMissing() const { return m_missing; }
    // Null while missing.
    const std::shared_ptr<platform::ImageView>& colorView() const { return m_colorView; }
    const std::shared_ptr<platform::ImageView>& inkBorderView() const { return m_inkBorderView; }

    [[nodiscard]] bool isColorBlack() const;
    [[nodiscard]] bool isColorCyan() const;
    [[nodiscard]] bool isColorMagenta() const;
    [[nodiscard]] bool isColorYellow() const;
    [[nodiscard]] bool isColorTriColor() const;
    [[nodiscard]] bool isColorPhotoBlack() const;
    [[nodiscard]] bool isColorGray() const;
    // None for a colour without a picture.
    [[nodiscard]] std::optional<std::string> gradientImageName() const;
    [[nodiscard]] std::optional<std::string> fullColorImageName() const;
    [[nodiscard]] std::shared_ptr<platform::Image> inkImage() const;
    // The fill's frame in a tube of this size.
    [[nodiscard]] platform::Rect fillFrameInBounds(platform::Size size) const;

    void layoutSubviews() override;

private:
    void setup(float level, std::optional<std::string> colorName, bool missing);
    // The picture names of the first colour test that holds.
    [[nodiscard]] std::optional<std::pair<const char*, const char*>> imageNames() const;

    float m_level { 0 };
    std::optional<std::string> m_colorName;
    bool m_missing { false };
    std::shared_ptr<platform::ImageView> m_colorView;
    std::shared_ptr<platform::ImageView> m_inkBorderView;
};
