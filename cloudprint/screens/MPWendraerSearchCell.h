#pragma once
// The printer e-mail entry row of the e-mail printing settings section: a
// field for the printer's e-mail address on the grey cell artwork, with the
// e-mail keyboard and a Search return key. The row is 41 points high on a
// phone and 54 on a tablet whatever the width.
// Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "ui/MPTableViewCell.h"

class MPWendraerSearchTextField : public platform::TextField {
    PLATFORM_CLASS(MPWendraerSearchTextField, platform::TextField)
public:
    MPWendraerSearchTextField();
    // 5 points in from each side on a phone, 10 on a tablet.
    static double textInset();
    platform::Rect textRectForBounds(const platform::Rect& bounds) const override;
    platform::Rect editingRectForBounds(const platform::Rect& bounds) const override;
};

class MPWendraerSearchCell : public MPTableViewCell {
    PLATFORM_CLASS(MPWendraerSearchCell, MPTableViewCell)
public:
    explicit MPWendraerSearchCell(platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
        std::string reuseIdentifier = {});

    const std::shared_ptr<MPWendraerSearchTextField>& textField() const { return m_textField; }
    // The field's height: 31 on a phone, 44 on a tablet.
    static double fieldHeight();

    [[nodiscard]] double calculateHeigthForWidth(double width) override;
    void layoutSubviews() override;

private:
    std::shared_ptr<MPWendraerSearchTextField> m_textField;
};
