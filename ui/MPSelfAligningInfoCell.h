#pragma once
// A cell showing a wrapped informational text; its row height follows the
// text, never below 44 points on a tablet or 24 on a phone.
// Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "ui/MPTableViewCell.h"

class MPSelfAligningInfoCell : public MPTableViewCell {
    PLATFORM_CLASS(MPSelfAligningInfoCell, MPTableViewCell)

public:
    explicit MPSelfAligningInfoCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    void showInfoMessage(const std::string& message);
    const std::shared_ptr<platform::Label>& infoTextLabel();
    [[nodiscard]] double proposedHeight() const;
    // The text's insets: 7 points at the sides (a variant may choose
    // another) and 7 above and below.
    [[nodiscard]] double horizontalBorderOffset() const { return m_horizontalBorderOffset; }
    static constexpr double verticalBorderOffset() { return 7; }

    void setFrame(const platform::Rect& frame) override;
    [[nodiscard]] double calculateHeigthForWidth(double width) override;

protected:
    // A variant with its own side insets for the text.
    MPSelfAligningInfoCell(platform::TableViewCellStyle style, std::string reuseIdentifier, double sideInset);
    // A variant whose info text label is its own (a label that shows links):
    // placed as the usual one is; the variant styles it.
    MPSelfAligningInfoCell(platform::TableViewCellStyle style, std::string reuseIdentifier,
        std::shared_ptr<platform::Label> infoTextLabel);

private:
    MPSelfAligningInfoCell(platform::TableViewCellStyle style, std::string reuseIdentifier, double sideInset,
        std::shared_ptr<platform::Label> ownLabel);

    std::shared_ptr<platform::Label> m_infoTextLabel;
    double m_horizontalBorderOffset;
};
