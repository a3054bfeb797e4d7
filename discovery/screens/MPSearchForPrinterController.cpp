#include "discovery/screens/MPSearchForPrinterController.h"

#include "platform/foundation/Application.h"

PLATFORM_DEFINE_CLASS(MPSearchForPrinterController);

void MPSearchForPrinterController::loadView()
{
    MPProgressViewController::loadView();
    m_detailMessageLabel = platform::makeView<MPLinkLabel>();
    m_detailMessageLabel->setNumberOfLines(0);
    m_detailMessageLabel->setTextAlignment(platform::TextAlignment::Center);
    m_detailMessageLabel->setHidden(true);
    m_detailMessageLabel->setUserInteractionEnabled(true);
    view()->addSubview(m_detailMessageLabel);
}

void MPSearchForPrinterController::viewDidLayoutSubviews()
{
    MPProgressViewController::viewDidLayoutSubviews();
    layoutDetailMessage();
}

void MPSearchForPrinterController::layoutDetailMessage()
{
    if (!m_detailMessageLabel)
        return;
    auto progress = progressView();
    const platform::Rect message = progress->messageLabel().frame();
    const double width = progress->bounds().size.width - 40;
    platform::Size size = m_detailMessageLabel->sizeThatFits({ width, 10000 });
    m_detailMessageLabel->setFrame({ { 20, message.origin.y + message.size.height + 10 }, { width, size.height } });
}

void MPSearchForPrinterController::setDetailMessage(std::optional<std::string> text)
{
    if (text == m_detailMessage)
        return;
    m_detailMessage = std::move(text);
    processDetailMessageText();
}

void MPSearchForPrinterController::setDetailMessageLink(std::optional<std::string> link)
{
    if (link == m_detailMessageLink)
        return;
    m_detailMessageLink = std::move(link);
    if (m_detailMessage)
        processDetailMessageText();
}

void MPSearchForPrinterController::processDetailMessageText()
{
    view();
    if (!m_detailMessage) {
        m_detailMessageLabel->setHidden(true);
        return;
    }
    m_detailMessageLabel->setText(*m_detailMessage);
    m_detailMessageLabel->setFont(progressView()->messageLabel().font());
    m_detailMessageLabel->setTextColor(progressView()->messageLabel().textColor());
    m_detailMessageLabel->setDelegate(std::dynamic_pointer_cast<IMPLinkLabelDelegate>(shared_from_this()));
    if (m_detailMessageLink && !m_detailMessageLink->empty())
        m_detailMessageLabel->addLinkForRange(0, m_detailMessage->size(), platform::URL::parse(*m_detailMessageLink));
    m_detailMessageLabel->setHidden(false);
    layoutDetailMessage();
}

void MPSearchForPrinterController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    (void)platform::Application::sharedApplication()->openURL(url.absoluteString());
}
