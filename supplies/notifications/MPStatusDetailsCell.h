#pragma once
// One row of the notifications list: the state's severity picture and its
// message over as many lines as it needs. Main thread only.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

class MPStatusDetailsCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPStatusDetailsCell, platform::TableViewCell)
public:
    inline static constexpr const char* kReuseIdentifier = "MPStatusDetailsCellIdentifier";
    inline static constexpr double kMinimumHeight = 44;

    MPStatusDetailsCell();

    [[nodiscard]] const std::shared_ptr<platform::Label>& messageLabel() const { return m_messageLabel; }
    [[nodiscard]] const std::shared_ptr<platform::ImageView>& severityImage() const { return m_severityImage; }
    // The height the row needs at this width: the message's height with its
    // margins plus the 1-point rule, 44 at least.
    [[nodiscard]] double heightForWidth(double width) const;

    void layoutSubviews() override;

private:
    static constexpr double kImageSize = 24;
    static constexpr double kMargin = 12;
    static constexpr double kAccessoryRoom = 32;
    [[nodiscard]] double messageWidth(double cellWidth) const;

    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::ImageView> m_severityImage;
};
