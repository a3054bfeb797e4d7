#pragma once
// A row naming a printer report or tool with a button that prints or runs
// it. The button's width can be set so the buttons of a table line up.
// Main thread only.

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/TableViewCell.h"

class MPPrintReportCell;

class MPPrintReportCellDelegate {
public:
    virtual ~MPPrintReportCellDelegate() = default;
    virtual void printReportCellWantsToPrint(MPPrintReportCell& cell) = 0;
};

class MPPrintReportCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPPrintReportCell, platform::TableViewCell)
public:
    static constexpr const char* kReuseIdentifier = "printReportCellIdentifier";
    static constexpr double kButtonMargin = 15;

    explicit MPPrintReportCell(std::string printReportName);

    void setDelegate(std::weak_ptr<MPPrintReportCellDelegate> delegate) { m_delegate = std::move(delegate); }
    // The report or tool the row stands for.
    const std::string& printReportName() const { return m_printReportName; }
    void setPrintReportName(std::string name) { m_printReportName = std::move(name); }
    void setTitle(const std::string& title);
    void setButtonTitle(const std::string& title);
    std::string buttonTitle() const;
    // The button's width for its title; the width set, once set.
    double buttonWidth() const;
    void setButtonWidth(double width);
    const std::shared_ptr<platform::Button>& actionButton() const { return m_button; }

    void layoutSubviews() override;

private:
    std::string m_printReportName;
    std::weak_ptr<MPPrintReportCellDelegate> m_delegate;
    std::shared_ptr<platform::Button> m_button;
    double m_buttonWidth { 0 };
};
