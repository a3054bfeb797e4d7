/*
 * Declares the section, its top row and the interface through which header links leave it. The
 * order of use is create(), then the header setters and the URL handler, then
 * updateHeaderViewForWidth, and only then headerView() and the header height. The content view and
 * its labels last as long as the section, while the view around them is replaced on each update.
 */
#pragma once
// A disclosable section of the agreements table: a header with a title, a
// message and an optional link, a top row that opens and closes the
// section, and the child rows under it. It answers the table's row and
// header heights and hands link taps in the header to its URL handler.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "platform/ui/Label.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPDiscloseTableViewSection.h"
#include "ui/MPLinkLabel.h"

class MPAgreementsTableViewSection;

// Implemented by the table controller, which thereby hears of links in the headers as well as
// those in child cells.
class IMPAgreementsTableViewSectionURLHandler {
public:
    virtual ~IMPAgreementsTableViewSectionURLHandler() = default;
    // Optional.
    virtual void agreementsTableViewSection(MPAgreementsTableViewSection&, const platform::URL&) { }
};

// The row that opens and closes a section. It places its own title so that, on a pad, it lines up
// with the header's column.
class MPAgreementsTopTableViewCell : public MPTopDiscloseTableViewCell {
    PLATFORM_CLASS(MPAgreementsTopTableViewCell, MPTopDiscloseTableViewCell)

public:
    MPAgreementsTopTableViewCell(const std::string& title, const std::string& detailsText, std::string reuseIdentifier);

    // Styles both labels; the constructor calls it once the texts are set.
    void setupCell();
    void layoutSubviews() override;
};

class MPAgreementsTableViewSection : public MPDiscloseTableViewSection, public IMPLinkLabelDelegate {
    PLATFORM_CLASS(MPAgreementsTableViewSection, MPDiscloseTableViewSection)

public:
    // initWithTitle:topCellText:childCells:
    [[nodiscard]] static std::shared_ptr<MPAgreementsTableViewSection> create(
        const std::string& title, const std::string& topCellText, const Cells& childCells);
    ~MPAgreementsTableViewSection() override;

    // The setters only store their values. The header shows them after the next
    // updateHeaderViewForWidth.
    void setHeaderTitle(std::string title) { m_headerTitle = std::move(title); }
    void setHeaderMessage(std::string message) { m_headerMessage = std::move(message); }
    void setHeaderLinkTitle(std::optional<std::string> title) { m_headerLinkTitle = std::move(title); }
    void setHeaderLinkURL(std::optional<platform::URL> url) { m_headerLinkURL = std::move(url); }
    // Weak, since the table controller that handles the links also owns the sections.
    void setURLHandler(std::weak_ptr<IMPAgreementsTableViewSectionURLHandler> handler) { m_URLHandler = std::move(handler); }
    const std::string& headerTitle() const { return m_headerTitle; }
    const std::string& headerMessage() const { return m_headerMessage; }

    void updateHeaderViewForWidth(double width);
    void updateLabelsLayoutWidthForWidth(double width);
    [[nodiscard]] double heightForHeaderView() const;
    [[nodiscard]] double heightForCellAtIndex(std::size_t index);

    // Null until the first updateHeaderViewForWidth, and a new view after each one.
    std::shared_ptr<platform::View> headerView() override { return m_headerView; }
    // The lasting part of the header, moved into each new header view.
    const std::shared_ptr<platform::View>& headerContentView() const { return m_headerContentView; }
    const std::shared_ptr<MPLinkLabel>& headerLink() const { return m_headerLink; }
    const std::shared_ptr<platform::Label>& headerTitleLabel() const { return m_headerTitleLabel; }
    const std::shared_ptr<platform::Label>& headerMessageLabel() const { return m_headerMessageLabel; }
    std::shared_ptr<MPTopDiscloseTableViewCell> topCell() override { return m_topCell; }

    void linkLabel(MPLinkLabel& label, const platform::URL& url) override;

private:
    void loadHeaderContent();

    // Also compared with the entries of cells() to pick the height rule for a row.
    std::shared_ptr<MPAgreementsTopTableViewCell> m_topCell;
    std::string m_headerTitle;
    std::string m_headerMessage;
    std::optional<std::string> m_headerLinkTitle;
    std::optional<platform::URL> m_headerLinkURL;
    std::weak_ptr<IMPAgreementsTableViewSectionURLHandler> m_URLHandler;
    std::shared_ptr<platform::View> m_headerView;
    // What the header's interface file holds: the content and its outlets.
    std::shared_ptr<platform::View> m_headerContentView;
    std::shared_ptr<platform::Label> m_headerTitleLabel;
    std::shared_ptr<platform::Label> m_headerMessageLabel;
    // Holds the content's bottom exactly 10 below the message while there is no link.
    platform::LayoutConstraintRef m_removableConstraint;
    platform::LayoutConstraintRef m_bottomContentConstraint;
    // The constants of this one and the right one also feed the wrap width.
    platform::LayoutConstraintRef m_leftLabelConstraint;
    platform::LayoutConstraintRef m_rightLabelConstraint;
    // The width and height fixed by the last update, empty before the first; removed before
    // measuring again.
    std::vector<platform::LayoutConstraintRef> m_sizeConstraints;
    // Null until an update finds both a link title and a link URL.
    std::shared_ptr<MPLinkLabel> m_headerLink;
};
