#pragma once
// The descriptive header of a phone connection detail table: the link's
// picture, its title and a summary in as many lines as it needs, centred.
// Its height follows the width it is given (sizeThatFits). Main thread only.

#include <memory>
#include <string>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

class MPiPhoneAboutView final : public platform::View {
    PLATFORM_CLASS(MPiPhoneAboutView, platform::View)
public:
    static constexpr double kImageSize = 64;
    static constexpr double kMargin = 16;

    explicit MPiPhoneAboutView(platform::Rect frame = {});

    // The title text, the picture with that name and the summary text.
    void setupWithTitle(const std::string& title, const std::string& imageName, const std::string& summary);

    [[nodiscard]] const std::shared_ptr<platform::ImageView>& connectionImage() const { return m_connectionImage; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& summaryLabel() const { return m_summaryLabel; }

    platform::Size sizeThatFits(platform::Size size) const override;
    void layoutSubviews() override;

private:
    // The labels' heights at `width`.
    [[nodiscard]] double titleHeight(double width) const;
    [[nodiscard]] double summaryHeight(double width) const;

    std::shared_ptr<platform::ImageView> m_connectionImage;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_summaryLabel;
};
