/*
 * Shows either an activity view or a message label in one table row, never both, and works out the
 * height for the one that is visible. The base class owns the label, which is a special kind made
 * here that finds web addresses in each new text. A tapped link comes back through the label's
 * delegate and goes to a custom opener if one is set, otherwise to the application. The delegate
 * is attached once the cell joins a view, not in the constructor.
 */
#include "cloudprint/screens/MPWendraerSearchInfoCell.h"

#include <limits>

#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/LinkDetector.h"
#include "platform/graphics/Image.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/MPCellTheme.h"

PLATFORM_DEFINE_CLASS(MPWendraerSearchInfoCell);

namespace wendraer_search_info_cell_detail {

constexpr double kSpacing = 7;
constexpr double kVerticalPadding = 10;
constexpr double kPhoneMinHeight = 24, kPadMinHeight = 44;
constexpr double kPhoneFontSize = 14, kPadFontSize = 15;

// The link label whose every new text gets the links found in it (the
// design observes the label's "text").
class DetectingLinkLabel : public MPLinkLabel {
public:
    void setText(const std::string& text) override
    {
        // The base call comes first because it replaces the text and drops the old links. The
        // ranges added next count from the start of the new text.
        MPLinkLabel::setText(text);
        for (const auto& link : platform::detectLinks(text))
            addLinkForRange(link.location, link.length, link.url);
    }
};

} // namespace wendraer_search_info_cell_detail

MPWendraerSearchInfoCell::MPWendraerSearchInfoCell(platform::TableViewCellStyle style, std::string reuseIdentifier)
    : MPSelfAligningInfoCell(style, std::move(reuseIdentifier), platform::makeView<wendraer_search_info_cell_detail::DetectingLinkLabel>())
{
    namespace detail = wendraer_search_info_cell_detail;
    setSelectionStyle(platform::TableViewCellSelectionStyle::None);
    m_activityView = MPActivityView::create({}, MPActivityIndicatorView::Large);
    if (auto checkmark = platform::Image::named("wendraCheckmark.png"))
        m_activityView->completedCheckmark().setImage(checkmark);
    auto& text = m_activityView->textLabel();
    text.setFont(MPCellTheme::regularCustomFontWithSize(MPCellTheme::isPad() ? detail::kPadFontSize : detail::kPhoneFontSize));
    text.setTextColor(platform::Color::white(77 / 255.0));
    text.setNumberOfLines(0);
    text.setText(platform::localized("cSearchingPrinterEmailEllipsis"));
    // Automatic placement is switched off on both levels because the constraints below position
    // the view; constraints made from its frame would conflict with them.
    m_activityView->setShouldAutolayoutActivityIndicator(false);
    m_activityView->setTranslatesAutoresizingMaskIntoConstraints(false);
    contentView().addSubview(m_activityView);
    const std::map<std::string, double> metrics { { "spacing", detail::kSpacing } };
    const std::map<std::string, platform::ViewRef> views { { "view", m_activityView } };
    // Across, the right gap is only a minimum, so the view may be narrower than the row; down,
    // both gaps are fixed at 7.
    for (const char* format : { "|-spacing-[view]-(>=spacing)-|", "V:|-spacing-[view]-spacing-|" })
        contentView().addConstraints(platform::LayoutConstraint::withVisualFormat(format, 0, metrics, views));

    auto label = linkLabel();
    label->setNumberOfLines(0);
    label->setLineBreakMode(platform::LineBreakMode::WordWrap);
    label->setUserInteractionEnabled(true);
    label->setUnderlinesLinks(false);
    label->setFont(text.font());
    label->setTextColor(text.textColor());
    label->setTextAlignment(text.textAlignment());
    label->setBackgroundColor(platform::Color::clear());
    // Runs last, once both views exist, to hide the activity view and leave the row idle with its
    // label showing.
    stopActivity();
}

MPWendraerSearchInfoCell::~MPWendraerSearchInfoCell()
{
    // The label is shared and may outlive the cell, so it must not keep a delegate that is going
    // away.
    if (auto label = linkLabel())
        label->setDelegate({});
}

std::shared_ptr<MPLinkLabel> MPWendraerSearchInfoCell::linkLabel() const
{
    // The static cast holds because the constructor gave the base class a DetectingLinkLabel. The
    // const_cast is there only because infoTextLabel() is not const.
    return std::static_pointer_cast<MPLinkLabel>(const_cast<MPWendraerSearchInfoCell*>(this)->infoTextLabel());
}

double MPWendraerSearchInfoCell::minHeight() const
{
    namespace detail = wendraer_search_info_cell_detail;
    return MPCellTheme::isPad() ? detail::kPadMinHeight : detail::kPhoneMinHeight;
}

void MPWendraerSearchInfoCell::startActivity()
{
    if (m_activityView->isHidden()) {
        m_activityView->setHidden(false);
        infoTextLabel()->setHidden(true);
    }
    // Called even when the view is already showing, so a repeated start reaches the indicator
    // without swapping the views again.
    m_activityView->startActivity();
}

void MPWendraerSearchInfoCell::stopActivity()
{
    if (m_activityView->isHidden())
        return;
    m_activityView->setHidden(true);
    infoTextLabel()->setHidden(false);
    m_activityView->stopActivity();
}

void MPWendraerSearchInfoCell::showCompletedCheckmark()
{
    m_activityView->showCompletedCheckmark();
}

void MPWendraerSearchInfoCell::showInfoMessage(const std::string& message)
{
    // Both labels get the text, so a later startActivity() shows this message and not the
    // searching text set at construction.
    MPSelfAligningInfoCell::showInfoMessage(message);
    m_activityView->textLabel().setText(message);
}

double MPWendraerSearchInfoCell::calculateHeigthForWidth(double width)
{
    namespace detail = wendraer_search_info_cell_detail;
    const double contentWidth = contentView().bounds().size.width;
    // The table may pass a width greater than the content view's, and measuring with it would make
    // the row too low. A content width of zero, before any layout, is ignored.
    if (width > contentWidth && contentWidth > 0)
        width = contentWidth;
    constexpr double kUnbounded = std::numeric_limits<double>::max();
    double content = minHeight();
    if (!m_activityView->isHidden())
        content = m_activityView->sizeThatFits({ width, kUnbounded }).height;
    else if (!infoTextLabel()->text().empty())
        content = infoTextLabel()->sizeThatFits({ width - 2 * detail::kSpacing, kUnbounded }).height;
    // The padding is added before the comparison. An empty idle phone row is 24 + 20 = 44; text 20
    // points high gives 40 on a phone, but 44 on a tablet, where the minimum takes over.
    return std::max(minHeight(), content + 2 * detail::kVerticalPadding);
}

void MPWendraerSearchInfoCell::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    // A custom opener replaces the application completely. Without either one the tap does
    // nothing.
    if (m_opener) {
        m_opener(url);
        return;
    }
    if (auto application = platform::Application::sharedApplication())
        static_cast<void>(application->openURL(url.absoluteString()));
}

void MPWendraerSearchInfoCell::didMoveToSuperview()
{
    MPSelfAligningInfoCell::didMoveToSuperview();
    // The delegate needs a shared pointer to this cell, which a constructor cannot hand out yet.
    // The check keeps a delegate that is already set when the cell moves again.
    if (auto label = linkLabel(); label && !label->delegate())
        label->setDelegate(std::static_pointer_cast<MPWendraerSearchInfoCell>(self()));
}
