/*
 * Runs a grouped table whose rows come from section objects, with a footer of links under it.
 * sections() is the one source for row counts, cells, headers and footers, and choosing a row in
 * the first section switches usage tracking. viewDidLoad fills the table through virtual hooks
 * that subclasses replace, and footerView assembles the footer from several more. Link taps come
 * back through linkLabel. The learn-more screen is kept in m_learnMore until it has been hidden,
 * and that field being set also marks it as open.
 */
#include "app/agreements/MPPrivacySettingsTableViewController.h"

#include <algorithm>
#include <cmath>

#include "app/agreements/MPAgreementsTableViewController.h"
#include "app/agreements/MPUsageTrackingTableViewSection.h"
#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_CLASS(MPPrivacySettingsTableViewController);

namespace privacy_settings_detail {

bool isPad()
{
    return platform::Device::currentDevice()->userInterfaceIdiom() == platform::UserInterfaceIdiom::Pad;
}

MPPrivacySettingsTableViewController::SectionFactory& suppliesShoppingSectionFactory()
{
    static MPPrivacySettingsTableViewController::SectionFactory factory;
    return factory;
}

platform::Font regularFont(double size)
{
    if (auto manager = MPUIManaging::sharedManager())
        if (auto builder = manager->defaultUIBuilder())
            return builder->regularCustomFontWithSize(size);
    return platform::Font::systemFont(size);
}

// The footer's links carry only a path ("about:" keeps them from being
// taken for pages anywhere).
std::shared_ptr<MPLinkLabel> makeLink(const char* key, const char* path)
{
    // For example "about:" + "privacy" gives a URL whose path, privacy, linkLabel compares later.
    // The parse result is dereferenced directly, so path must be text that parses.
    auto link = MPLinkLabel::linkWithText(platform::localized(key), *platform::URL::parse(std::string("about:") + path));
    link->setTranslatesAutoresizingMaskIntoConstraints(false);
    return link;
}

// The footer routes its links by path.
constexpr const char* kPrivacyLinkPath = "privacy";
constexpr const char* kLearnMoreLinkPath = "learnMore";

} // namespace privacy_settings_detail

// Has to be called before a controller first asks for its sections; those already built are kept
// and do not consult the factory again.
void MPPrivacySettingsTableViewController::setSuppliesShoppingSectionFactory(SectionFactory factory)
{
    privacy_settings_detail::suppliesShoppingSectionFactory() = std::move(factory);
}

MPPrivacySettingsTableViewController::MPPrivacySettingsTableViewController()
    : TableViewController(platform::TableViewStyle::Grouped)
{
    navigationItem().setTitle(platform::localized("cPrivacySettings"));
}

MPPrivacySettingsTableViewController::~MPPrivacySettingsTableViewController()
{
    // Reads the fields and not the accessors, which would create the very objects being let go.
    // The links and the screen are shared and may live on, so their delegates are cleared.
    if (m_privacyLink)
        m_privacyLink->setDelegate({});
    if (m_learnMoreLink)
        m_learnMoreLink->setDelegate({});
    if (m_learnMore)
        m_learnMore->setDelegate({});
}

const std::vector<std::shared_ptr<MPTableViewSection>>& MPPrivacySettingsTableViewController::sections()
{
    // Filled once, with emptiness as the mark for not yet built. The usage tracking section goes
    // first because didSelectRow counts on index 0; the shopping section is left out if there is
    // no factory or it returns null.
    if (m_sections.empty()) {
        m_sections.push_back(std::make_shared<MPUsageTrackingTableViewSection>(provideBorderedCells()));
        if (const auto& factory = privacy_settings_detail::suppliesShoppingSectionFactory())
            if (auto shopping = factory(provideBorderedCells()))
                m_sections.push_back(std::move(shopping));
    }
    return m_sections;
}

const std::shared_ptr<MPLinkLabel>& MPPrivacySettingsTableViewController::privacyLink()
{
    if (!m_privacyLink) {
        m_privacyLink = privacy_settings_detail::makeLink("cVQOnlinePrivacyStatement", privacy_settings_detail::kPrivacyLinkPath);
        m_privacyLink->setFont(privacy_settings_detail::regularFont(linkFontSize()));
        m_privacyLink->setDelegate(std::static_pointer_cast<MPPrivacySettingsTableViewController>(selfRef()));
    }
    return m_privacyLink;
}

const std::shared_ptr<MPLinkLabel>& MPPrivacySettingsTableViewController::learnMoreLink()
{
    if (!m_learnMoreLink) {
        m_learnMoreLink = privacy_settings_detail::makeLink("cLearnMore", privacy_settings_detail::kLearnMoreLinkPath);
        m_learnMoreLink->setFont(privacy_settings_detail::regularFont(linkFontSize()));
        m_learnMoreLink->setDelegate(std::static_pointer_cast<MPPrivacySettingsTableViewController>(selfRef()));
    }
    return m_learnMoreLink;
}

double MPPrivacySettingsTableViewController::buttonSpacing() const
{
    return privacy_settings_detail::isPad() ? 20 : 10;
}

double MPPrivacySettingsTableViewController::bottomFooterSpace() const
{
    return privacy_settings_detail::isPad() ? 25 : 10;
}

std::map<std::string, platform::ViewRef> MPPrivacySettingsTableViewController::footerConstraintsMap()
{
    return { { "privacyButton", privacyLink() }, { "learnMoreButton", learnMoreLink() } };
}

std::map<std::string, double> MPPrivacySettingsTableViewController::footerConstraintsMetrics() const
{
    return { { "buttonSpacing", buttonSpacing() }, { "bottomMargin", bottomFooterSpace() } };
}

std::string MPPrivacySettingsTableViewController::verticalFooterContrainsFormat() const
{
    // Names in brackets are keys of footerConstraintsMap, the bare names keys of
    // footerConstraintsMetrics; a subclass that changes this text has to supply both. The >=0 gap
    // on top takes the spare height and keeps the links at the bottom.
    return "V:|-(>=0)-[privacyButton]-buttonSpacing-[learnMoreButton]-bottomMargin-|";
}

double MPPrivacySettingsTableViewController::footerEstimatedHeight()
{
    auto size = tableView()->bounds().size;
    // With both links 15 high on a phone: 15 + 15 + 10 + 10 = 50. viewDidLayoutSubviews uses the
    // result as its lower limit.
    return learnMoreLink()->sizeThatFits(size).height + privacyLink()->sizeThatFits(size).height + buttonSpacing() + 10;
}

const std::shared_ptr<platform::View>& MPPrivacySettingsTableViewController::footerView()
{
    if (!m_footerView) {
        using platform::LayoutConstraint;
        auto table = tableView();
        m_footerView = platform::makeView<platform::View>(platform::Rect { 0, 0, table->bounds().size.width, footerEstimatedHeight() });
        unsigned mask = platform::AutoresizingFlexibleWidth;
        if (privacy_settings_detail::isPad())
            mask |= platform::AutoresizingFlexibleTopMargin;
        m_footerView->setAutoresizingMask(mask);
        auto views = footerConstraintsMap();
        // The views are all added in this first pass, since the vertical format below ties several
        // of them together. The map's order by name does not affect the layout; the format decides
        // what is above what.
        for (const auto& [name, view] : views) {
            view->setTranslatesAutoresizingMaskIntoConstraints(false);
            m_footerView->addSubview(view);
            m_footerView->addConstraints(LayoutConstraint::withVisualFormat("H:|-(>=0)-[" + name + "]-(>=0)-|", 0, {}, views));
        }
        m_footerView->addConstraints(LayoutConstraint::withVisualFormat(verticalFooterContrainsFormat(), 0, footerConstraintsMetrics(), views));
        for (const auto& [name, view] : views)
            m_footerView->addConstraint(LayoutConstraint::make(view, platform::LayoutAttribute::CenterX, platform::LayoutRelation::Equal,
                m_footerView, platform::LayoutAttribute::CenterX));
        m_footerView->addConstraints(additionalFooterConstraints());
    }
    return m_footerView;
}

const std::shared_ptr<MPLearnMoreViewController>& MPPrivacySettingsTableViewController::learnMoreStatementController()
{
    if (!m_learnMore) {
        // The class comes from a virtual hook, so a subclass can pick another screen; if what it
        // instantiates is no learn-more controller, the plain one is used.
        auto made = std::dynamic_pointer_cast<MPLearnMoreViewController>(learnMoreControllerClass().instantiate());
        setLearnMoreStatementController(made ? made : std::make_shared<MPLearnMoreViewController>());
    }
    return m_learnMore;
}

void MPPrivacySettingsTableViewController::setLearnMoreStatementController(std::shared_ptr<MPLearnMoreViewController> controller)
{
    // The old screen is cut off first, so that one still alive cannot report here after being
    // replaced. Null is a valid argument and clears the slot.
    if (m_learnMore)
        m_learnMore->setDelegate({});
    m_learnMore = std::move(controller);
    if (m_learnMore)
        m_learnMore->setDelegate(std::static_pointer_cast<MPPrivacySettingsTableViewController>(selfRef()));
}

void MPPrivacySettingsTableViewController::setupNavigation()
{
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    if (auto* navigation = navigationController())
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupNavigationBar(navigation->navigationBar());
}

void MPPrivacySettingsTableViewController::viewDidLoad()
{
    TableViewController::viewDidLoad();
    auto table = tableView();
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupTableView(*table);
    if (auto header = tableViewHeader())
        table->setTableHeaderView(header);
    if (auto footer = tableViewFooter())
        table->setTableFooterView(footer);
    setupNavigation();
}

void MPPrivacySettingsTableViewController::viewWillAppear(bool animated)
{
    TableViewController::viewWillAppear(animated);
    auto& environment = MPGANEnvironment::environment();
    // Checked on every appearance and not once at load, so a changed setting counts from the next
    // one.
    if (!environment.isTrackingEnabled())
        return;
    // Sent at once through the default tracker, not held back.
    auto hit = MPGANHitBuilder::screenView();
    // In the Google Analytics protocol &cd is the screen name; the first custom dimension carries
    // the user identifier.
    hit["&cd"] = std::string(MPGANVocabularyText(MPGANText::ScreenPrivacySettings));
    hit[MPGANHitBuilder::customDimensionKey(1)] = MPGANUniqueUserIdentifier();
    if (auto tracker = environment.client()->defaultTracker())
        tracker->send(hit);
}

void MPPrivacySettingsTableViewController::viewDidLayoutSubviews()
{
    TableViewController::viewDidLayoutSubviews();
    // Tests the field and not footerView(), which would build the footer just because a layout
    // pass ran.
    if (!m_footerView)
        return;
    // The footer fills what the table leaves below its rows, never less than
    // its own height; as layouts run at every size the view passes through
    // (the full window first, then below the bar), it shrinks back too.
    auto table = tableView();
    auto frame = m_footerView->frame();
    const double room = table->bounds().size.height - frame.origin.y;
    // With an own height of 50 and the footer starting at 400, a table 568 high gives 168; once
    // the table shrinks to 504 it gives 104. If rows push the start to 480, the room is only 24
    // and 50 wins.
    const double height = std::max(footerEstimatedHeight(), room);
    // Handing the footer back can cause another layout pass; the half-point threshold lets that
    // pass end without a further change.
    if (std::abs(height - frame.size.height) > 0.5) {
        frame.size.height = height;
        m_footerView->setFrame(frame);
        table->setTableFooterView(m_footerView); // the table takes the new height
    }
}

unsigned MPPrivacySettingsTableViewController::supportedInterfaceOrientations() const
{
    return privacy_settings_detail::isPad() ? platform::OrientationMaskLandscape : platform::OrientationMaskPortrait;
}

MPTableViewSection* MPPrivacySettingsTableViewController::sectionAt(int index)
{
    const auto& all = sections();
    // The sign is tested before the cast, since -1 would turn into a huge size_t. Callers get null
    // for an index out of range and must check for it.
    return index >= 0 && static_cast<std::size_t>(index) < all.size() ? all[static_cast<std::size_t>(index)].get() : nullptr;
}

int MPPrivacySettingsTableViewController::numberOfSections(platform::TableView&)
{
    return static_cast<int>(sections().size());
}

int MPPrivacySettingsTableViewController::numberOfRows(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? static_cast<int>(s->cells().size()) : 0;
}

platform::TableViewCellRef MPPrivacySettingsTableViewController::cellForRow(platform::TableView& table, const platform::IndexPath& path)
{
    auto* s = sectionAt(path.section);
    if (!s || path.row < 0 || static_cast<std::size_t>(path.row) >= s->cells().size())
        return std::make_shared<platform::TableViewCell>();
    auto cell = s->cells()[static_cast<std::size_t>(path.row)];
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        builder->setupCell(*cell, table, path);
    // Comes after setupCell so that this font stays, whatever the builder chose.
    cell->textLabel().setFont(privacy_settings_detail::regularFont(17));
    return cell;
}

std::shared_ptr<platform::View> MPPrivacySettingsTableViewController::viewForHeader(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? s->headerView() : nullptr;
}

std::shared_ptr<platform::View> MPPrivacySettingsTableViewController::viewForFooter(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    return s ? s->footerView() : nullptr;
}

double MPPrivacySettingsTableViewController::heightForHeader(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    auto view = s ? s->headerView() : nullptr;
    // Takes the height the section's view already has; a section without a header view takes no
    // room.
    return view ? view->bounds().size.height : 0;
}

double MPPrivacySettingsTableViewController::heightForFooter(platform::TableView&, int section)
{
    auto* s = sectionAt(section);
    auto view = s ? s->footerView() : nullptr;
    return view ? view->bounds().size.height : 0;
}

void MPPrivacySettingsTableViewController::didSelectRow(platform::TableView& table, const platform::IndexPath& path)
{
    // Only the usage tracking section reacts: row 0 turns tracking on, row 1 turns it off.
    if (path.section != 0 || path.row > 1)
        return;
    MPGANEnvironment::environment().enableGATracking(path.row == 0);
    table.deselectRow(path, true);
    // The setting is changed first, then the section updates itself, and the table reloads last so
    // that it fetches cells that are up to date.
    if (auto* s = sectionAt(0))
        s->update();
    table.reloadData();
}

void MPPrivacySettingsTableViewController::linkLabel(MPLinkLabel&, const platform::URL& url)
{
    auto path = url.path();
    if (path == privacy_settings_detail::kLearnMoreLinkPath)
        showLearnMoreStatement();
    else if (path == privacy_settings_detail::kPrivacyLinkPath)
        showPrivacyStatement();
}

void MPPrivacySettingsTableViewController::showPrivacyStatement()
{
    MPLearnMoreViewController::showPrivacyStatement();
}

void MPPrivacySettingsTableViewController::showLearnMoreStatement()
{
    // A second tap is ignored while the screen is up. The field is read directly, because
    // learnMoreStatementController() would create the controller and make this test true each
    // time.
    if (m_learnMore || dynamic_cast<MPLearnMoreViewController*>(presentedViewController()))
        return;
    // Looked up before the controller is made: had one been created with nowhere to show it,
    // m_learnMore would stay set and block later taps.
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return;
    auto navigation = std::make_shared<MPNavigationController>(learnMoreStatementController());
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::CurrentContext);
    main->showModalController(navigation, true, {});
}

void MPPrivacySettingsTableViewController::learnMoreViewControllerDidFinish(MPLearnMoreViewController&)
{
    auto main = UIViewController_UIAdditions::mainToolbarController();
    std::weak_ptr<MPPrivacySettingsTableViewController> weak = std::static_pointer_cast<MPPrivacySettingsTableViewController>(selfRef());
    // Handed to the hiding call to run afterwards, so the slot keeps the screen until then;
    // clearing it lets showLearnMoreStatement open a fresh one. The weak reference covers this
    // controller being gone by that time.
    auto forget = [weak] {
        if (auto self = weak.lock())
            self->setLearnMoreStatementController(nullptr);
    };
    // With no toolbar controller there is nothing to hide through, so the slot is cleared right
    // away and the link works again.
    if (main)
        main->hideModalViewControllerAnimated(true, forget);
    else
        forget();
}
