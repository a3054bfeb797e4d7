#include "supplies/MPNotificationDetailFlowController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowAlertController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowModalController);

namespace notification_detail_flow_detail {

// The alert's own action titles (localisation keys), in its order.
std::vector<std::string> actionTitles(const IMPDeviceAlertInfo& alert)
{
    std::vector<std::string> titles;
    const platform::Value& actions = alert.actions();
    if (!actions.isArray())
        return titles;
    for (std::size_t i = 0; i < actions.count(); ++i) {
        if (auto title = actions.at(i)["title"].asString(); title && !title->empty())
            titles.push_back(platform::localized(*title));
    }
    return titles;
}

// The details screen of the modal style: title, details and a close button.
class DetailsViewController final : public platform::ViewController {
public:
    DetailsViewController(std::string title, std::string details) : m_title(std::move(title)), m_details(std::move(details)) { }
    std::function<void()> onClose;

    void viewDidLoad() override
    {
        auto root = view();
        root->setBackgroundColor(platform::Color::white(1));
        auto title = platform::makeView<platform::Label>();
        title->setText(m_title);
        title->setNumberOfLines(0);
        auto details = platform::makeView<platform::Label>();
        details->setText(m_details);
        details->setNumberOfLines(0);
        auto close = platform::Button::withType(platform::ButtonType::System);
        close->setTitle(platform::localized("cClose"), platform::ControlStateNormal);
        close->addAction([this](platform::Control&) {
            if (onClose)
                onClose();
        },
            platform::ControlEventTouchUpInside);
        for (const platform::ViewRef& part : { platform::ViewRef(title), platform::ViewRef(details), platform::ViewRef(close) }) {
            part->setTranslatesAutoresizingMaskIntoConstraints(false);
            root->addSubview(part);
        }
        platform::LayoutConstraint::activate(platform::LayoutConstraint::withVisualFormat("V:|-20-[title]-12-[details]-20-[close]", 0, {},
            { { "title", title }, { "details", details }, { "close", close } }));
        for (const platform::ViewRef& part : { platform::ViewRef(title), platform::ViewRef(details) })
            UIView_MPExtension::addHorizontalContraintsInSuperviewWithLeftOffset(*part, 20, 20);
        UIView_MPExtension::centerHorizontallyInSuperview(*close);
    }

private:
    std::string m_title;
    std::string m_details;
};

} // namespace notification_detail_flow_detail

std::shared_ptr<MPNotificationDetailFlowController> MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(
    const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, int mode)
{
    if (!alertInfo)
        return nullptr;
    if (mode != 0)
        return std::make_shared<MPNotificationDetailFlowAlertController>(alertInfo);
    return std::make_shared<MPNotificationDetailFlowModalController>(alertInfo);
}

// ---- Alert style

MPNotificationDetailFlowAlertController::~MPNotificationDetailFlowAlertController()
{
    if (m_alertView)
        m_alertView->setDelegate({});
}

void MPNotificationDetailFlowAlertController::showAnimated(bool, Completion)
{
    if (isVisible())
        return;
    const auto& alert = *alertInfo();
    auto self = std::static_pointer_cast<MPNotificationDetailFlowAlertController>(shared_from_this());
    m_alertView = std::make_shared<platform::AlertView>(alert.humanReadableName(), alert.humanReadableDetails().value_or(""),
        std::weak_ptr<platform::AlertViewDelegate>(std::static_pointer_cast<platform::AlertViewDelegate>(self)),
        platform::localized("cDismiss"), notification_detail_flow_detail::actionTitles(alert));
    m_alertView->show();
}

void MPNotificationDetailFlowAlertController::dismissAnimated(bool animated, Completion completion)
{
    m_dismissCompletionBlock = std::move(completion);
    if (isVisible()) {
        m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), animated);
        return;
    }
    notifyCompletion();
}

void MPNotificationDetailFlowAlertController::didDismissWithButtonIndex(platform::AlertView&, int)
{
    notifyCompletion();
}

void MPNotificationDetailFlowAlertController::notifyCompletion()
{
    auto block = std::move(m_dismissCompletionBlock);
    m_dismissCompletionBlock = nullptr;
    if (block)
        block();
}

// ---- Modal style

MPNotificationDetailFlowModalController::MPNotificationDetailFlowModalController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo)
    : MPNotificationDetailFlowController(std::move(alertInfo))
{
    const auto& alert = *this->alertInfo();
    auto details = std::make_shared<notification_detail_flow_detail::DetailsViewController>(alert.humanReadableName(),
        alert.humanReadableDetails().value_or(""));
    m_detailsController = details;
}

void MPNotificationDetailFlowModalController::showAnimated(bool animated, Completion completion)
{
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!toolbar || m_visibility)
        return;
    m_visibility = true;
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    static_cast<notification_detail_flow_detail::DetailsViewController&>(*m_detailsController).onClose = [weak] {
        if (auto self = weak.lock())
            self->dismissAnimated(true, nullptr);
    };
    toolbar->showModalController(m_detailsController, animated, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

void MPNotificationDetailFlowModalController::dismissAnimated(bool animated, Completion completion)
{
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!m_visibility || !toolbar) {
        m_visibility = false;
        if (completion)
            completion();
        return;
    }
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    toolbar->hideModalViewControllerAnimated(animated, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock())
            self->m_visibility = false;
        if (completion)
            completion();
    });
}
