/*
 * Builds the page from code and switches it between two states, waiting and ready. While no block
 * is kept, a spinner turns where the button will be; finishPrepareWithCompletion stores a block
 * and swaps the spinner for the button, and a tap then runs that block through continueAction. The
 * stored block thus serves as the state: viewWillAppear and continueAction both test it. The
 * outlets exist only after loadView has run, so code that touches them must make sure the view is
 * loaded first.
 */
#include "setup/onboarding/MPULMPrepareToConnectViewController.h"

#include <algorithm>

#include "discovery/screens/MPSelectionScreensSupport.h"
#include "platform/ui/NavigationItem.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/MPActivityIndicatorView.h"

PLATFORM_DEFINE_CLASS(MPULMPrepareToConnectViewController);

namespace prepare_page_detail {
constexpr double kMargin = 20;
constexpr double kGap = 14;
constexpr double kButtonHeight = 44;
constexpr double kIndicatorSide = 37;
} // namespace prepare_page_detail

void MPULMPrepareToConnectViewController::loadView()
{
    selection_screens::loadLayoutView(*this);
    // Zero lines means no limit, so the texts can wrap freely and viewDidLayoutSubviews can
    // measure their full height.
    auto label = [](double size, bool bold) {
        auto made = platform::makeView<platform::Label>();
        made->setNumberOfLines(0);
        made->setTextAlignment(platform::TextAlignment::Center);
        made->setFont(bold ? wsow_screens::boldFont(size) : wsow_screens::regularFont(size));
        made->setTextColor(bold ? platform::Color::darkGray() : platform::Color::gray());
        return made;
    };
    const bool pad = wsow_screens::isPadIdiom();
    titleLabel = label(pad ? 30 : 24, true);
    descriptionLabel = label(pad ? 19 : 16, false);
    firstItemLabel = label(pad ? 19 : 16, false);
    secondItemLabel = label(pad ? 19 : 16, false);
    continueButton = platform::Button::withType(platform::ButtonType::Custom);
    // Shown only once the session is ready.
    continueButton->setHidden(true);
    // The button belongs to this controller, so a strong pointer in its action would keep both
    // alive for good.
    std::weak_ptr<MPULMPrepareToConnectViewController> weak = std::static_pointer_cast<MPULMPrepareToConnectViewController>(shared_from_this());
    continueButton->addAction(
        [weak](platform::Control&) {
            if (auto self = weak.lock())
                self->continueAction();
        },
        platform::ControlEventTouchUpInside, "continueAction");
    activityIndicator = MPActivityIndicatorView::create(1);
    for (const auto& part : std::initializer_list<platform::ViewRef> { titleLabel, descriptionLabel, firstItemLabel, secondItemLabel, continueButton, activityIndicator })
        view()->addSubview(part);
}

void MPULMPrepareToConnectViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    titleLabel->setText(wsow_screens::localized("cOneAccount"));
    descriptionLabel->setText(wsow_screens::localized("cZarvoHelpsYourPrintMessage"));
    firstItemLabel->setText(wsow_screens::localized("cAutomaticallyRegisterYourPrinter"));
    secondItemLabel->setText(wsow_screens::localized("cGetFunFreeProjectAndContent"));
    continueButton->setTitle(wsow_screens::localized("cContinue"), platform::ControlStateNormal);
    wsow_screens::setupButton(*continueButton);
    // The bar items are asked for once, at load, so a delegate set after the view has loaded does
    // not supply them.
    if (auto d = delegate()) {
        navigationItem().setLeftBarButtonItem(d->leftBarButtonItemForZIZURContentViewController(*this));
        navigationItem().setRightBarButtonItem(d->rightBarButtonItemForZIZURContentViewController(*this));
    }
}

void MPULMPrepareToConnectViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // A block may already be kept when the page appears; the preparation is then over and the
    // spinner must stay still.
    if (!m_completion)
        activityIndicator->startAnimating();
}

void MPULMPrepareToConnectViewController::viewDidLayoutSubviews()
{
    ViewController::viewDidLayoutSubviews();
    using namespace prepare_page_detail;
    const platform::Size size = view()->bounds().size;
    // The column keeps a margin on both sides, within 10 and 560: a width of 320 gives 280 at x =
    // 20, a width of 1024 gives 560 at x = 232.
    const double column = std::min(std::max(size.width - 2 * kMargin, 10.0), 560.0);
    const double x = (size.width - column) / 2;
    double y = kMargin * 2;
    for (const auto& label : { titleLabel, descriptionLabel, firstItemLabel, secondItemLabel }) {
        // Multi-line texts wrap at the width the layout gives them.
        label->setPreferredMaxLayoutWidth(column);
        const double height = label->sizeThatFits({ column, 10000 }).height;
        label->setFrame({ { x, y }, { column, height } });
        y += height + kGap;
    }
    // The button sits near the lower edge unless the texts reach further: at height 568 it starts
    // at 484, but if the texts end at 500 it starts at 500, below them.
    const double bottom = std::max(y, size.height - kButtonHeight - 2 * kMargin);
    const double buttonWidth = std::min(column, std::max(240.0, wsow_screens::buttonWidthForTitle(*continueButton)));
    continueButton->setFrame({ { (size.width - buttonWidth) / 2, bottom }, { buttonWidth, kButtonHeight } });
    // The spinner shares the button's centre, 3.5 below its top edge, so the swap happens in
    // place.
    activityIndicator->setFrame({ { (size.width - kIndicatorSide) / 2, bottom + (kButtonHeight - kIndicatorSide) / 2 }, { kIndicatorSide, kIndicatorSide } });
}

unsigned MPULMPrepareToConnectViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

void MPULMPrepareToConnectViewController::finishPrepareWithCompletion(std::function<void()> completion)
{
    // Stored before the view is loaded, so that whatever runs during loading already sees the
    // ready state.
    m_completion = std::move(completion);
    // Asking for the view makes loadView create the outlets if it has not run yet; without this
    // the next lines could use null pointers.
    view(); // the outlets
    activityIndicator->stopAnimating();
    activityIndicator->setHidden(true);
    continueButton->setHidden(false);
}

void MPULMPrepareToConnectViewController::continueAction()
{
    if (!m_completion)
        return;
    // The member is emptied before the call, so a second tap finds nothing to run, and the block
    // may replace this page or hand it a new block. A moved-from function has no specified state,
    // hence the explicit null.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    completion();
}
