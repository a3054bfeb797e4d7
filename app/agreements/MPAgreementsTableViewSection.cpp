/*
 * Builds one agreements section and works out its sizes. create() makes the top row and an empty
 * header with its constraints; the setters then store texts, and updateHeaderViewForWidth puts
 * them into the labels, adds the link, measures the result and wraps it in a fresh header view.
 * heightForHeaderView reads the frame which that pass leaves behind, so the update has to come
 * first. On a pad the header and the top row share a centred column, and elsewhere they keep a
 * side margin of 20. Tapped header links pass through linkLabel to the URL handler.
 */
#include "app/agreements/MPAgreementsTableViewSection.h"

#include <cmath>

#include "platform/foundation/Device.h"
#include "platform/ui/ApplicationWindows.h"
#include "platform/ui/Window.h"
#include "ui/MPSelfAligningTableViewCell.h"
#include "ui/UIColor+KELColors.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPAgreementsTopTableViewCell);
PLATFORM_DEFINE_CLASS(MPAgreementsTableViewSection);

namespace agreements_section_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

// Null without a shared manager; regularFont and boldFont then fall back to the system font of the
// same size.
std::shared_ptr<MPUIScreenBuilding> builder()
{
    auto manager = MPUIManaging::sharedManager();
    return manager ? manager->defaultUIBuilder() : nullptr;
}

platform::Font regularFont(double size)
{
    auto b = builder();
    return b ? b->regularCustomFontWithSize(size) : platform::Font::systemFont(size);
}

platform::Font boldFont(double size)
{
    auto b = builder();
    return b ? b->boldCustomFontWithSize(size) : platform::Font::boldSystemFont(size);
}

// The width of the key window's root view, or 0 without one.
double rootViewWidth()
{
    auto window = platform::ApplicationWindows::shared().keyWindow();
    if (!window || !window->rootViewController())
        return 0;
    return window->rootViewController()->view()->bounds().size.width;
}

// The pad column, shared by the top row and the header so that their edges line up. In a root view
// 1024 wide it runs from 262 to 762.
constexpr double kColumnWidth = 500;
// Passed to sizeThatFits as a limit no real text reaches, so the label reports its full height.
constexpr double kUnbounded = 1e9;

} // namespace agreements_section_detail

// Top cell

MPAgreementsTopTableViewCell::MPAgreementsTopTableViewCell(
    const std::string& title, const std::string& detailsText, std::string reuseIdentifier)
    : MPTopDiscloseTableViewCell(std::move(reuseIdentifier))
{
    // The texts go in before setupCell, whose sizeToFit measures the title.
    titleLabel()->setText(title);
    detailLabel()->setText(detailsText);
    setupCell();
}

void MPAgreementsTopTableViewCell::setupCell()
{
    auto font = agreements_section_detail::regularFont(agreements_section_detail::isPad() ? 16 : 14);
    auto& title = *titleLabel();
    title.setFont(font);
    title.setTextColor(UIColor_KELColors::controlBlueColorForState(platform::ControlStateNormal));
    // Zero means no limit on lines; with word wrap, a long title grows downwards instead of being
    // cut.
    title.setNumberOfLines(0);
    title.setLineBreakMode(platform::LineBreakMode::WordWrap);
    title.sizeToFit();
    auto& detail = *detailLabel();
    detail.setTextColor(platform::Color::darkGray());
    detail.setFont(font);
    detail.setNumberOfLines(0);
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

// Lets the base class lay out the cell first, then overrides the title's frame and, on a pad, the
// position of the disclosure view. The title fills the space between the margin and that view.
void MPAgreementsTopTableViewCell::layoutSubviews()
{
    MPTopDiscloseTableViewCell::layoutSubviews();
    // Outside a window the base layout stands; the code below runs once the cell is shown.
    if (!window())
        return;
    double margin = 20;
    double accessoryLeft = bounds().size.width;
    const auto& accessory = disclosedStateView();
    if (agreements_section_detail::isPad()) {
        double rootWidth = agreements_section_detail::rootViewWidth();
        // Half of what the column leaves over: a root width of 1024 gives ceil((1024 - 500) / 2) =
        // 262.
        margin = std::ceil((rootWidth - agreements_section_detail::kColumnWidth) / 2);
        if (accessory) {
            auto frame = accessory->frame();
            // Puts the view's right edge on the column's right edge. With margin 262 and a view 30
            // wide, x is 1024 - 262 - 30 = 732, which leaves the title 732 - 262 = 470.
            frame.origin.x = rootWidth - margin - frame.size.width;
            accessory->setFrame(frame);
        }
    }
    // Read after the move above, so the title ends where the view now stands. Without a disclosure
    // view the title may run to the cell's right edge.
    if (accessory)
        accessoryLeft = accessory->frame().origin.x;
    auto& title = *titleLabel();
    // Clamped so that a very narrow cell gives width 0 and not a negative one.
    double width = std::max(0.0, accessoryLeft - margin);
    auto size = title.sizeThatFits({ width, agreements_section_detail::kUnbounded });
    title.setFrame({ margin, 0, width, size.height });
}

// Section

std::shared_ptr<MPAgreementsTableViewSection> MPAgreementsTableViewSection::create(
    const std::string& title, const std::string& topCellText, const Cells& childCells)
{
    // Sections have to be made here: a directly constructed one has no labels, and
    // updateHeaderViewForWidth uses them unchecked. The shared ownership is needed too, for
    // shared_from_this.
    auto section = std::make_shared<MPAgreementsTableViewSection>();
    section->m_topCell = std::make_shared<MPAgreementsTopTableViewCell>(title, topCellText, "topCellIdentifier");
    section->loadHeaderContent();
    // Stores a copy of the list, so the caller may change its own vector afterwards.
    section->setChildCells(std::make_shared<const Cells>(childCells));
    return section;
}

MPAgreementsTableViewSection::~MPAgreementsTableViewSection()
{
    // The link label is shared and may outlive the section, so it is told to forget it.
    if (m_headerLink)
        m_headerLink->setDelegate({});
}

// Builds the parts of the header that stay for the section's life. The labels get no text here,
// because the setters run after create().
void MPAgreementsTableViewSection::loadHeaderContent()
{
    using platform::LayoutAttribute;
    using platform::LayoutConstraint;
    using platform::LayoutRelation;
    bool pad = agreements_section_detail::isPad();
    m_headerContentView = platform::makeView<platform::View>();
    // Otherwise the view's autoresizing mask would be turned into constraints that conflict with
    // the ones set up by hand.
    m_headerContentView->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_headerTitleLabel = platform::makeView<platform::Label>();
    m_headerMessageLabel = platform::makeView<platform::Label>();
    m_headerTitleLabel->setFont(agreements_section_detail::boldFont(15));
    m_headerMessageLabel->setFont(agreements_section_detail::regularFont(13));
    for (const auto& label : { m_headerTitleLabel, m_headerMessageLabel }) {
        label->setNumberOfLines(0);
        label->setLineBreakMode(platform::LineBreakMode::WordWrap);
        label->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_headerContentView->addSubview(label);
    }
    const auto& content = m_headerContentView;
    // No side space on a pad, where the content is itself the centred column.
    double side = pad ? 0 : 20;
    m_leftLabelConstraint = LayoutConstraint::make(m_headerTitleLabel, LayoutAttribute::Left, LayoutRelation::Equal,
        content, LayoutAttribute::Left, 1, side);
    // Written from the content to the label so that its constant is positive like the left one;
    // updateLabelsLayoutWidthForWidth adds the two.
    m_rightLabelConstraint = LayoutConstraint::make(content, LayoutAttribute::Right, LayoutRelation::Equal,
        m_headerTitleLabel, LayoutAttribute::Right, 1, side);
    content->addConstraint(m_leftLabelConstraint);
    content->addConstraint(m_rightLabelConstraint);
    // The message takes both sides from the title, so the two side constraints above govern both
    // labels.
    content->addConstraint(LayoutConstraint::make(m_headerMessageLabel, LayoutAttribute::Left, LayoutRelation::Equal,
        m_headerTitleLabel, LayoutAttribute::Left));
    content->addConstraint(LayoutConstraint::make(m_headerMessageLabel, LayoutAttribute::Right, LayoutRelation::Equal,
        m_headerTitleLabel, LayoutAttribute::Right));
    content->addConstraint(LayoutConstraint::make(m_headerTitleLabel, LayoutAttribute::Top, LayoutRelation::Equal,
        content, LayoutAttribute::Top, 1, 10));
    content->addConstraint(LayoutConstraint::make(m_headerMessageLabel, LayoutAttribute::Top, LayoutRelation::Equal,
        m_headerTitleLabel, LayoutAttribute::Bottom, 1, 6));
    // The message ends the content unless a link follows it.
    m_removableConstraint = LayoutConstraint::make(content, LayoutAttribute::Bottom, LayoutRelation::Equal,
        m_headerMessageLabel, LayoutAttribute::Bottom, 1, 10);
    // A minimum beside the exact bottom constraint. Both go when a link is added, as the link's
    // own chain then sets the bottom.
    m_bottomContentConstraint = LayoutConstraint::make(content, LayoutAttribute::Bottom, LayoutRelation::GreaterThanOrEqual,
        m_headerMessageLabel, LayoutAttribute::Bottom, 1, 10);
    content->addConstraint(m_removableConstraint);
    content->addConstraint(m_bottomContentConstraint);
}

// Tells the labels where to wrap, which decides their height in the fitting pass. With side
// margins of 20 the inset is 20 + 20 + 10 = 50, so a width of 320 wraps the text at 270.
void MPAgreementsTableViewSection::updateLabelsLayoutWidthForWidth(double width)
{
    double inset = m_leftLabelConstraint->constant() + m_rightLabelConstraint->constant() + 10;
    m_headerTitleLabel->setPreferredMaxLayoutWidth(width - inset);
    m_headerMessageLabel->setPreferredMaxLayoutWidth(width - inset);
}

// Call it after the header setters, and again when the width changes. Each call replaces the
// header view, so a pointer taken from headerView() earlier is out of date afterwards.
void MPAgreementsTableViewSection::updateHeaderViewForWidth(double width)
{
    using platform::LayoutConstraint;
    bool pad = agreements_section_detail::isPad();
    m_headerMessageLabel->setText(m_headerMessage);
    m_headerTitleLabel->setText(m_headerTitle);
    if (pad) {
        m_headerTitleLabel->setFont(agreements_section_detail::boldFont(20));
        m_headerMessageLabel->setFont(agreements_section_detail::regularFont(16));
    }
    // The link is made once and needs both title and URL. Later calls keep the label, so both must
    // be set before the first call that is to show it.
    if (m_headerLinkTitle && m_headerLinkURL && !m_headerLink) {
        m_headerLink = MPLinkLabel::linkWithText(*m_headerLinkTitle, *m_headerLinkURL);
        m_headerLink->setDelegate(std::static_pointer_cast<MPAgreementsTableViewSection>(shared_from_this()));
        m_headerLink->setFont(agreements_section_detail::regularFont(pad ? 16 : 14));
        m_headerLink->setTranslatesAutoresizingMaskIntoConstraints(false);
        m_headerContentView->addSubview(m_headerLink);
        // Has to go before the link is chained in: the content can't end exactly 10 below the
        // message and also below the link.
        m_headerContentView->removeConstraint(m_removableConstraint);
        std::map<std::string, platform::ViewRef> views { { "headerMessageLabel", m_headerMessageLabel }, { "headerLink", m_headerLink } };
        // The link now sets the bottom: one 20 high puts the end of the content 9 + 20 + 6 = 35
        // below the message.
        for (const auto& c : LayoutConstraint::withVisualFormat("V:[headerMessageLabel]-9-[headerLink]-6-|", 0, {}, views))
            m_headerContentView->addConstraint(c);
        for (const auto& c : LayoutConstraint::withVisualFormat(pad ? "H:|-0-[headerLink]" : "H:|-20-[headerLink]", 0, {}, views))
            m_headerContentView->addConstraint(c);
        m_headerContentView->removeConstraint(m_bottomContentConstraint);
    }
    if (!pad)
        updateLabelsLayoutWidthForWidth(width);
    else {
        // A width of 1024 gives 500, while one of 320 stays 320.
        double column = std::min(width, agreements_section_detail::kColumnWidth);
        m_headerTitleLabel->setPreferredMaxLayoutWidth(column);
        m_headerMessageLabel->setPreferredMaxLayoutWidth(column);
    }

    // The content's size for the width becomes its fixed size.
    m_headerContentView->removeConstraints(m_sizeConstraints);
    double contentWidth = pad ? std::min(width, agreements_section_detail::kColumnWidth) : width;
    // The width is required and the height weak, so the text decides the height. The sizes fixed
    // by the previous call are already removed; otherwise they would dictate this result.
    auto size = m_headerContentView->systemLayoutSizeFitting(
        { contentWidth, 0 }, platform::priority::required, platform::priority::fittingSizeLevel);
    // Kept in the member so that the next call can take them off again.
    m_sizeConstraints = {
        LayoutConstraint::make(m_headerContentView, platform::LayoutAttribute::Width, platform::LayoutRelation::Equal, size.width),
        LayoutConstraint::make(m_headerContentView, platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, size.height),
    };
    m_headerContentView->addConstraints(m_sizeConstraints);

    // Leaving the old header view also drops the constraints that tied the content to it, so it
    // can be pinned in the new one.
    m_headerContentView->removeFromSuperview();
    m_headerView = platform::makeView<platform::View>(platform::Rect { 0, 0, width, size.height });
    m_headerView->addSubview(m_headerContentView);
    std::map<std::string, platform::ViewRef> views { { "content", m_headerContentView } };
    if (pad) {
        platform::LayoutConstraint::activate({
            LayoutConstraint::make(m_headerContentView, platform::LayoutAttribute::CenterX, platform::LayoutRelation::Equal,
                m_headerView, platform::LayoutAttribute::CenterX),
            LayoutConstraint::make(m_headerContentView, platform::LayoutAttribute::CenterY, platform::LayoutRelation::Equal,
                m_headerView, platform::LayoutAttribute::CenterY),
        });
    } else {
        // Left and top are enough here, since the constraints above fix width and height.
        platform::LayoutConstraint::activate(LayoutConstraint::withVisualFormat("H:|-0-[content]", 0, {}, views));
        platform::LayoutConstraint::activate(LayoutConstraint::withVisualFormat("V:|-0-[content]", 0, {}, views));
    }
    // Forces the layout now, because heightForHeaderView reads the content's frame and the table
    // may ask for it straight away.
    m_headerView->layoutIfNeeded();
}

double MPAgreementsTableViewSection::heightForHeaderView() const
{
    return m_headerContentView ? m_headerContentView->frame().size.height : 0;
}

// The index counts in cells(), where the top cell can be an entry too. An index past the end gives
// 0.
double MPAgreementsTableViewSection::heightForCellAtIndex(std::size_t index)
{
    if (index >= cells().size())
        return 0;
    const auto& cell = cells()[index];
    if (cell == m_topCell) {
        // Brings the title's frame up to date, as its width decides how the text wraps. Before it
        // has a width, the text is measured unbounded.
        m_topCell->layoutIfNeeded();
        auto& title = *m_topCell->titleLabel();
        double width = title.frame().size.width;
        double height = title.sizeThatFits({ width > 0 ? width : agreements_section_detail::kUnbounded,
                                               agreements_section_detail::kUnbounded })
                            .height;
        double accessory = m_topCell->disclosedStateView() ? m_topCell->disclosedStateView()->frame().size.height : 0;
        // The taller of the two wins: a title of 34 beside a disclosure view of 44 gives a row of
        // 44.
        return height > accessory ? height : accessory;
    }
    // These cells compute their height from their own current width. Others are fitted to the
    // smallest size their constraints allow.
    if (auto* aligning = dynamic_cast<MPSelfAligningTableViewCell*>(cell.get()))
        return aligning->calculateHeigthForWidth(cell->frame().size.width);
    return cell->contentView().systemLayoutSizeFitting({ 0, 0 }).height;
}

// Passes the section along so that the handler can tell which header was tapped. If the handler is
// gone, the tap has no effect.
void MPAgreementsTableViewSection::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    if (auto handler = m_URLHandler.lock())
        handler->agreementsTableViewSection(*this, url);
}
