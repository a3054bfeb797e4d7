/*
 * Puts one library photo on a screen with an import button below it and reports the user's answer
 * to a weakly held delegate. The constructor fetches both sizes of the photo: the full-screen one
 * is displayed, the full-resolution one is measured and handed over. loadView builds the views
 * that the later callbacks use without testing for null, so it must run first. The screen does not
 * leave the stack by itself; that is the delegate's part.
 */
#include "capture/screens/MPiPhoneImportViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Screen.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPiPhoneImportViewController);

namespace import_screen_detail {
constexpr double kButtonHeight = 44;
constexpr double kButtonMargin = 15;
constexpr double kDimmedTitleAlpha = 0.75;
} // namespace import_screen_detail

std::shared_ptr<MPiPhoneImportViewController> MPiPhoneImportViewController::initWithAsset(const MPAssetRef& asset)
{
    // The constructor tests only for null and would accept an asset that is no longer valid, so
    // callers that need that check come through here.
    if (!asset || !asset->isValid())
        return nullptr;
    return std::make_shared<MPiPhoneImportViewController>(asset);
}

MPiPhoneImportViewController::MPiPhoneImportViewController(MPAssetRef asset)
    : m_importAsset(std::move(asset))
{
    if (m_importAsset) {
        m_fullScreenAssetImage = m_importAsset->fullScreenImage();
        m_fullResolutionAssetImage = m_importAsset->fullResolutionImage();
    }
}

MPiPhoneImportViewController::~MPiPhoneImportViewController()
{
    // The alert was given this controller as its delegate and may outlive it if something else
    // holds it, so the link is cut here.
    if (m_alertView)
        m_alertView->setDelegate({});
}

bool MPiPhoneImportViewController::isEnoughResolution(const platform::ImageRef& image)
{
    // A missing image counts as 0 by 0 and so fails. 1936 by 2592 passes the first test and 2592
    // by 1936 the second; 3000 by 1900 fails both, since its short side is under 1936.
    const auto size = image ? image->size() : platform::Size {};
    return (size.width >= kMinimumShortSide && size.height >= kMinimumLongSide)
        || (size.width >= kMinimumLongSide && size.height >= kMinimumShortSide);
}

unsigned MPiPhoneImportViewController::supportedInterfaceOrientations() const { return platform::OrientationMaskPortrait; }

const std::shared_ptr<platform::AlertView>& MPiPhoneImportViewController::alertView()
{
    if (!m_alertView)
        m_alertView = std::make_shared<platform::AlertView>(platform::localized("cThisImageHasNotEnough_Message"), "",
            std::static_pointer_cast<MPiPhoneImportViewController>(selfRef()), platform::localized("cOk"));
    return m_alertView;
}

void MPiPhoneImportViewController::loadView()
{
    auto root = platform::makeView<platform::View>(platform::Screen::main().bounds());
    root->setBackgroundColor(platform::Color::whiteColor());
    contentView = platform::makeView<MPCapturingImportContentView>();
    root->addSubview(contentView);
    importFromCaptureButton = platform::Button::withType(platform::ButtonType::Custom);
    // Readable before the theme's builder styles it.
    importFromCaptureButton->setTitleColor(platform::Color::fromRGB255(31, 111, 209), platform::ControlStateNormal);
    // The controller holds the button and the button holds the action, so a strong capture would
    // be a cycle that keeps both alive.
    std::weak_ptr<MPiPhoneImportViewController> weak = std::static_pointer_cast<MPiPhoneImportViewController>(selfRef());
    importFromCaptureButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->onImportFromCapture();
        },
        platform::ControlEventTouchUpInside);
    root->addSubview(importFromCaptureButton);
    setView(root);
}

void MPiPhoneImportViewController::viewDidLayoutSubviews()
{
    using namespace import_screen_detail;
    const auto bounds = view()->bounds();
    // Worked from the bottom up: with bounds of 320 by 568 the button starts at 568 - 15 - 44 =
    // 509, and with a top guide of 64 the content view gets 509 - 15 - 64 = 430 points.
    const double buttonTop = bounds.height() - kButtonMargin - kButtonHeight;
    importFromCaptureButton->setFrame({ kButtonMargin, buttonTop, bounds.width() - 2 * kButtonMargin, kButtonHeight });
    const double top = topLayoutGuideLength();
    contentView->setFrame({ 0, top, bounds.width(), buttonTop - kButtonMargin - top });
}

void MPiPhoneImportViewController::viewDidLoad()
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupButton(*importFromCaptureButton);
    setTitle(platform::localized("cImport"));
    importFromCaptureButton->setTitle(platform::localized("cImportForCapture"), platform::ControlStateNormal);
    std::weak_ptr<MPiPhoneImportViewController> weak = std::static_pointer_cast<MPiPhoneImportViewController>(selfRef());
    // The themed back button, whose press rejects the photo: the delegate
    // pops the screen.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        navigationItem().setLeftBarButtonItem(builder->backNavigationBarButtonItemWithTarget([weak] {
            if (auto self = weak.lock())
                self->back();
        }));
}

void MPiPhoneImportViewController::viewWillAppear(bool)
{
    // Once a picture is there, coming back to the screen keeps it.
    if (!contentView->image())
        contentView->setImage(m_fullScreenAssetImage);
}

void MPiPhoneImportViewController::viewDidAppear(bool)
{
    // Runs at every appearance, so a photo that is too small raises the alert each time the screen
    // is shown.
    if (isEnoughResolutionOfImage())
        return;
    importFromCaptureButton->setEnabled(false);
    importFromCaptureButton->titleLabel().setAlpha(import_screen_detail::kDimmedTitleAlpha);
    alertView()->show();
}

void MPiPhoneImportViewController::viewWillDisappear(bool animated)
{
    // Tests the member and not alertView(), which would build an alert just to find it hidden.
    if (m_alertView && m_alertView->isVisible())
        m_alertView->dismissWithClickedButtonIndex(0, animated);
}

void MPiPhoneImportViewController::onImportFromCapture()
{
    if (auto delegate = m_delegate.lock())
        delegate->importViewControllerDidImportImage(*this, m_fullResolutionAssetImage);
}

void MPiPhoneImportViewController::back()
{
    if (auto delegate = m_delegate.lock())
        delegate->importViewControllerDidRejectAsset(*this, m_importAsset);
}
