/*
 * Shows the job list and passes cancel requests from its rows to the shared history manager.
 * m_jobs mirrors the manager's list and adds an armed flag to each job; the table is filled from
 * m_jobs, not from the manager. New jobs and status changes arrive as manager callbacks, which
 * adjust m_jobs first and the table afterwards. The armed flag goes the other way: a row reports
 * it, the screen stores it, and a tap caught by the table's recognizer disarms rows again. start()
 * registers the screen with the manager and the sign-in centre, and the destructor takes both
 * registrations back.
 */
#include "cloudprint/screens/MPPrintJobHistoryViewController.h"

#include <algorithm>

#include "app/analytics/MPGANEnvironment.h"
#include "cloudprint/screens/MPCloudPrintScreenSupport.h"
#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationItem.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPrintJobHistoryViewController);

namespace job_history_screen {

// A job without a status counts as not being cancelled.
bool isCanceling(const GBCloudPrintPrintJob& job)
{
    return job.status() && job.status()->state == std::optional<std::string>("Canceling");
}

} // namespace job_history_screen

std::shared_ptr<MPPrintJobHistoryViewController> MPPrintJobHistoryViewController::create()
{
    // The constructor is private, so std::make_shared cannot reach it. start() comes after it
    // because it hands out shared references to the screen, which must already be owned.
    auto screen = std::shared_ptr<MPPrintJobHistoryViewController>(new MPPrintJobHistoryViewController());
    screen->start();
    return screen;
}

platform::ViewControllerRef MPPrintJobHistoryViewController::jobHistoryController()
{
    auto screen = create();
    auto navigation = std::make_shared<MPNavigationController>(screen);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*screen))
        builder->setupNavigationBar(navigation->navigationBar());
    return navigation;
}

void MPPrintJobHistoryViewController::start()
{
    navigationItem().setTitle(platform::localized("cVQWendraJobs"));
    const auto style = cloudprint_screens::isPad() ? platform::TableViewStyle::Grouped : platform::TableViewStyle::Plain;
    // Made here and not in viewDidLoad(), so manager and sign-in callbacks that come before the
    // view is loaded already find a table.
    m_tableView = platform::makeView<platform::TableView>(platform::Rect {}, style);
    auto self = std::static_pointer_cast<MPPrintJobHistoryViewController>(selfRef());
    m_tableView->setDataSource(std::static_pointer_cast<platform::TableViewDataSource>(self));
    m_tableView->setDelegate(std::static_pointer_cast<platform::TableViewDelegate>(self));
    historyManager()->addDelegate(self);
    if (auto center = MPOAuthCenter::defaultCenter()) {
        center->addDelegate(self);
        // Remembered so that the destructor unregisters from the very centre used here, even if
        // defaultCenter() gives another by then. The weak reference does not keep the centre
        // alive.
        m_center = center;
    }
    setupPrintJobHistoryManager();
}

MPPrintJobHistoryViewController::~MPPrintJobHistoryViewController()
{
    // No shared reference to the screen can be made any more at this point, so both removals go by
    // its address.
    if (auto manager = MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager())
        manager->removeDelegate(this);
    if (auto center = m_center.lock())
        center->removeDelegate(this);
}

std::shared_ptr<MPCPPrintJobHistoryManager> MPPrintJobHistoryViewController::historyManager() const
{
    return MPCPPrintJobHistoryManager::sharedPrintJobHistoryManager();
}

void MPPrintJobHistoryViewController::setupPrintJobHistoryManager()
{
    auto manager = historyManager();
    manager->setJobsLimit(kPageSize);
    manager->refreshJobsInRange({ 0, kPageSize });
    // The interval is seven days of 86400 seconds, which makes 604800.
    manager->setJobsTimeInterval(kJobsTimeInterval);
    // The mirror is rebuilt from the manager's present list, so flags armed by the user are
    // dropped. A job already being cancelled starts out armed: its row then shows the red button,
    // which updateWithPrintJob() disables.
    m_jobs.clear();
    for (const auto& job : manager->jobs())
        m_jobs.push_back({ job, job_history_screen::isCanceling(*job) });
}

// ---- Appearance

void MPPrintJobHistoryViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(platform::Color::whiteColor());
    m_tableView->setFrame(view()->bounds());
    m_tableView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(m_tableView);
    m_tableView->setAllowsSelection(false);
    m_tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    if (cloudprint_screens::isPad())
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupTableView(*m_tableView);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    navigationItem().setTitle(platform::localized("cVQWendraJobs"));
}

void MPPrintJobHistoryViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    auto center = MPOAuthCenter::defaultCenter();
    // Signed out, the screen shows the message and leaves the manager unstarted.
    if (!center || !center->isAuthorized()) {
        installRegistrationIsNeededMessage();
        return;
    }
    // The message must go before the picture comes: removing the message turns the table's
    // interaction on, and installing the picture turns it off again.
    uninstallRegistrationIsNeededMessage();
    if (historyManager()->jobs().empty())
        installWendraImageView();
    historyManager()->start();
    m_tableView->reloadData();
}

void MPPrintJobHistoryViewController::viewWillDisappear(bool animated)
{
    ViewController::viewWillDisappear(animated);
    auto center = MPOAuthCenter::defaultCenter();
    // Pairs with the start() in viewWillAppear(), which is reached only when authorized.
    if (center && center->isAuthorized())
        historyManager()->stop();
    // The next viewWillAppear() puts the picture back if the manager still has no jobs.
    uninstallWendraImageView();
}

unsigned MPPrintJobHistoryViewController::supportedInterfaceOrientations() const
{
    // Off the iPad only portrait is allowed, and shouldAutorotate() makes the same split; change
    // the two together.
    return cloudprint_screens::isPad() ? platform::OrientationMaskAll : platform::OrientationMaskPortrait;
}

bool MPPrintJobHistoryViewController::shouldAutorotate() const
{
    return cloudprint_screens::isPad();
}

// ---- Overlays

void MPPrintJobHistoryViewController::installRegistrationIsNeededMessage()
{
    // viewWillAppear() comes here whenever the screen is shown signed out, so a message already up
    // is kept and not stacked.
    if (m_registrationMessage)
        return;
    m_tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
    m_tableView->setUserInteractionEnabled(false);
    m_registrationMessage = std::make_shared<MPDisabledWorkflowViewController>(platform::localized("cVQWendraJobs"),
        "icon-popup-wendra", platform::localized("cRegisterWithVQWendraTo_Message"));
    m_registrationMessage->setPresentationType(1);
    if (cloudprint_screens::isPad())
        m_registrationMessage->view()->setBackgroundColor(platform::Color::white(0.96));
    m_registrationMessage->showInView(*view());
}

void MPPrintJobHistoryViewController::uninstallRegistrationIsNeededMessage()
{
    if (!m_registrationMessage)
        return;
    m_registrationMessage->dismiss();
    m_registrationMessage.reset();
    m_tableView->setUserInteractionEnabled(true);
    m_tableView->setSeparatorStyle(platform::TableViewCellSeparatorStyle::SingleLine);
}

void MPPrintJobHistoryViewController::installWendraImageView()
{
    if (m_WendraImageView)
        return;
    m_tableView->setUserInteractionEnabled(false);
    m_WendraImageView = platform::makeView<platform::ImageView>(platform::Image::named("Image_Wendra"));
    m_WendraImageView->setContentMode(platform::ContentMode::Center);
    m_WendraImageView->setBackgroundColor(cloudprint_screens::isPad() ? platform::Color::white(0.94) : platform::Color::whiteColor());
    m_WendraImageView->setFrame(view()->bounds());
    m_WendraImageView->setAutoresizingMask(platform::AutoresizingFlexibleWidth | platform::AutoresizingFlexibleHeight);
    view()->addSubview(m_WendraImageView);
}

void MPPrintJobHistoryViewController::uninstallWendraImageView()
{
    // Called on every disappearance and for every added job, often with no picture up. Returning
    // early also leaves the table's interaction off while the registration message has disabled
    // it.
    if (!m_WendraImageView)
        return;
    m_WendraImageView->removeFromSuperview();
    m_WendraImageView.reset();
    m_tableView->setUserInteractionEnabled(true);
}

// ---- Table

int MPPrintJobHistoryViewController::numberOfRows(platform::TableView&, int)
{
    // Counts the mirror and not the manager's list, because cellForRow() indexes m_jobs.
    return static_cast<int>(m_jobs.size());
}

platform::TableViewCellRef MPPrintJobHistoryViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<MPPrintJobHistoryCell>(table.dequeueReusableCell(MPPrintJobHistoryCell::kReuseIdentifier));
    if (!cell) {
        cell = MPPrintJobHistoryCell::create();
        // Needed only for a new cell; one that comes back from the table's reuse queue was given
        // this delegate when it was made.
        cell->setDelegate(std::static_pointer_cast<MPPrintJobHistoryViewController>(selfRef()));
    }
    // The table still gets a cell for a row outside m_jobs, but without new content.
    if (path.row >= 0 && static_cast<std::size_t>(path.row) < m_jobs.size()) {
        const Entry& entry = m_jobs[static_cast<std::size_t>(path.row)];
        cell->updateWithPrintJob(*entry.job, entry.cancelActivated);
    }
    return cell;
}

void MPPrintJobHistoryViewController::willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& path)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(cell, table, path);
}

void MPPrintJobHistoryViewController::scrollViewDidScroll(platform::ScrollView&)
{
    const auto visible = m_tableView->indexPathsForVisibleRows();
    const std::size_t last = visible.empty() ? 0 : static_cast<std::size_t>(visible.back().row);
    auto manager = historyManager();
    // Keeps the limit one page beyond the last visible row, and only ever raises it here. With row
    // 7 last in view the limit becomes 17 if it was 10; scrolling back up leaves it at 17.
    if (manager->jobsLimit() < last + kPageSize)
        manager->setJobsLimit(last + kPageSize);
    if (visible.empty())
        manager->refreshJobsInRange({ 0, 0 });
    else
        manager->refreshJobsInRange({ static_cast<std::size_t>(visible.front().row), visible.size() });
}

// ---- Manager

void MPPrintJobHistoryViewController::sendNotificationReachedEvent()
{
    MPGANEnvironment::environment().trackEvent(std::string("Print job history notification reached"), std::nullopt, std::nullopt, 0);
}

void MPPrintJobHistoryViewController::printJobHistoryManagerDidAddJob(MPCPPrintJobHistoryManager& manager,
    const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    sendNotificationReachedEvent();
    uninstallWendraImageView();
    const auto& all = manager.jobs();
    // The place comes from the manager's list, so that m_jobs keeps the manager's order. If the
    // job is not in that list no row is added, though the event has been sent and the picture
    // removed.
    auto found = std::find(all.begin(), all.end(), job);
    if (found == all.end())
        return;
    const auto index = static_cast<std::size_t>(found - all.begin());
    // The index was found in the manager's list, which may be longer than m_jobs; the clamp keeps
    // the iterator within the vector.
    m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_jobs.size())),
        Entry { job, job_history_screen::isCanceling(*job) });
    m_tableView->insertRows({ platform::IndexPath { 0, static_cast<int>(index) } }, platform::TableViewRowAnimation::Fade);
    m_tableView->reloadData();
}

void MPPrintJobHistoryViewController::printJobHistoryManagerJobStatusDidChange(MPCPPrintJobHistoryManager&,
    const std::shared_ptr<GBCloudPrintPrintJob>& job)
{
    sendNotificationReachedEvent();
    // Matched by pointer, so the entry is found only if the manager reports the same object that
    // was put into m_jobs.
    auto found = std::find_if(m_jobs.begin(), m_jobs.end(), [&](const Entry& entry) { return entry.job == job; });
    if (found == m_jobs.end())
        return;
    // A cancelled job is disarmed before the reload below reads its entry. In other states the
    // flag stays, so an armed row remains red while its job is "Canceling".
    if (found->cancelActivated && job->status() && job->status()->state == std::optional<std::string>("Cancelled"))
        *found = Entry { job, false };
    const int row = static_cast<int>(found - m_jobs.begin());
    m_tableView->reloadRows({ platform::IndexPath { 0, row } }, platform::TableViewRowAnimation::Fade);
}

void MPPrintJobHistoryViewController::OAuthCenterWillInitiateAuthorization(MPOAuthCenter&)
{
    // The manager is reset and the rows are cleared before the setup runs, so the mirror is
    // rebuilt from the list as it stands after the reset and not from the earlier one.
    historyManager()->reset();
    m_jobs.clear();
    m_tableView->reloadData();
    setupPrintJobHistoryManager();
}

// ---- Rows

std::optional<std::size_t> MPPrintJobHistoryViewController::rowOfCell(MPPrintJobHistoryCell& cell) const
{
    // A cell does not store its row, and reuse can move it to another, so the row is looked up at
    // the moment of the call. Only visible rows are searched: a cell that has left the screen
    // gives none, and callers then leave m_jobs alone.
    for (const auto& path : m_tableView->indexPathsForVisibleRows())
        if (m_tableView->cellForRow(path).get() == &cell && static_cast<std::size_t>(path.row) < m_jobs.size())
            return static_cast<std::size_t>(path.row);
    return std::nullopt;
}

void MPPrintJobHistoryViewController::printJobHistoryCellCancelWasActivated(MPPrintJobHistoryCell& cell)
{
    auto row = rowOfCell(cell);
    if (!row)
        return;
    // Stored in m_jobs so that the armed state survives the cell being reused; cellForRow() passes
    // it back to updateWithPrintJob().
    m_jobs[*row].cancelActivated = true;
    // The former recognizer comes off first, so arming a second row does not leave two on the
    // table.
    if (m_tapRecognizer)
        m_tableView->removeGestureRecognizer(m_tapRecognizer.get());
    // The screen owns the recognizer, so its handler must not own the screen.
    std::weak_ptr<MPPrintJobHistoryViewController> weak = std::static_pointer_cast<MPPrintJobHistoryViewController>(selfRef());
    m_tapRecognizer = std::make_shared<platform::TapGestureRecognizer>([weak](platform::GestureRecognizer&) {
        if (auto self = weak.lock())
            self->onTapRecognizer();
    });
    m_tableView->addGestureRecognizer(m_tapRecognizer);
}

void MPPrintJobHistoryViewController::printJobHistoryCellCancelWasDeactivated(MPPrintJobHistoryCell& cell)
{
    if (auto row = rowOfCell(cell))
        m_jobs[*row].cancelActivated = false;
    // This runs even if the cell's row was not found, so the recognizer does not depend on the
    // lookup.
    if (m_tapRecognizer) {
        m_tableView->removeGestureRecognizer(m_tapRecognizer.get());
        m_tapRecognizer.reset();
    }
}

void MPPrintJobHistoryViewController::printJobHistoryCellWantsToCancelJob(MPPrintJobHistoryCell& cell)
{
    // Neither the entry nor the row changes here; later status changes arrive through
    // printJobHistoryManagerJobStatusDidChange().
    if (auto row = rowOfCell(cell))
        historyManager()->cancelJob(m_jobs[*row].job);
}

void MPPrintJobHistoryViewController::onTapRecognizer()
{
    for (std::size_t row = 0; row < m_jobs.size(); ++row) {
        // Rows whose job is already being cancelled keep their red button; only the other armed
        // rows are disarmed.
        if (!m_jobs[row].cancelActivated || job_history_screen::isCanceling(*m_jobs[row].job))
            continue;
        // The flag is not cleared in this loop. removeCancelActivated() reports back through
        // printJobHistoryCellCancelWasDeactivated(), which clears the entry and takes the
        // recognizer off the table.
        if (auto cell = std::dynamic_pointer_cast<MPPrintJobHistoryCell>(m_tableView->cellForRow(platform::IndexPath { 0, static_cast<int>(row) })))
            cell->removeCancelActivated();
    }
}
