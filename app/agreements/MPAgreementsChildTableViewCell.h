#pragma once
// One child row of an agreements section: a checkbox with a text, a plain
// text, or a link, chosen once by one of the set-up operations. The row
// knows nothing of what its checkbox means; the agreements table reads it.
// Lives on the main thread, like every view.

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "ui/MPLinkLabel.h"
#include "ui/MPSelfAligningTableViewCell.h"

class MPAgreementsChildTableViewCell;

class IMPAgreementsChildTableViewCellDelegate {
public:
    virtual ~IMPAgreementsChildTableViewCellDelegate() = default;
    // Optional.
    virtual void childTableViewCell(MPAgreementsChildTableViewCell&, const platform::URL&) { }
};

class MPAgreementsChildTableViewCell : public platform::TableViewCell,
                                       public IMPLinkLabelDelegate,
                                       public MPSelfAligningTableViewCell {
    PLATFORM_CLASS(MPAgreementsChildTableViewCell, platform::TableViewCell)

public:
    MPAgreementsChildTableViewCell();
    ~MPAgreementsChildTableViewCell() override;

    void setupWithCheckboxWithText(const std::string& text);
    void setupWithLabelWithText(const std::string& text);
    void setupWithLinkWithText(const std::string& text, const platform::URL& url, bool indentFromCheckBox);

    // The platform cell's `isSelected` answers the checkbox here: ticked
    // means selected; a text or link row answers NO. Named apart from the
    // table's own row selection, which the toolkit keeps on the base cell.
    [[nodiscard]] bool isChecked() const { return m_checkbox && m_checkbox->isSelected(); }
    void onCheckboxTouchUpInside();

    [[nodiscard]] double calculateHeigthForWidth(double width) override;
    [[nodiscard]] bool hasMargins() const override { return m_hasMargins; }
    void setHasMargins(bool hasMargins) override { m_hasMargins = hasMargins; }
    [[nodiscard]] static int linkLabelLeftMarginindentFromCheckBox(bool indent);
    [[nodiscard]] static platform::Font fontForLabels();

    const std::shared_ptr<platform::Button>& checkbox() const { return m_checkbox; }
    const std::shared_ptr<platform::Label>& label() const { return m_label; }
    const std::shared_ptr<MPLinkLabel>& linkLabel() const { return m_linkLabel; }
    std::shared_ptr<IMPAgreementsChildTableViewCellDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<IMPAgreementsChildTableViewCellDelegate> delegate) { m_delegate = std::move(delegate); }

    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;
    void layoutSubviews() override;

private:
    void setup();
    std::shared_ptr<platform::Label> makeTextLabel(const std::string& text);
    void addConstraints(const std::string& format, const std::map<std::string, platform::ViewRef>& views);

    bool m_hasMargins { false };
    std::shared_ptr<platform::Button> m_checkbox;
    std::shared_ptr<platform::Label> m_label;
    std::shared_ptr<MPLinkLabel> m_linkLabel;
    std::weak_ptr<IMPAgreementsChildTableViewCellDelegate> m_delegate;
};
