/*
 * Shows the printer list and its follow-up screens one at a time as modals of the main toolbar
 * controller, and the application settings in a dropdown under their button. As the list is itself
 * a modal, the connection callbacks go through hideModalThen, which takes it down first and
 * continues from the completion. The main controllers are looked up at each use, and a step is
 * skipped when its controller is absent. Close buttons hold the screen weakly.
 */
#include "app/home/MPiPhoneHomeScreenViewController.h"

#include "platform/foundation/Bundle.h"
#include "ui/MPBarItemButton.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPhoneHomeScreenViewController);

void MPiPhoneHomeScreenViewController::showAvailablePrintersList(platform::Object*)
{
    auto list = makePrinterList();
    auto main = UIViewController_UIAdditions::mainToolbarController();
    // Either one missing ends the attempt before any navigation controller is built.
    if (!list || !main)
        return;
    auto navigation = std::make_shared<MPNavigationController>(list);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
        builder->setupNavigationBar(navigation->navigationBar());
    // The button belongs to the list's navigation item, so a strong reference would tie the home
    // screen's lifetime to that of the list.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    auto close = MPBarItemButton::create(1, platform::Bundle::mainBundle()->localizedString("cClose", ""), [weakSelf] {
        if (auto self = std::static_pointer_cast<MPiPhoneHomeScreenViewController>(weakSelf.lock()))
            self->closeView(nullptr);
    });
    list->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(close));
    main->showModalController(navigation, true, nullptr);
}

void MPiPhoneHomeScreenViewController::closeView(platform::Object*)
{
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->hideModalViewControllerAnimated(true, nullptr);
}

void MPiPhoneHomeScreenViewController::presentAppSettingsController(platform::Object*)
{
    const auto& settings = appSettingsController();
    if (!settings)
        return;
    // Each opening makes a new dropdown around the same settings controller and replaces the one
    // held before.
    m_appSettingsDropdown = MPDropdownController::create(settings);
    m_appSettingsDropdown->presentFromRect(m_appSettingsButton->bounds(), m_appSettingsButton, true);
}

void MPiPhoneHomeScreenViewController::dismissAppSettingsControllerAnimated(bool animated)
{
    if (m_appSettingsDropdown)
        m_appSettingsDropdown->dismissAnimated(animated);
}

void MPiPhoneHomeScreenViewController::settingsListDidChange()
{
    // Resizes the dropdown to the settings screen's preferred size; before the settings were first
    // opened there is none and nothing happens.
    if (m_appSettingsDropdown && appSettingsController())
        m_appSettingsDropdown->setContentSize(appSettingsController()->preferredContentSize(), true);
}

void MPiPhoneHomeScreenViewController::closeExt(platform::Object*)
{
    if (auto main = UIViewController_UIAdditions::mainToolbarController())
        main->hideModalViewControllerAnimated(true, nullptr);
}

// Takes down the current modal without animation and runs `then` from the completion, so the next
// modal is not presented on top of the old one. Without a main toolbar controller `then` is
// dropped and never runs.
void MPiPhoneHomeScreenViewController::hideModalThen(std::function<void()> then)
{
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return;
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    main->hideModalViewControllerAnimated(false, [weakSelf, then = std::move(then)] {
        // The lock is released as soon as the condition has been tested, so it does not keep the
        // screen alive during `then`. A continuation that uses the screen has to lock its own weak
        // reference, as the connect-device one does.
        if (weakSelf.lock())
            then();
    });
}

void MPiPhoneHomeScreenViewController::printerConnectionControllerWantsToShowConnection()
{
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    hideModalThen([weakSelf] {
        const auto& maker = MPHomeScreenSeams::phoneConnectionsViewControllerMaker();
        auto connections = maker ? maker() : nullptr;
        auto main = UIViewController_UIAdditions::mainToolbarController();
        // The list is already hidden here, so if no connections screen can be made the user is
        // back on the home screen.
        if (!connections || !main)
            return;
        // Copies the weak reference once more, since the button's callback runs long after this
        // continuation has ended.
        auto closeButton = MPBarItemButton::create(1, platform::Bundle::mainBundle()->localizedString("cClose", ""), [weakSelf] {
            if (auto self = std::static_pointer_cast<MPiPhoneHomeScreenViewController>(weakSelf.lock()))
                self->closeExt(nullptr);
        });
        connections->navigationItem().setRightBarButtonItem(std::make_shared<platform::BarButtonItem>(closeButton));
        auto navigation = std::make_shared<MPNavigationController>(connections);
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
            builder->setupNavigationBar(navigation->navigationBar());
        main->showModalController(navigation, true, nullptr);
    });
}

void MPiPhoneHomeScreenViewController::printerConnectionControllerRequestsToConnectDevice()
{
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    hideModalThen([weakSelf] {
        auto self = std::static_pointer_cast<MPiPhoneHomeScreenViewController>(weakSelf.lock());
        // The screen is made only after the list is gone, and only if the home screen still exists
        // to make it. It is shown directly, without a navigation controller or close button added
        // here.
        auto connect = self ? self->makeConnectDeviceViewController() : nullptr;
        auto main = UIViewController_UIAdditions::mainToolbarController();
        if (connect && main)
            main->showModalController(connect, true, nullptr);
    });
}

void MPiPhoneHomeScreenViewController::printerConnectionControllerWantsNewPrinterSetup()
{
    // Captures nothing, because set-up needs only the main controller. The list is hidden before
    // set-up starts, whereas the tablet form leaves it open at this point.
    hideModalThen([] {
        if (auto main = UIViewController_UIAdditions::mainController())
            main->startDeviceSetup();
    });
}
