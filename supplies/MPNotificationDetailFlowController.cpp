/*
 * Leads the user from a printer alert to an answer, either in an alert view or on a details
 * screen. The base works out which actions to offer, then turns a picked index into an answer sent
 * to the printer, a cancelled print job or an action of the application itself. Indexes refer to
 * one source list, the alert's buttons or else the printer's accepted answers, and must mean the
 * same when listing, showing and picking. A style first asks for the list, which may wait for the
 * printer's job list, then shows it and passes the pick back. Asynchronous answers mostly hold the
 * flow weakly, so it may go away while they are pending.
 */
#include "supplies/MPNotificationDetailFlowController.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "app/analytics/MPGANEnvironment.h"
#include "core/values/NSString+MPExtension.h"
#include "devices/MPDevice.h"
#include "devices/MPDeviceJobsManager.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "supplies/MPNotificationHelpSeam.h"
#include "supplies/MPNotificationMoreHelpViewController.h"
#include "ui/MPNavigationController.h"
#include "supplies/MPWebServiceUtility.h"
#include "supplies/consumables/MPMerrowSession.h"
#include "ui/MPReachability+Alert.h"
#include "tova/resources/MPDeviceAskResolver.h"
#include "tova/resources/MPTOVAAlertDetails.h"
#include "tova/resources/MPTOVAUserAction.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "ui/UIView+MPExtension.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowAlertController);
PLATFORM_DEFINE_ABSTRACT_CLASS(MPNotificationDetailFlowModalController);

namespace notification_detail_flow_detail {

// Marks actions the application carries out itself. A button holding this number is offered
// without looking at the printer's answers, and its title decides what happens.
constexpr int kCustomActionType = 7;
constexpr int kJobCategoryPrint = 1;
constexpr int kJobStateProcessingError = 2;

// A missing "actions" entry, or one that isn't an array, gives an empty list, and an element that
// isn't a number counts as 0.
std::vector<int> numbersOf(const platform::Value& entry)
{
    std::vector<int> numbers;
    if (const auto* list = entry["actions"].asArray())
        for (const auto& number : *list)
            numbers.push_back(int(number.integerValue(0)));
    return numbers;
}

bool contains(const std::vector<int>& numbers, int type)
{
    return std::find(numbers.begin(), numbers.end(), type) != numbers.end();
}

// The printer's accepted answers: the user actions under the details.
std::vector<std::shared_ptr<MPUserAction>> acceptedAnswers(const IMPDeviceAlertInfo& alert)
{
    // Keeps the order of the details, because without buttons the position in this list is the
    // index a pick comes back with. Items that aren't user actions are left out, and details that
    // aren't a dictionary give an empty list.
    std::vector<std::shared_ptr<MPUserAction>> answers;
    const platform::Value& details = alert.details();
    if (const auto* list = details.isDictionary() ? details[kMPTOVAAlertDetailsUserAction].asArray() : nullptr)
        for (const auto& item : *list)
            if (auto action = item.as<MPUserAction>())
                answers.push_back(std::move(action));
    return answers;
}

platform::Value entry(int type, long index)
{
    return platform::Value::dictionary({ { "type", type }, { "index", static_cast<long long>(index) } });
}

} // namespace notification_detail_flow_detail

// A null alert gives a null flow. Mode 0 makes the details screen, any other value the alert
// style. Following the current device is a separate step after construction because it uses
// shared_from_this, which needs a shared pointer to own the object already.
std::shared_ptr<MPNotificationDetailFlowController> MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(
    const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, int mode)
{
    if (!alertInfo)
        return nullptr;
    if (mode != 0)
        return std::make_shared<MPNotificationDetailFlowAlertController>(alertInfo);
    auto modal = std::make_shared<MPNotificationDetailFlowModalController>(alertInfo);
    modal->followCurrentDevice();
    return modal;
}

// For a caller with its own navigation stack: the details are pushed there and popped again,
// instead of being shown in a modal sheet of the flow's own.
std::shared_ptr<MPNotificationDetailFlowController> MPNotificationDetailFlowController::notificationDetailFlowControllerWithAlertInfo(
    const std::shared_ptr<IMPDeviceAlertInfo>& alertInfo, const std::shared_ptr<platform::NavigationController>& navigation)
{
    auto flow = notificationDetailFlowControllerWithAlertInfo(alertInfo, 0);
    if (flow) {
        flow->m_navigationController = navigation;
        flow->m_externalOwner = true;
    }
    return flow;
}

// ---- The base: offered actions and answers

platform::Value MPNotificationDetailFlowController::actionSource() const
{
    // The list that indexes point into: the alert's buttons if it has any, otherwise the accepted
    // answers. The listing and the pick make the same choice; if one of them changed alone, a tap
    // would carry out another action than the one shown.
    const auto& alert = *m_alertInfo;
    if (alert.actions().isArray() && alert.actions().count() > 0)
        return alert.actions();
    platform::Value answers = platform::Value::array();
    for (const auto& answer : notification_detail_flow_detail::acceptedAnswers(alert))
        answers.append(platform::Value(std::shared_ptr<platform::Object>(answer)));
    return answers;
}

std::optional<std::string> MPNotificationDetailFlowController::titleOfSourceItem(const platform::Value& item)
{
    // Source items come in two forms, user actions and button dictionaries. The result is a key
    // still to be localized, or nothing when the item has no title.
    if (auto action = item.as<MPUserAction>())
        return action->title();
    if (const auto* title = item["title"].asString())
        return *title;
    return std::nullopt;
}

// Pairs the alert's buttons with the answers the printer accepts and drops those that can't be
// carried out. The completion runs before the return unless a blocking print job has to be looked
// up; then it runs when the job list has come or failed.
void MPNotificationDetailFlowController::userActionListWithCompletion(ListCompletion completion)
{
    namespace detail = notification_detail_flow_detail;
    if (!completion)
        return;
    const auto& alert = *m_alertInfo;
    // A working copy that shrinks as buttons claim answers.
    auto working = detail::acceptedAnswers(alert);
    // Finds the first remaining answer of one of the given types and removes it, so one accepted
    // answer backs one button. With two OK buttons and a single accepted 4, the first takes it and
    // the second finds nothing and isn't offered.
    auto takeFirst = [&](std::initializer_list<int> types) -> bool {
        auto found = std::find_if(working.begin(), working.end(), [&](const auto& action) {
            return std::find(types.begin(), types.end(), action->type()) != types.end();
        });
        if (found == working.end())
            return false;
        working.erase(found);
        return true;
    };
    platform::Value list = platform::Value::array();
    bool jobLookup = false;
    long jobIndex = 0;
    const platform::Value& actions = alert.actions();
    if (actions.isArray() && actions.count() > 0) {
        const bool tindleRegion = MPWebServiceUtility::isTindleAvailableForCurrentLocale();
        for (std::size_t i = 0; i < actions.count(); ++i) {
            const auto numbers = detail::numbersOf(actions.at(i));
            // Tested before the other types, so a button that also holds an ordinary number is
            // still treated as an application action.
            if (detail::contains(numbers, detail::kCustomActionType)) {
                if (!inkSubscriptionAvailability)
                    continue;
                if (tindleRegion || actions.at(i)["title"].stringValue() != "cGoToVQTindle")
                    list.append(detail::entry(detail::kCustomActionType, long(i)));
            } else if (detail::contains(numbers, MPTOVAUserActionTypeCancel)) {
                // A "no" serves a cancel button as well as a "cancel" does. The answer is used up
                // even when the alert has no resource URI and the button is therefore not offered.
                if (takeFirst({ MPTOVAUserActionTypeCancel, MPTOVAUserActionTypeNo })) {
                    if (alert.resourceURI())
                        list.append(detail::entry(MPTOVAUserActionTypeCancel, long(i)));
                } else {
                    // The printer takes no cancelling answer, but a size mismatch can still be
                    // ended by cancelling the job it blocks. The button isn't listed yet: that
                    // depends on whether such a job is found.
                    jobLookup = alert.isSizeMismatchAlert();
                    jobIndex = long(i);
                }
            } else if (takeFirst({ MPTOVAUserActionTypeOK, MPTOVAUserActionTypeYes, MPTOVAUserActionTypeAcknowledge })) {
                // Listed as OK even if a "yes" or an "acknowledge" was claimed: the type tells the
                // showing style how to present the button, while the index identifies it.
                if (alert.resourceURI())
                    list.append(detail::entry(MPTOVAUserActionTypeOK, long(i)));
            }
        }
    } else if (!working.empty() && !alert.isUnknown() && alert.resourceURI()) {
        // Nothing has been removed from the working list on this branch, so positions in it equal
        // those in actionSource. Types outside 1 to 5 are skipped without renumbering: answers {
        // 4, 6, 2 } give indexes 0 and 2.
        for (std::size_t i = 0; i < working.size(); ++i)
            if (working[i]->type() >= 1 && working[i]->type() <= 5)
                list.append(detail::entry(working[i]->type(), long(i)));
    }
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Set anew on each request, to null when no lookup is needed. A manager that can't be had for
    // the device leads to the same early return, with the list as it stands and no cancel entry.
    m_jobManager = jobLookup ? MPDeviceJobsManager::deviceJobManagerWithDevice(device) : nullptr;
    if (!m_jobManager) {
        completion(list);
        return;
    }
    // The pending request keeps the flow alive until the job list arrives, as the answer writes
    // the job into it.
    auto self = std::static_pointer_cast<MPNotificationDetailFlowController>(shared_from_this());
    auto manager = m_jobManager;
    manager->retrieveJobListWithCompletion([self, list, jobIndex, completion](const platform::Value& result, const std::optional<platform::Error>& error) {
        platform::Value answered = list;
        // The job list, alone or as the first of the values given.
        auto jobs = result.as<MPDeviceJobList>();
        if (!jobs && result.isArray() && result.count() > 0)
            jobs = result.at(0).as<MPDeviceJobList>();
        // An error, an unusable result or no print job in the error state all give null, and the
        // list then goes out without the cancel entry.
        auto job = !error && jobs ? jobs->fetchJobForCategory(notification_detail_flow_detail::kJobCategoryPrint,
                                        notification_detail_flow_detail::kJobStateProcessingError)
                                  : nullptr;
        if (job) {
            // Remembered for the pick: handling a cancel looks for this job first and needs the
            // manager from the same lookup.
            self->m_jobToCancel = job;
            // Kept in the order of the indexes, as the showing styles expect.
            platform::Value ordered = platform::Value::array();
            bool placed = false;
            for (std::size_t i = 0; i < answered.count(); ++i) {
                // Puts the cancel before the first entry with a higher index. With OK at index 1
                // and the cancel at 0, the result is cancel, then OK.
                if (!placed && answered.at(i)["index"].integerValue(0) > jobIndex) {
                    ordered.append(notification_detail_flow_detail::entry(MPTOVAUserActionTypeCancel, jobIndex));
                    placed = true;
                }
                ordered.append(answered.at(i));
            }
            // Reached with the entry unplaced when the list is empty or its indexes are all lower;
            // the cancel then goes last.
            if (!placed)
                ordered.append(notification_detail_flow_detail::entry(MPTOVAUserActionTypeCancel, jobIndex));
            answered = ordered;
        }
        completion(answered);
    });
}

// The pick's "Printers-status" event follows the events of carrying it out.
void MPNotificationDetailFlowController::handleUserActionIndex(long index)
{
    const auto& alert = *m_alertInfo;
    // Rebuilt here rather than kept from the listing; it comes from the same alert by the same
    // rule, so the index still fits.
    const platform::Value source = actionSource();
    if (index < 0 || std::size_t(index) >= source.count())
        return;
    const platform::Value& item = source.at(std::size_t(index));
    // Carrying the pick out may close the flow and release it.
    auto keep = shared_from_this();
    const auto name = alert.name();
    // Holds its own copy of the name, and is called after the pick has been carried out.
    const auto track = [name](const std::optional<std::string>& label) {
        MPGANEnvironment::environment().trackEvent(std::string("Printers-status"), name, label, 0);
    };
    std::optional<std::string> label;
    if (alert.actions().isArray() && alert.actions().count() > 0) {
        const auto accepted = notification_detail_flow_detail::acceptedAnswers(alert);
        // Stays 0 when no number of the button can be used. The first accepted number wins and
        // ends the search, as does the application's own type.
        int chosen = 0;
        for (int number : notification_detail_flow_detail::numbersOf(item)) {
            if (number == notification_detail_flow_detail::kCustomActionType) {
                chosen = number;
                break;
            }
            bool isAccepted = std::any_of(accepted.begin(), accepted.end(), [&](const auto& action) { return action->type() == number; });
            if (isAccepted) {
                chosen = number;
                break;
            }
            // Picks the cancel of a size mismatch although the printer doesn't accept it, since a
            // blocked job may be cancelled instead. There is no break, so an accepted number later
            // in the same button still takes precedence.
            if (number == MPTOVAUserActionTypeCancel && alert.isSizeMismatchAlert())
                chosen = number;
        }
        if (chosen == notification_detail_flow_detail::kCustomActionType) {
            // For application actions the event carries the raw title key, such as "cBuyNow", not
            // the localized text. The same key selects the action.
            label = item["title"].asString() ? std::optional(*item["title"].asString()) : std::nullopt;
            handleCustomUserActionTitle(label.value_or(""));
            track(label);
            return;
        }
        // The event is labelled with the title of the answer chosen, which need not be the title
        // of the button tapped.
        if (auto action = MPTOVAUserAction::initWithType(chosen))
            label = action->title();
        handleUserActionType(chosen);
        track(label);
        return;
    }
    // Without buttons the source item is itself the accepted answer, so its type goes out
    // directly, with no choice among numbers.
    auto action = item.as<MPUserAction>();
    handleUserActionType(action ? action->type() : 0);
    track(action ? action->title() : std::nullopt);
}

void MPNotificationDetailFlowController::showProgress()
{
    // A second call while the dialog is up changes nothing, so there is one dialog to dismiss.
    if (m_progressController)
        return;
    m_progressController = std::make_shared<MPDecoratedProgressViewController>();
    m_progressController->setMessage(platform::localized("cProcessingEllipsis"));
    m_progressController->setAnimating(true);
    m_progressController->show();
}

void MPNotificationDetailFlowController::dismissProgress()
{
    // The member is emptied before the dismissal starts, so a repeated call finds nothing to
    // dismiss.
    if (auto progress = std::exchange(m_progressController, nullptr))
        progress->dismissAnimated(false, nullptr);
}

// The common end of an answer, sent or not: the dialog goes first, then the flow closes and
// reports through its style's own dismissal.
void MPNotificationDetailFlowController::finishResolving()
{
    dismissProgress();
    dismissAnimated(true, nullptr);
}

void MPNotificationDetailFlowController::handleUserActionType(int type)
{
    // Left to the style: the details screen shows the dialog while it waits, the alert style
    // doesn't.
    if (shouldAnimateResolving())
        showProgress();
    // The pending answer doesn't keep the flow alive; if it has gone by then, nothing is left to
    // close.
    std::weak_ptr<MPNotificationDetailFlowController> weak = std::static_pointer_cast<MPNotificationDetailFlowController>(shared_from_this());
    // Ignores both result and error, so a failed job cancellation closes the flow just as a
    // successful one does.
    auto done = [weak](const platform::Value&, const std::optional<platform::Error>&) {
        if (auto self = weak.lock())
            self->finishResolving();
    };
    if (type == MPTOVAUserActionTypeCancel && m_alertInfo->isSizeMismatchAlert()) {
        // A job found during the listing takes priority, and the printer then gets no answer of
        // its own. Both members must be set, as the job is cancelled through the manager that
        // listed it.
        if (m_jobManager && m_jobToCancel) {
            m_jobManager->cancelJob(m_jobToCancel, done);
            return;
        }
        // No blocking job: the cancel was offered for the printer's own
        // cancelling answer ("cancel" or "no"), which goes to the printer.
        type = 0;
        for (const auto& answer : notification_detail_flow_detail::acceptedAnswers(*m_alertInfo))
            if (answer->type() == MPTOVAUserActionTypeCancel || answer->type() == MPTOVAUserActionTypeNo) {
                type = answer->type();
                break;
            }
    }
    auto action = MPTOVAUserAction::initWithType(type);
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Kept in a member so that the resolver lasts while its request is under way.
    m_askResolver = action ? MPDeviceAskResolver::deviceAskResolverWithDevice(device) : nullptr;
    // No answer to send (an entry whose numbers held none the printer
    // accepts, or no printer): the flow still ends.
    if (!m_askResolver) {
        finishResolving();
        return;
    }
    // As with a cancelled job, an error isn't shown here: the flow closes either way.
    m_askResolver->resolveAlert(m_alertInfo, action, [weak](const std::optional<platform::Error>&) {
        if (auto self = weak.lock())
            self->finishResolving();
    });
}

MPNotificationDetailFlowController::~MPNotificationDetailFlowController()
{
    // Whatever can outlive the flow is let go: the dialog is taken down, a running shop session is
    // cancelled and the error alert loses its delegate.
    dismissProgress();
    if (m_merrowSession)
        m_merrowSession->cancel();
    if (m_alert)
        m_alert->setDelegate({});
}

void MPNotificationDetailFlowController::showFeatureDisabledAlert()
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Held in a member so that the manager outlives this call along with the alert it shows.
    // Without a current printer a manager without a device is used, so the alert appears in that
    // case too.
    m_featuresManager = device ? MPFeaturesAvailabilityManager::initWithDevice(device) : nullptr;
    if (!m_featuresManager)
        m_featuresManager = std::make_shared<MPFeaturesAvailabilityManager>();
    m_featuresManager->showFeatureDisabledAlert();
}

void MPNotificationDetailFlowController::showConnectionErrorAlert()
{
    // The message has a positional placeholder, filled with the localized model name of the device
    // the application runs on.
    const std::string message = NSString_MPExtension::stringWithPositionalArguments(
        platform::localized("cCheckTheNetworkSettingsOn_Message"), { platform::Device::currentDevice()->localizedModel() });
    m_alert = std::make_shared<platform::AlertView>(platform::localized("cConnectionError"), message,
        std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_alert->show();
}

// The supplies shop for the printer: the re-ordering session gives its
// landing page, which opens in the browser once the flow has closed.
void MPNotificationDetailFlowController::buyNow()
{
    // Sent before the checks below, so taps that end in a disabled feature or a connection error
    // are counted too.
    MPGANEnvironment::environment().trackEvent(std::string("Hit Buy Now from Device Status/Alerts section"), std::nullopt, std::nullopt, 0);
    if (!inkSubscriptionAvailability) {
        showFeatureDisabledAlert();
        return;
    }
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    m_merrowSession = MPMerrowSession::create(device);
    // Caught before the dialog goes up. The flow stays open under the error alert, unlike a
    // failure reported by the session, which closes it first.
    if (!m_merrowSession || !device->isAvailable()) {
        showConnectionErrorAlert();
        return;
    }
    showProgress();
    std::weak_ptr<MPNotificationDetailFlowController> weak = std::static_pointer_cast<MPNotificationDetailFlowController>(shared_from_this());
    // The session is held by the flow and its callback holds the flow weakly, so the two don't
    // keep each other alive; the destructor cancels a session still running.
    m_merrowSession->startSessionWithCompletion(
        [weak](std::shared_ptr<MPFetchSession>, const std::optional<platform::URL>& url, const std::optional<platform::Error>& error) {
            auto self = weak.lock();
            if (!self)
                return;
            self->dismissProgress();
            // A missing address counts as a failure even when no error came with it.
            const bool failed = !url || error;
            // The address is copied into the closure because the flow may be released once it
            // closes. Opening the page needs no flow; the error alert does, and is skipped if the
            // flow has gone.
            self->dismissAnimated(false, [weak, failed, address = url ? url->absoluteString() : std::string()] {
                if (!failed) {
                    platform::Application::sharedApplication()->openURL(address);
                    return;
                }
                if (auto flow = weak.lock())
                    flow->showConnectionErrorAlert();
            });
        });
}

void MPNotificationDetailFlowController::handleCustomUserActionTitle(const std::string& title)
{
    // Recorded for each application action, before the title is looked at. The titles compared
    // here are localization keys, so the display language doesn't matter; an unknown one leaves
    // the flow open.
    MPGANEnvironment::environment().trackEvent(std::string("Hit the Device Status alert button"), std::nullopt, std::nullopt, 0);
    if (title == "cBuyNow") {
        buyNow();
        return;
    }
    if (title == "cGoToVQTindle") {
        auto url = MPWebServiceUtility::tindleHomePageURLForCurrentLocale();
        // Without a page for the region the flow stays as it is; it isn't closed for nothing.
        if (!url)
            return;
        dismissAnimated(false, [url] { platform::Application::sharedApplication()->openURL(url->absoluteString()); });
        return;
    }
    if (title == "cChangeSettings") {
        auto address = platform::URL::parse("wexmoor://EWS/?EWS_page=pgSimpleTrayMgmt&presentation_style=0");
        // The manager and the job are copied out so that the closure can work after the flow has
        // been released.
        auto manager = m_jobManager;
        auto job = m_jobToCancel;
        dismissAnimated(false, [address, manager, job] {
            // With a blocking job known, its cancellation is requested before the settings page
            // opens, and its outcome isn't waited for.
            if (manager && job)
                manager->cancelJob(job, nullptr);
            if (auto main = UIViewController_UIAdditions::mainController(); main && address)
                main->handleURL(*address);
        });
    }
}

// ---- Alert style

MPNotificationDetailFlowAlertController::~MPNotificationDetailFlowAlertController()
{
    // The view may still be held elsewhere; without this it would keep a delegate that is going
    // away.
    if (m_alertView)
        m_alertView->setDelegate({});
}

void MPNotificationDetailFlowAlertController::showAnimated(bool, Completion)
{
    if (isVisible())
        return;
    // The list's block keeps the flow until the alert view is made.
    auto self = std::static_pointer_cast<MPNotificationDetailFlowAlertController>(shared_from_this());
    userActionListWithCompletion([self](const platform::Value& list) { self->showWithList(list); });
}

void MPNotificationDetailFlowAlertController::showWithList(const platform::Value& list)
{
    // Nothing to offer means no alert at all, and the view pointer stays null.
    if (list.count() == 0)
        return;
    const auto& alert = *alertInfo();
    // The entries carry indexes alone, so titles are looked up in the source list. An index that
    // is missing or out of range drops its entry.
    const platform::Value source = actionSource();
    std::optional<std::string> cancelTitle;
    long cancelIndex = -1;
    // Titles in the order the list gives them; an equal title takes the later index.
    std::vector<std::pair<std::string, long>> titles;
    for (std::size_t i = 0; i < list.count(); ++i) {
        const int type = int(list.at(i)["type"].integerValue(0));
        const long index = long(list.at(i)["index"].integerValue(-1));
        if (index < 0 || std::size_t(index) >= source.count())
            continue;
        auto title = titleOfSourceItem(source.at(std::size_t(index)));
        // A "no" among the accepted answers takes the cancel button's place as well. If several
        // entries cancel, the last one decides both title and index.
        if (type == MPTOVAUserActionTypeCancel || type == MPTOVAUserActionTypeNo) {
            cancelTitle = title;
            // An untitled cancel is reset to -1 and gets no mapping, so no button can lead to it.
            cancelIndex = title ? index : -1;
            continue;
        }
        if (!title)
            continue;
        // Two buttons with the same text couldn't be told apart, so they share one. With "cOk" at
        // indexes 0 and 1, a single button remains and answers with 1.
        auto same = std::find_if(titles.begin(), titles.end(), [&](const auto& known) { return known.first == *title; });
        if (same != titles.end())
            same->second = index;
        else
            titles.emplace_back(*title, index);
    }
    auto self = std::static_pointer_cast<MPNotificationDetailFlowAlertController>(shared_from_this());
    m_alertView = std::make_shared<platform::AlertView>(alert.humanReadableName(), alert.humanReadableDetails().value_or(""),
        std::weak_ptr<platform::AlertViewDelegate>(std::static_pointer_cast<platform::AlertViewDelegate>(self)),
        cancelTitle ? platform::localized(*cancelTitle) : std::string());
    // Maps the view's button numbers to source indexes. It is rebuilt for each view, because the
    // view assigns the numbers itself, for the cancel button as well as for those added.
    m_indexMap.clear();
    if (cancelTitle && cancelIndex >= 0)
        m_indexMap[m_alertView->cancelButtonIndex()] = cancelIndex;
    for (const auto& [title, index] : titles)
        m_indexMap[m_alertView->addButtonWithTitle(platform::localized(title))] = index;
    m_alertView->show();
}

void MPNotificationDetailFlowAlertController::clickedButtonAtIndex(platform::AlertView&, int index)
{
    // A button without a mapping closes the view and nothing more.
    auto found = m_indexMap.find(index);
    if (found != m_indexMap.end())
        handleUserActionIndex(found->second);
}

void MPNotificationDetailFlowAlertController::dismissAnimated(bool animated, Completion completion)
{
    // Stored before the view is told to go, since the dismissal may be reported back at once;
    // storing it afterwards could lose it.
    m_dismissCompletionBlock = std::move(completion);
    if (isVisible()) {
        m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), animated);
        return;
    }
    // Usual after a tap: the view closes with the tap and the answer arrives later, so no
    // dismissal is left to wait for and the completion runs within this call.
    notifyCompletion();
}

void MPNotificationDetailFlowAlertController::didDismissWithButtonIndex(platform::AlertView&, int)
{
    notifyCompletion();
}

void MPNotificationDetailFlowAlertController::notifyCompletion()
{
    // Taken out of the member before it runs. A block is therefore called once at most, and one
    // that dismisses again can store a new completion without it being wiped.
    auto block = std::move(m_dismissCompletionBlock);
    m_dismissCompletionBlock = nullptr;
    if (block)
        block();
}

// ---- Modal style

MPNotificationDetailFlowModalController::MPNotificationDetailFlowModalController(std::shared_ptr<IMPDeviceAlertInfo> alertInfo)
    : MPNotificationDetailFlowController(std::move(alertInfo))
    , m_detailsController(std::make_shared<MPNotificationDetailsViewController>(this->alertInfo()))
{
    setRegisteredForModalActivity(true);
}

MPNotificationDetailFlowModalController::~MPNotificationDetailFlowModalController()
{
    // The timer goes first, since its key is the address of a member that is about to disappear.
    // The registrations follow, as the managers were given this object.
    invalidateReconnectingTimer();
    if (m_reconnectProgress)
        m_reconnectProgress->dismissAnimated(false, nullptr);
    // Removes the address observation. With null the setter returns before it reaches
    // shared_from_this, which would throw in a destructor.
    setCurrentDevice(nullptr);
    MPDevicesManager::defaultManager()->removeDelegate(this);
    setRegisteredForModalActivity(false);
    MPReachability::sharedReachabilityForInternetConnection()->removeDelegate(this);
}

void MPNotificationDetailFlowModalController::setRegisteredForModalActivity(bool registered)
{
    // The flag keeps calls in balance: repeated requests for the same state do nothing. If there
    // is no manager the flag stays unchanged, so a later call can still register.
    if (registered == m_registeredForModalActivity)
        return;
    auto manager = MPModalActivityTaskManaging::defaultManager();
    if (!manager)
        return;
    if (registered)
        manager->addModalActivityTask(this);
    else
        manager->removeModalActivityTask(this);
    m_registeredForModalActivity = registered;
}

void MPNotificationDetailFlowModalController::followCurrentDevice()
{
    auto manager = MPDevicesManager::defaultManager();
    // Subscribed first, then the current device is taken over, so a change between the two isn't
    // lost.
    manager->addDelegate(std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this()));
    setCurrentDevice(manager->currentDevice());
}

void MPNotificationDetailFlowModalController::devicesManagerDidChangeCurrentDevice(MPDevicesManager& manager)
{
    setCurrentDevice(manager.currentDevice());
}

void MPNotificationDetailFlowModalController::setCurrentDevice(const std::shared_ptr<MPDevice>& device)
{
    if (device == m_currentDevice)
        return;
    auto& centre = platform::NotificationCenter::defaultCenter();
    // The old printer's observation is removed before the new one is made; otherwise address
    // changes of a printer no longer current would still reach the flow.
    if (auto token = std::exchange(m_addressObservation, std::nullopt))
        centre.removeObserver(*token);
    m_currentDevice = device;
    if (!m_currentDevice)
        return;
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    m_addressObservation = centre.addObserver(kMPDeviceIPAddressesDidChangeNotification, m_currentDevice.get(), [weak](const platform::Notification&) {
        if (auto self = weak.lock())
            self->deviceAddressesDidChange();
    });
}

void MPNotificationDetailFlowModalController::deviceAddressesDidChange()
{
    // Not while the no-internet alert or the help centre is over the details.
    if ((m_alertView && m_alertView->isVisible()) || m_detailsController->presentedViewController())
        return;
    // An address means the printer can be reached again. While none is known, the reconnecting
    // dialog waits for a limited time.
    if (m_currentDevice && !m_currentDevice->IPAddresses().empty()) {
        endReconnecting();
        return;
    }
    const bool inBackground = platform::Application::sharedApplication()->applicationState() == platform::ApplicationState::Background;
    // No dialog is raised in the background, and while a timer is running a further change doesn't
    // start a second one.
    if (inBackground || m_reconnectingTimerValid)
        return;
    m_reconnectProgress = std::make_shared<MPDecoratedProgressViewController>();
    m_reconnectProgress->setMessage(platform::localized("cReconnectingPrinterEllipsis"));
    m_reconnectProgress->setAnimating(true);
    m_reconnectProgress->show();
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    m_reconnectingTimerValid = true;
    // The address of the flag is the timer's key, by which invalidateReconnectingTimer cancels it.
    // The flag is set beforehand so that it already says a timer is pending.
    platform::Clock::performAfterDelay(kReconnectTimeInterval, &m_reconnectingTimerValid, [weak] {
        if (auto self = weak.lock())
            self->didFailReconnecting();
    });
    // Does nothing on the first round, as the constructor has registered the flow already; it
    // matters after an earlier reconnection released the registration.
    setRegisteredForModalActivity(true);
}

void MPNotificationDetailFlowModalController::endReconnecting()
{
    // Address changes also come without a reconnection in progress; then neither the timer nor the
    // registration is touched.
    if (!m_reconnectProgress)
        return;
    invalidateReconnectingTimer();
    std::exchange(m_reconnectProgress, nullptr)->dismissAnimated(true, nullptr);
    setRegisteredForModalActivity(false);
}

void MPNotificationDetailFlowModalController::didFailReconnecting()
{
    // The delegate's immediate dismissal may let go of the flow.
    auto keepAlive = shared_from_this();
    // The timer has just fired, so its flag is cleared by hand and there is nothing to cancel.
    m_reconnectingTimerValid = false;
    if (auto progress = std::exchange(m_reconnectProgress, nullptr))
        progress->dismissAnimated(false, nullptr);
    // The close request goes first: a flow already marked gone would leave
    // its details up.
    notificationDetailsControllerWantsToClose(*m_detailsController);
    m_visibility = false;
}

void MPNotificationDetailFlowModalController::invalidateReconnectingTimer()
{
    // The flag is cleared in the same step as it is read, so repeated calls cancel once.
    if (std::exchange(m_reconnectingTimerValid, false))
        platform::Clock::cancelPerforms(&m_reconnectingTimerValid);
}

void MPNotificationDetailFlowModalController::interruptModalActivity()
{
    // Stops the timer before anything else, so that it can't later close a flow that was already
    // interrupted. The visibility is cleared too, so a following dismissal of the details isn't
    // reported to the owner as the user's Back.
    invalidateReconnectingTimer();
    m_visibility = false;
    if (auto progress = std::exchange(m_reconnectProgress, nullptr))
        progress->dismissAnimated(false, nullptr);
    if (m_alertView && m_alertView->isVisible())
        m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), false);
}

void MPNotificationDetailFlowModalController::notificationDetailsControllerDidTapButtonAtIndex(MPNotificationDetailsViewController&, long index)
{
    // The index is passed on untranslated: unlike the alert style, the details screen reports taps
    // in the alert's own indexes.
    handleUserActionIndex(index);
}

void MPNotificationDetailFlowModalController::notificationDetailsControllerWantsToClose(MPNotificationDetailsViewController&)
{
    // The owner is asked first and may close the details itself by returning true. With no owner,
    // or one that declines, the flow dismisses itself with animation.
    if (auto owner = delegate(); owner && owner->notificationDetailFlowControllerWantsToDismissImediatelly(*this))
        return;
    dismissAnimated(true, nullptr);
}

void MPNotificationDetailFlowModalController::notificationDetailsControllerDidDismiss(MPNotificationDetailsViewController&)
{
    // Only the user's Back: the flow's own dismissal has already ended it.
    if (!std::exchange(m_visibility, false))
        return;
    if (auto owner = delegate())
        owner->notificationDetailFlowControllerDidDismiss(*this);
}

void MPNotificationDetailFlowModalController::notificationDetailsControllerMoreHelpItem(MPNotificationDetailsViewController&,
    const std::string& helpReference)
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    // Checked in order: whether the feature is available, whether there is internet, whether a
    // request could be made. Each failure shows its own alert or the no-internet one and leaves
    // the details open.
    if (!onlineHelpAvailability) {
        showFeatureDisabledAlert();
        return;
    }
    auto tracker = MPReachability::reachabilityForInternetConnection();
    if (!tracker || !tracker->isReachable()) {
        showNoInternetAlert();
        // The alert goes by itself when the internet comes back.
        MPReachability::sharedReachabilityForInternetConnection()->addDelegate(
            std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this()));
        return;
    }
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    auto& fetch = MPNotificationHelpSeam::fetchPage();
    // The answer is handed to the main run loop before it touches the screen. The flow is held
    // weakly on both steps, so a page for a flow that has gone is dropped.
    const bool asked = fetch && fetch(device, helpReference, [weak, helpReference](const std::optional<platform::URL>& page, const std::optional<platform::Error>& error) {
        platform::RunLoop::main()->perform([weak, helpReference, page, error] {
            if (auto self = weak.lock())
                self->helpPageArrived(helpReference, page, error);
        });
    });
    // No request could be made (an empty reference): no answer will come,
    // so no dialog waits for one; the user learns the help failed.
    if (!asked) {
        showNoInternetAlert();
        return;
    }
    showProgress();
}

void MPNotificationDetailFlowModalController::helpPageArrived(const std::string& helpReference, const std::optional<platform::URL>& page,
    const std::optional<platform::Error>& error)
{
    // The dialog goes in every outcome, before an alert or the help page is put over the details.
    dismissProgress();
    if (error || !page) {
        showNoInternetAlert();
        return;
    }
    if (auto screen = MPNotificationMoreHelpViewController::initWithHelpItem(helpReference)) {
        screen->setURL(page->absoluteString());
        m_detailsController->presentViewController(std::make_shared<MPNavigationController>(screen), true, {});
    }
    // The view is recorded when the preference allows it, even if no screen could be made for the
    // reference.
    if (platform::UserDefaults::standardUserDefaults()->boolForKey("MPGANEnable"))
        MPGANEnvironment::environment().trackScreenView("/notifications/detail/help?error=" + helpReference);
}

void MPNotificationDetailFlowModalController::showNoInternetAlert()
{
    // Replaces the previous alert. The member is also what tells the address handler to hold back
    // and what the reachability change dismisses.
    m_alertView = MPReachability_Alert::unavailableInternetConnectionAlert();
    if (m_alertView)
        m_alertView->show();
}

void MPNotificationDetailFlowModalController::reachabilityDidChange(MPReachability& tracker)
{
    // Still offline, or no alert on show: the subscription stays in place. It is given up below
    // once the return of the connection has taken the alert down.
    if (!tracker.isReachable() || !m_alertView || !m_alertView->isVisible())
        return;
    m_alertView->dismissWithClickedButtonIndex(m_alertView->cancelButtonIndex(), true);
    tracker.removeDelegate(this);
}

void MPNotificationDetailFlowModalController::showAnimated(bool animated, Completion completion)
{
    if (m_visibility)
        return;
    // Set before the list is asked for, which may take a while: a second call in between is
    // ignored, and a dismissal in between can be noticed when the list arrives.
    m_visibility = true;
    auto self = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    m_detailsController->setDelegate(std::weak_ptr<IMPNotificationDetailsViewControllerDelegate>(self));
    std::weak_ptr<MPNotificationDetailFlowModalController> weak = self;
    userActionListWithCompletion([weak, animated, completion = std::move(completion)](const platform::Value& list) mutable {
        auto flow = weak.lock();
        // Dismissed while the job list was pending: nothing is presented and the completion isn't
        // called.
        if (!flow || !flow->m_visibility)
            return;
        // The help button shows only when both the printer and the alert offer help.
        auto& alert = *flow->alertInfo();
        alert.setOnlineHelpAvailable(flow->onlineHelpAvailability && alert.isOnlineHelpAvailable());
        // The screen gets its actions before it is presented, so it doesn't appear without its
        // buttons.
        flow->m_detailsController->setActions(list);
        flow->presentDetails(animated, std::move(completion));
    });
}

void MPNotificationDetailFlowModalController::presentDetails(bool animated, Completion completion)
{
    if (externalOwner()) {
        auto navigation = navigationController();
        if (!navigation) {
            // Nothing could be presented, so the flow counts as hidden again and a later
            // showAnimated isn't turned away.
            m_visibility = false;
            return;
        }
        navigation->pushViewController(m_detailsController, animated);
        // The push takes no completion, so this one runs after a fixed delay of 0.1.
        if (completion)
            platform::Clock::performAfterDelay(0.1, this, std::move(completion));
        return;
    }
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    if (!toolbar) {
        m_visibility = false;
        return;
    }
    // The flow's own navigation wraps the details, so they can be shown as a form sheet over the
    // main toolbar controller.
    auto navigation = std::make_shared<MPNavigationController>(m_detailsController);
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    navigation->setUseCustomPrefferedSize(true);
    m_ownedNavigation = navigation;
    toolbar->showModalController(navigation, animated, [completion = std::move(completion)] {
        if (completion)
            completion();
    });
}

void MPNotificationDetailFlowModalController::dismissAnimated(bool animated, Completion completion)
{
    if (externalOwner()) {
        // Not visible before the pop: the details leaving the stack then
        // report no dismissal of their own.
        const bool shown = std::exchange(m_visibility, false);
        // Pops to the root of the caller's stack, and not at all if the details weren't showing,
        // which leaves the caller's other screens alone.
        if (auto navigation = navigationController(); navigation && shown)
            navigation->popToRootViewController(animated);
        if (completion)
            platform::Clock::performAfterDelay(0.1, this, std::move(completion));
        return;
    }
    auto toolbar = UIViewController_UIAdditions::mainToolbarController();
    // With nothing on show, or no controller to hide it, the completion runs at once so that the
    // caller isn't left waiting.
    if (!m_visibility || !toolbar) {
        m_visibility = false;
        if (completion)
            completion();
        return;
    }
    std::weak_ptr<MPNotificationDetailFlowModalController> weak
        = std::static_pointer_cast<MPNotificationDetailFlowModalController>(shared_from_this());
    // Visibility is cleared when the sheet has gone, not when the call is made. The completion is
    // owned by the closure and runs even if the flow was released meanwhile.
    toolbar->hideModalViewControllerAnimated(animated, [weak, completion = std::move(completion)] {
        if (auto self = weak.lock())
            self->m_visibility = false;
        if (completion)
            completion();
    });
}
