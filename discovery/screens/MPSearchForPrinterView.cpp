/*
 * Adds a detail message and a set-up link under the inherited spinner, title and message. The text
 * and link setters store their values and feed one processing step, which styles the detail label,
 * fills it and decides what is hidden. That step asks for a new layout, in which the progress view
 * first places its own parts; this view then measures them, moves them down to centre them, and
 * hangs its two labels below. The set-up link is created lazily, normally by the first layout that
 * has a detail text. Taps on either label come back to the view as their delegate.
 */
#include "discovery/screens/MPSearchForPrinterView.h"

#include <algorithm>
#include <cmath>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/foundation/Application.h"

PLATFORM_DEFINE_CLASS(MPSearchForPrinterView);

std::shared_ptr<MPSearchForPrinterView> MPSearchForPrinterView::createWithActivityIndicatorViewStyle(unsigned style)
{
    auto view = platform::makeView<MPSearchForPrinterView>();
    view->setupLabels();
    view->setActivitySizeStyle(style);
    view->m_detailMessageLabel = platform::makeView<MPLinkLabel>();
    view->addSubview(view->m_detailMessageLabel);
    return view;
}

void MPSearchForPrinterView::setDetailMessageText(std::optional<std::string> text)
{
    // Two absent texts also count as equal, so clearing a text that was never set leaves the label
    // untouched.
    if (text == m_detailMessageText)
        return;
    m_detailMessageText = std::move(text);
    processDetailMessageText();
}

void MPSearchForPrinterView::setDetailMessageLink(std::optional<std::string> link)
{
    if (link == m_detailMessageLink)
        return;
    m_detailMessageLink = std::move(link);
    // Without a text the link just waits; setting the text later picks it up, so the two setters
    // may be called in either order.
    if (m_detailMessageText)
        processDetailMessageText();
}

void MPSearchForPrinterView::processDetailMessageText()
{
    auto& label = *m_detailMessageLabel;
    // shared_from_this() needs a view already owned by a shared pointer, so this step cannot run
    // from a constructor.
    label.setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
    label.setTextAlignment(messageLabel().textAlignment());
    label.setTextColor(messageLabel().textColor());
    label.setFont(messageLabel().font());
    label.setNumberOfLines(0);
    label.setLineBreakMode(platform::LineBreakMode::WordWrap);
    label.setUserInteractionEnabled(m_detailMessageLink.has_value());
    // An empty text takes the plain branch even when a link is set. An absent text takes neither
    // branch: the label keeps its old words and is merely hidden below.
    if (m_detailMessageText && !m_detailMessageText->empty() && m_detailMessageLink) {
        std::vector<platform::URL> urls;
        // An address that does not parse leaves the list empty, but the tagged text is still
        // handed over.
        if (auto url = platform::URL::parse(*m_detailMessageLink))
            urls.push_back(*url);
        label.setupLinkLabelWithTaggedString(*m_detailMessageText, urls);
    } else if (m_detailMessageText) {
        label.setText(*m_detailMessageText); // plain text without a link
    }
    // Without a detail message (Wi-Fi off) neither it nor the set-up link shows.
    label.setHidden(!m_detailMessageText);
    // Checks the member rather than calling the accessor, which would create the label just to
    // hide it.
    if (m_setUpNewDeviceLinkLabel)
        m_setUpNewDeviceLinkLabel->setHidden(!m_detailMessageText);
    setNeedsLayout();
}

const std::shared_ptr<MPLinkLabel>& MPSearchForPrinterView::setUpNewDeviceLinkLabel()
{
    if (!m_setUpNewDeviceLinkLabel) {
        auto url = platform::URL::parse(kMPSetupNewDeviceURL);
        m_setUpNewDeviceLinkLabel = MPLinkLabel::linkWithText(selection_screens::localized("cSetupAndAddNewPrinter"), *url);
        m_setUpNewDeviceLinkLabel->setTextAlignment(messageLabel().textAlignment());
        m_setUpNewDeviceLinkLabel->setTextColor(messageLabel().textColor());
        // Takes the detail label's font, which processing has copied from the message label by the
        // time a layout with a detail text gets here.
        m_setUpNewDeviceLinkLabel->setFont(m_detailMessageLabel->font());
        m_setUpNewDeviceLinkLabel->setNumberOfLines(0);
        m_setUpNewDeviceLinkLabel->setLineBreakMode(platform::LineBreakMode::WordWrap);
        m_setUpNewDeviceLinkLabel->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
        addSubview(m_setUpNewDeviceLinkLabel);
    }
    return m_setUpNewDeviceLinkLabel;
}

void MPSearchForPrinterView::layoutSubviews()
{
    // Must come first: everything below reads the frames that the progress view gives its title,
    // message and spinner.
    MPProgressView::layoutSubviews();
    if (!m_detailMessageText)
        return;
    const auto b = bounds();
    const auto& in = contentInsets();
    const platform::Rect content { b.x() + in.left, b.y() + in.top, b.size.width - in.left - in.right,
        b.size.height - in.top - in.bottom };

    auto& detail = *m_detailMessageLabel;
    // The label gets the full content area first so that it is measured against that width; it is
    // then shrunk to its text and centred across.
    detail.setFrame(content);
    detail.sizeToFit();
    auto detailFrame = detail.frame();
    detailFrame.origin.x = in.left + (content.size.width - detailFrame.size.width) / 2;
    detail.setFrame(detailFrame);

    // The extent of the block the progress view laid out.
    const bool hasTitle = !titleLabel().text().empty();
    const bool hasMessage = !messageLabel().text().empty();
    auto spinner = activityIndicator();
    // A spinner that is not animating takes no part in the block's extent and is not moved.
    const bool spinning = spinner && spinner->isAnimating();
    double top = 0;
    double bottom = 0;
    if (hasTitle) {
        top = titleLabel().frame().y();
        bottom = titleLabel().frame().maxY();
    }
    auto widen = [&](const platform::Rect& frame) {
        top = std::min(top, frame.y());
        bottom = std::max(bottom, frame.maxY());
    };
    if (hasMessage)
        widen(messageLabel().frame());
    if (spinning)
        widen(spinner->frame());

    // Centres the block, the gap and the detail message together.
    double shift = 0;
    // The set-up link is not counted in the height. With a top inset of 20, content 400 high, a
    // block from 20 to 120 and a detail message 30 high, the rounded half is (20 + 400 - 160) / 2
    // = 130 and the shift is 20 + 130 - 20 = 130, so the block starts at 150. Other alignments
    // keep the shift at 0.
    if (contentAlignment() == 0)
        shift = in.top + std::round((top + content.size.height - (bottom + kMPSearchForPrinterViewGap + detailFrame.size.height)) / 2) - top;
    auto moveDown = [shift](platform::View& view) {
        auto frame = view.frame();
        frame.origin.y += shift;
        view.setFrame(frame);
    };
    if (hasTitle)
        moveDown(titleLabel());
    if (hasMessage)
        moveDown(messageLabel());
    if (spinning)
        moveDown(*spinner);

    // Read after the move, so the detail message follows the message label to its new place.
    detailFrame.origin.y = messageLabel().frame().maxY() + kMPSearchForPrinterViewGap;
    detail.setFrame(detailFrame);

    auto& link = *setUpNewDeviceLinkLabel();
    link.setPreferredMaxLayoutWidth(frame().size.width);
    link.sizeToFit();
    link.setCenter(center());
    auto linkFrame = link.frame();
    // Replaces just the vertical position; the horizontal one comes from the centring above.
    linkFrame.origin.y = detailFrame.maxY() + kMPSearchForPrinterViewGap;
    link.setFrame(linkFrame);
}

void MPSearchForPrinterView::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    (void)platform::Application::sharedApplication()->openURL(url.absoluteString());
}
