/*
 * Makes the search view the progress page's view, and wraps the inherited dismissal in a
 * cross-dissolve while that view sits in a superview.
 */
#include "discovery/screens/MPSearchForPrinterController.h"

PLATFORM_DEFINE_CLASS(MPSearchForPrinterController);

namespace search_for_printer_controller_detail {

constexpr double kFadeDuration = 0.3;

} // namespace search_for_printer_controller_detail

void MPSearchForPrinterController::loadView()
{
    setView(MPSearchForPrinterView::createWithActivityIndicatorViewStyle(activityStyle()));
}

std::shared_ptr<MPSearchForPrinterView> MPSearchForPrinterController::progressView()
{
    // The cast is unchecked; it holds because loadView() installs this type of view.
    return std::static_pointer_cast<MPSearchForPrinterView>(view());
}

void MPSearchForPrinterController::dismiss()
{
    auto* superview = view()->superview();
    // With no superview there is nothing to fade in, so the page goes at once.
    if (!superview) {
        MPProgressViewController::dismiss();
        return;
    }
    platform::View::transition(superview, search_for_printer_controller_detail::kFadeDuration,
        platform::ViewTransition::CrossDissolve, [this] { MPProgressViewController::dismiss(); });
}
