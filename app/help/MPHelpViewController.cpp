/*
 * Builds the phone's help stack and turns a choice in the help table into a pushed page. The table
 * reports the choice to the centre, which sizes its one document screen, asks the help manager for
 * the page's address and starts the load; the push waits for the load's block. The opening is
 * recorded whether or not the page could be loaded.
 */
#include "app/help/MPHelpViewController.h"

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Device.h"
#include "platform/ui/Screen.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_CLASS(MPHelpViewController);

// A page without a GANScreenName is recorded under the help prefix alone.
void MPHelpRecordPageOpened(const MPHelpSubsection& subsection)
{
    auto& environment = MPGANEnvironment::environment();
    environment.trackEvent(std::string(MPGANVocabularyText(MPGANText::HelpPageOpened)), subsection.name(), std::nullopt, 0);
    environment.trackScreenView(std::string(MPGANVocabularyText(MPGANText::ScreenAppSettingsHelp)) + subsection.GANScreenName().value_or(""));
}

std::shared_ptr<MPHelpViewController> MPHelpViewController::create()
{
    auto centre = std::shared_ptr<MPHelpViewController>(new MPHelpViewController());
    auto table = std::make_shared<MPHelpContentViewController>();
    // The centre must already be owned by a shared pointer to be passed as the delegate, so the
    // wiring is done here and not in the constructor.
    table->setDelegate(centre);
    centre->setViewControllers({ table });
    return centre;
}

const std::shared_ptr<MPHelpDocumentViewController>& MPHelpViewController::helpDocumentViewController()
{
    // Made on first use and then kept, so every page chosen from the table is shown by the same
    // screen.
    if (!m_document)
        m_document = std::make_shared<MPHelpDocumentViewController>();
    return m_document;
}

void MPHelpViewController::viewDidLoad()
{
    MPNavigationController::viewDidLoad();
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            builder->setupNavigationBar(navigationBar());
}

void MPHelpViewController::viewWillAppear(bool animated)
{
    MPNavigationController::viewWillAppear(animated);
    setNavigationBarHidden(false, false);
}

unsigned MPHelpViewController::supportedInterfaceOrientations() const
{
    bool pad = platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
    return pad ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPHelpViewController::helpContentViewController(MPHelpContentViewController&, const std::shared_ptr<MPHelpSubsection>& subsection)
{
    // The page gets the height left under the bars. With a view 568 high, a navigation bar of 44
    // and a status bar of 20, that is 504 on a phone.
    auto frame = view()->frame();
    frame.size.height -= navigationBar().frame().size.height;
    if (platform::Device::currentDevice()->userInterfaceIdiom() != platform::UserInterfaceIdiom::Pad)
        frame.size.height -= platform::Screen::main().statusBarHeight();
    const auto& document = helpDocumentViewController();
    document->view()->setFrame(frame);
    std::optional<platform::URL> url;
    if (auto manager = MPHelpManager::defaultHelpManager())
        url = manager->helpURLForSubsection(subsection);
    // The centre owns the document screen that is given this block, so a strong pointer in it
    // could keep both alive.
    std::weak_ptr<MPHelpViewController> weak = std::static_pointer_cast<MPHelpViewController>(selfRef());
    document->loadWebViewByURL(url, [weak] {
        if (auto self = weak.lock())
            self->pushViewController(self->helpDocumentViewController(), true);
    });
    MPHelpRecordPageOpened(*subsection);
}
