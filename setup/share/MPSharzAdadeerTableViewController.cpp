/*
 * Turns a tap on a table row into a printer invitation and reports the ones that fail. The rows
 * are dictionaries, and didSelectRow compares their ItemAction string to choose between sendEmail
 * and sendSMS, so both places must use the same strings. Both calls end in
 * performSharzAdadeerActionWithType, which starts a manager, keeps it in a member and clears that
 * member when the result arrives. Rows and footer are built on first use and then kept, so their
 * texts stay in the language of that moment.
 */
#include "setup/share/MPSharzAdadeerTableViewController.h"

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Color.h"
#include "platform/ui/Screen.h"
#include "setup/wireless/screens/MPWSOWScreensSupport.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPSharzAdadeerTableViewController);

namespace share_table_detail {
constexpr const char* kCellIdentifier = "id";
constexpr double kPadFooterWidth = 540;
} // namespace share_table_detail

MPSharzAdadeerTableViewController::MPSharzAdadeerTableViewController(std::optional<std::string> deviceName)
    : platform::TableViewController(platform::TableViewStyle::Grouped)
    , m_deviceName(std::move(deviceName))
{
    setTitle(platform::localized("cSharzAdadeer"));
}

const std::vector<platform::Value>& MPSharzAdadeerTableViewController::items()
{
    // Empty stands for not built yet: both rows are pushed in one go, so later calls return the
    // same filled vector.
    if (m_items.empty()) {
        auto item = [](const char* name, const char* icon, const char* pressed, const char* action) {
            auto made = platform::Value::dictionary();
            made["ItemName"] = platform::Value(platform::localized(name));
            made["ItemIconName"] = platform::Value(std::string(icon));
            made["ItemPressedIconName"] = platform::Value(std::string(pressed));
            made["ItemAction"] = platform::Value(std::string(action));
            return made;
        };
        m_items.push_back(item("cEmail", "icon-mail-normal", "icon-mail-pressed", "sendEmail"));
        m_items.push_back(item("cMessage", "icon-message-normal", "icon-message-pressed", "sendSMS"));
    }
    return m_items;
}

const std::shared_ptr<MPHeaderFooterTableView>& MPSharzAdadeerTableViewController::footerView()
{
    if (!m_footerView) {
        const bool pad = wsow_screens::isPadIdiom();
        m_footerView = platform::makeView<MPHeaderFooterTableView>();
        // The width goes in before the measuring below, which reads it back through
        // estimatedWidth.
        m_footerView->setEstimatedWidth(pad ? share_table_detail::kPadFooterWidth : platform::Screen::main().bounds().size.width);
        m_footerView->setTitleAlignment(platform::TextAlignment::Center);
        m_footerView->setTitleColor(platform::Color(0.56, 0.56, 0.56, 1));
        m_footerView->setTitleFont(wsow_screens::regularFont(13));
        const double side = pad ? 20 : 15;
        m_footerView->setInsets({ 5, side, 5, side });
        m_footerView->setTitle(platform::localized("cYouCanUseEasyMessage"));
        // Measured last, once width, font, insets and title are set, since a size taken earlier
        // would miss them; 10000 is a height bound that leaves the text room to wrap.
        m_footerView->setFrame({ { 0, 0 }, m_footerView->sizeThatFits({ m_footerView->estimatedWidth(), 10000 }) });
    }
    return m_footerView;
}

void MPSharzAdadeerTableViewController::viewDidLoad()
{
    platform::TableViewController::viewDidLoad();
    // Without a builder the table keeps the platform's look, and the bar is styled only inside a
    // navigation controller.
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this)) {
        builder->setupTableView(*tableView());
        if (auto* navigation = navigationController())
            builder->setupNavigationBar(navigation->navigationBar());
    }
    UIViewController_UIAdditions::setupCloseButtonItem(*this);
    tableView()->setTableFooterView(footerView());
}

void MPSharzAdadeerTableViewController::viewWillAppear(bool animated)
{
    platform::TableViewController::viewWillAppear(animated);
    // Sent on each appearance, not once per load.
    wsow_screens::trackScreenView("/share-printer");
}

unsigned MPSharzAdadeerTableViewController::supportedInterfaceOrientations() const
{
    return wsow_screens::isPadIdiom() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

platform::TableViewCellRef MPSharzAdadeerTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto cell = table.dequeueReusableCell(share_table_detail::kCellIdentifier);
    if (!cell)
        cell = std::make_shared<platform::TableViewCell>(platform::TableViewCellStyle::Default, share_table_detail::kCellIdentifier);
    const auto& rows = items();
    // A path outside the rows gets the cell as it came, with no item read; the sign is checked
    // before the cast, which would turn -1 into a huge index.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size())
        return cell;
    const auto& item = rows[static_cast<std::size_t>(path.row)];
    cell->imageView().setImage(platform::Image::named(item["ItemIconName"].stringValue()));
    cell->imageView().setHighlightedImage(platform::Image::named(item["ItemPressedIconName"].stringValue()));
    cell->textLabel().setText(item["ItemName"].stringValue());
    cell->setAccessoryType(platform::TableViewCellAccessoryType::DisclosureIndicator);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    // Set after setupCell so that 17 points stands whatever font the builder gave.
    cell->textLabel().setFont(wsow_screens::regularFont(17));
    return cell;
}

double MPSharzAdadeerTableViewController::heightForRow(platform::TableView& table, const platform::IndexPath& path)
{
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        return builder->heightForRowAtIndexPath(path, table);
    return 44;
}

void MPSharzAdadeerTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    table.deselectRow(path, true);
    const auto& rows = items();
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= rows.size())
        return;
    const auto action = rows[static_cast<std::size_t>(path.row)]["ItemAction"].stringValue();
    if (action == "sendEmail")
        sendEmail();
    else if (action == "sendSMS")
        sendSMS();
}

void MPSharzAdadeerTableViewController::performSharzAdadeerActionWithType(unsigned type)
{
    // Any type but e-mail gets the message texts, while type itself is passed on unchanged.
    const bool message = type != MPSharzAdadeerActionTypeEmail;
    const std::string title = platform::localized(message ? "cCannotSendMessage" : "cCannotSendEmail");
    if (!m_deviceName) {
        showAlertWithTitle(title, "Printer is unavailable.");
        return;
    }
    // The member holds the manager after this call returns, until the callback clears it.
    m_sharzAdadeerManager = std::make_shared<MPSharzAdadeerManager>();
    // The screen owns the manager, so a strong capture in its callback could keep the two alive
    // through each other; lock also covers a screen that is gone when the result comes.
    std::weak_ptr<MPSharzAdadeerTableViewController> weak = std::static_pointer_cast<MPSharzAdadeerTableViewController>(selfRef());
    m_sharzAdadeerManager->showShareControllerWithType(type, selfRef(), *m_deviceName, [weak, message, title](MPSharzAdadeerResult result) {
        auto self = weak.lock();
        if (!self)
            return;
        if (result == MPSharzAdadeerResultFailed)
            self->showAlertWithTitle(title,
                platform::localized(message ? "cCheckYourNetworkAndMessage_Message" : "cCheckYourNetworkAndEmail_Message"));
        // Cleared for sent, cancelled and failed alike, so a null manager tells that no invitation
        // is under way.
        self->m_sharzAdadeerManager = nullptr;
    });
}

void MPSharzAdadeerTableViewController::showAlertWithTitle(const std::string& title, const std::string& message)
{
    if (m_alertView && m_alertView->isVisible())
        return;
    // The delegate is empty, as closing the alert needs no answer; m_alertView stays set
    // afterwards, which is why isVisible and not a null check alone decides above.
    m_alertView = std::make_shared<platform::AlertView>(title, message, std::weak_ptr<platform::AlertViewDelegate>(), platform::localized("cOk"));
    m_alertView->show();
}
