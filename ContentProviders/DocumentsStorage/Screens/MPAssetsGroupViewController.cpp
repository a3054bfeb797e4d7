/*
 * Shows an album's photos in a collection view and turns taps into deliveries to a delegate. The
 * base class keeps the album, the selection mode flag and the picked photos; the two variants add
 * the bar layout and, on the phone, the navigation controller's toolbar. Grid callbacks read the
 * album afresh through assets(), while picks are held as asset references rather than positions.
 * Entering or leaving selection mode changes the flag first and then calls the virtual
 * setupNavigationItems, which reads it. The album's delegate link is made as the screen appears or
 * the album is replaced, and dropped after it disappears.
 */
#include "ContentProviders/DocumentsStorage/Screens/MPAssetsGroupViewController.h"

#include <algorithm>

#include "ContentProviders/DocumentsStorage/MPDocumentsStorageAnalytics.h"
#include "ContentProviders/DocumentsStorage/Screens/MPAssetCollectionViewCell.h"
#include "platform/foundation/Application.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "ui/UIViewController+UIAdditions.h"
#include "ui/shell/MPUIScreenBuilding.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPAssetsGroupViewController);
PLATFORM_DEFINE_CLASS(MPiPadAssetsGroupViewController);
PLATFORM_DEFINE_CLASS(MPiPhoneAssetsGroupViewController);

using namespace platform;

// The base leaves numberOfColumns and itemSpacing pure virtual, so one of the two variants has to
// be created here. The album stays null until updateWithAssetsGroup supplies one.
std::shared_ptr<MPAssetsGroupViewController> MPAssetsGroupViewController::assetsGroupViewControllerWithPresentingStyle(unsigned style)
{
    std::shared_ptr<MPAssetsGroupViewController> grid;
    if (Device::currentDevice()->userInterfaceIdiom() == UserInterfaceIdiom::Pad)
        grid = std::make_shared<MPiPadAssetsGroupViewController>();
    else
        grid = std::make_shared<MPiPhoneAssetsGroupViewController>();
    grid->setPresentingStyle(style);
    return grid;
}

std::shared_ptr<MPAssetsGroupViewController> MPAssetsGroupViewController::initWithAssetsGroup(const MPAssetsGroupRef& group,
    bool multipleSelectionEnabled)
{
    auto grid = assetsGroupViewControllerWithPresentingStyle(1);
    grid->m_group = group;
    grid->m_multipleSelectionEnabled = multipleSelectionEnabled;
    // Tells the destructor that there is an observer to remove; grids made directly by the factory
    // above never register one.
    grid->m_observesForeground = true;
    // The observer captures a weak pointer, so the registration does not keep the screen alive; a
    // notification that finds it gone does nothing.
    std::weak_ptr<ViewController> weak = grid;
    NotificationCenter::defaultCenter().addObserver(grid.get(), kApplicationWillEnterForegroundNotification, nullptr, [weak](const Notification&) {
        if (auto self = std::static_pointer_cast<MPAssetsGroupViewController>(weak.lock()))
            self->reloadData();
    });
    return grid;
}

// Both removals go by the raw pointer, since no shared pointer to the object can be obtained any
// more once its destructor runs. The album may outlive this screen, so the link is cut here even
// if viewDidDisappear never ran.
MPAssetsGroupViewController::~MPAssetsGroupViewController()
{
    if (m_observesForeground)
        NotificationCenter::defaultCenter().removeObserver(this);
    if (m_group)
        m_group->removeDelegate(this);
}

std::shared_ptr<MPAssetsGroupDelegate> MPAssetsGroupViewController::asGroupDelegate()
{
    // The aliasing constructor yields a pointer to the delegate base that shares ownership with
    // the whole controller, so no second owner count arises.
    return std::shared_ptr<MPAssetsGroupDelegate>(selfRef(), static_cast<MPAssetsGroupDelegate*>(this));
}

void MPAssetsGroupViewController::joinGroup()
{
    if (m_group)
        m_group->addDelegate(asGroupDelegate());
}

void MPAssetsGroupViewController::leaveGroup()
{
    if (m_group)
        m_group->removeDelegate(this);
}

// Without an album this gives an empty list, which lets the grid callbacks work without null
// checks of their own: numberOfItems then answers 0.
std::vector<MPAssetRef> MPAssetsGroupViewController::assets() const
{
    return m_group ? m_group->assets() : std::vector<MPAssetRef> {};
}

// Asking for view() first makes the view load, and viewDidLoad creates the collection view. Code
// that must not force loading, such as reloadData, tests m_collectionView instead.
std::shared_ptr<CollectionView> MPAssetsGroupViewController::collectionView()
{
    (void)view();
    return m_collectionView;
}

// Wraps a custom button in a bar item. The button carries the images and the touch handling, so
// its own enabled state matters as well as the item's; see setPrintEnabled.
std::shared_ptr<BarButtonItem> MPAssetsGroupViewController::imageButtonItem(const char* normal, const char* pressed, const char* disabled,
    const char* fallbackTitleKey, std::function<void()> action)
{
    auto button = Button::withType(ButtonType::Custom);
    button->setFrame({ 0, 0, 44, 44 });
    auto image = Image::named(normal);
    if (!image) {
        button->setTitle(localized(fallbackTitleKey), ControlStateNormal);
        button->setTitleColor(Color::systemBlue(), ControlStateNormal);
        button->setTitleColor(Color::lightGray(), ControlStateDisabled);
        // The width follows the title but never drops below 44: a title 70 wide gives 70, one 30
        // wide gives 44.
        button->setFrame({ 0, 0, std::max(44.0, button->sizeThatFits({ 200, 44 }).width), 44 });
    }
    button->setImage(image, ControlStateNormal);
    button->setImage(Image::named(pressed), ControlStateHighlighted);
    if (disabled)
        button->setImage(Image::named(disabled), ControlStateDisabled);
    button->setExclusiveTouch(true);
    button->addAction([action = std::move(action)](Control&) { action(); }, ControlEventTouchUpInside);
    return std::make_shared<BarButtonItem>(button);
}

// The bar items hold the screen weakly: the screen owns them.
std::shared_ptr<BarButtonItem> MPAssetsGroupViewController::printBarButton()
{
    // Built on first use and then kept, so the same item can be enabled, disabled and placed again
    // each time the bars are set up. The other three button getters work the same way.
    if (!m_printBarButton) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_printBarButton = imageButtonItem("icon-print-normal", "icon-print-pressed", "icon-print-disabled", "cPrint", [weak] {
            if (auto self = std::static_pointer_cast<MPAssetsGroupViewController>(weak.lock()))
                self->printPhotos();
        });
    }
    return m_printBarButton;
}

std::shared_ptr<BarButtonItem> MPAssetsGroupViewController::selectButton()
{
    if (!m_selectButton) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_selectButton = imageButtonItem("icon-select-normal", "icon-select-pressed", nullptr, "cSelect", [weak] {
            if (auto self = std::static_pointer_cast<MPAssetsGroupViewController>(weak.lock()))
                self->selectPhotos();
        });
    }
    return m_selectButton;
}

std::shared_ptr<BarButtonItem> MPAssetsGroupViewController::selectAllBarButton()
{
    if (!m_selectAllBarButton) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_selectAllBarButton = std::make_shared<BarButtonItem>(localized("cSelectAll"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto self = std::static_pointer_cast<MPAssetsGroupViewController>(weak.lock()))
                self->selectAll();
        });
        // The tag, not the title, is what selectAll reads to choose its direction, so the two must
        // change together, as they do in updateSelectAllButton.
        m_selectAllBarButton->setTag(kMPSelectAllTag);
    }
    return m_selectAllBarButton;
}

std::shared_ptr<BarButtonItem> MPAssetsGroupViewController::cancelButton()
{
    if (!m_cancelButton) {
        std::weak_ptr<ViewController> weak = selfRef();
        m_cancelButton = std::make_shared<BarButtonItem>(localized("cCancel"), BarButtonItemStyle::Plain, [weak](BarButtonItem&) {
            if (auto self = std::static_pointer_cast<MPAssetsGroupViewController>(weak.lock()))
                self->cancelSelectionMode();
        });
    }
    return m_cancelButton;
}

// The item wraps a Button as its custom view, and both are switched so that the button shows its
// disabled look and ignores touches. The getter creates the item if need be, so this may be called
// before the bars are set up.
void MPAssetsGroupViewController::setPrintEnabled(bool enabled)
{
    auto item = printBarButton();
    item->setEnabled(enabled);
    if (auto button = std::dynamic_pointer_cast<Button>(item->customView()))
        button->setEnabled(enabled);
}

void MPAssetsGroupViewController::loadView()
{
    // The size is only a starting frame; the collection view takes its bounds in viewDidLoad and
    // follows later changes through its mask.
    auto root = makeView<View>(Rect { 0, 0, 320, 480 });
    root->setBackgroundColor(Color::whiteColor());
    setView(root);
}

void MPAssetsGroupViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    auto root = view();
    m_collectionView = makeView<CollectionView>(root->bounds(), std::make_shared<CollectionViewFlowLayout>());
    m_collectionView->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    m_collectionView->setBackgroundColor(Color::whiteColor());
    // cellForItem casts to this cell class without a check, so the identifier must stay registered
    // for it.
    m_collectionView->registerCell(kMPAssetCellIdentifier, [] { return makeView<MPAssetCollectionViewCell>(); });
    auto self = selfRef();
    m_collectionView->setDataSource(std::shared_ptr<CollectionViewDataSource>(self, static_cast<CollectionViewDataSource*>(this)));
    m_collectionView->setDelegate(std::shared_ptr<CollectionViewDelegate>(self, static_cast<CollectionViewDelegate*>(this)));
    root->addSubview(m_collectionView);
}

void MPAssetsGroupViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Joining comes before the enumeration, so that updates the walk reports can already reach
    // assetsGroupDidUpdate.
    joinGroup();
    if (m_group) {
        m_group->enumerateAutomatically();
        setTitle(m_group->name());
    }
    reloadData();
}

// Leaving the screen ends selection mode too, so the picks do not survive until the next
// appearance. The call is virtual: on the phone it also hides the toolbar.
void MPAssetsGroupViewController::viewDidDisappear(bool animated)
{
    ViewController::viewDidDisappear(animated);
    leaveGroup();
    cancelSelectionMode();
}

void MPAssetsGroupViewController::updateWithAssetsGroup(const MPAssetsGroupRef& group)
{
    // Must run before m_group is replaced, because leaveGroup works on the current album;
    // afterwards the old one would still hold this screen as its delegate.
    leaveGroup();
    m_group = group;
    if (m_group) {
        setTitle(m_group->name());
        joinGroup();
        m_group->enumerateAutomatically();
    }
    // The picks belong to the previous album, so they are dropped before the grid shows the new
    // one.
    cancelSelectionMode();
    reloadData();
}

void MPAssetsGroupViewController::reloadData()
{
    if (m_collectionView)
        m_collectionView->reloadData();
}

int MPAssetsGroupViewController::numberOfItems(CollectionView&, int) { return static_cast<int>(assets().size()); }

CollectionViewCellRef MPAssetsGroupViewController::cellForItem(CollectionView& collection, const IndexPath& path)
{
    auto cell = std::static_pointer_cast<MPAssetCollectionViewCell>(collection.dequeueReusableCell(kMPAssetCellIdentifier, path));
    const auto photos = assets();
    // The album is read again on each call and may have shrunk since the grid counted its items,
    // hence the range check.
    if (path.item() < static_cast<int>(photos.size()))
        cell->setImage(photos[static_cast<std::size_t>(path.item())]->thumbnail());
    return cell;
}

// Divides the width left after the gaps between columns into square cells. On the phone, with 4
// columns and spacing 1, a width of 320 gives (320 - 3) / 4 = 79.25; on the tablet, with 6 columns
// and spacing 2, a width of 768 gives (768 - 10) / 6, about 126.3.
Size MPAssetsGroupViewController::sizeForItem(CollectionView&, const IndexPath&)
{
    const int columns = numberOfColumns();
    const double side = (view()->bounds().size.width - itemSpacing() * (columns - 1)) / columns;
    return { side, side };
}

void MPAssetsGroupViewController::didSelectItem(CollectionView& collection, const IndexPath& path)
{
    const auto photos = assets();
    if (path.item() >= static_cast<int>(photos.size()))
        return;
    // Refers into the local copy of the list, so it stays valid even if the delegate changes the
    // album during the call below.
    const auto& asset = photos[static_cast<std::size_t>(path.item())];
    if (!m_inSelectionMode) {
        // Outside selection mode a tap selects nothing: the photo goes at once.
        collection.deselectItem(path, false);
        if (auto d = delegate())
            d->assetsGroupViewControllerDidSelectAssets(*this, { asset });
        return;
    }
    // Keeps each photo in the list once. The order of the list is the order in which the photos
    // are handed over.
    if (std::find(m_selectedAssets.begin(), m_selectedAssets.end(), asset) == m_selectedAssets.end())
        m_selectedAssets.push_back(asset);
    setPrintEnabled(!m_selectedAssets.empty());
    updateSelectAllButton();
}

void MPAssetsGroupViewController::didDeselectItem(CollectionView&, const IndexPath& path)
{
    // Outside selection mode no picks are kept, so there is nothing to take back.
    if (!m_inSelectionMode)
        return;
    const auto photos = assets();
    if (path.item() < static_cast<int>(photos.size()))
        std::erase(m_selectedAssets, photos[static_cast<std::size_t>(path.item())]);
    setPrintEnabled(!m_selectedAssets.empty());
    updateSelectAllButton();
}

// Offers deselecting only when every photo of the album is picked. With three photos and two
// picked the button still selects all; the third pick turns it round. An empty album counts as not
// all picked, since all_of alone would be true for it.
void MPAssetsGroupViewController::updateSelectAllButton()
{
    auto button = selectAllBarButton();
    const auto photos = assets();
    const bool all = !photos.empty() && std::all_of(photos.begin(), photos.end(), [&](const MPAssetRef& asset) {
        return std::find(m_selectedAssets.begin(), m_selectedAssets.end(), asset) != m_selectedAssets.end();
    });
    button->setTitle(localized(all ? "cDeselectAll" : "cSelectAll"));
    button->setTag(all ? kMPDeselectAllTag : kMPSelectAllTag);
}

void MPAssetsGroupViewController::selectPhotos()
{
    if (!m_multipleSelectionEnabled)
        return;
    // Each round of selection starts empty. The flag must be set before setupNavigationItems,
    // which chooses the bar buttons by it.
    m_selectedAssets.clear();
    m_inSelectionMode = true;
    collectionView()->setAllowsMultipleSelection(true);
    setupNavigationItems();
}

void MPAssetsGroupViewController::cancelSelectionMode()
{
    // The repeated calls from viewDidDisappear and updateWithAssetsGroup end here when no
    // selection is under way.
    if (!m_inSelectionMode)
        return;
    m_inSelectionMode = false;
    m_selectedAssets.clear();
    setupNavigationItems();
    if (m_collectionView) {
        m_collectionView->setAllowsMultipleSelection(false);
        for (const auto& path : m_collectionView->indexPathsForSelectedItems())
            m_collectionView->deselectItem(path, false);
    }
}

// The button's tag decides the direction. With multiple selection off, the deselecting branch runs
// whatever the tag says.
void MPAssetsGroupViewController::selectAll()
{
    auto collection = collectionView();
    const auto photos = assets();
    if (selectAllBarButton()->tag() == kMPSelectAllTag && m_multipleSelectionEnabled) {
        for (std::size_t i = 0; i < photos.size(); ++i) {
            if (std::find(m_selectedAssets.begin(), m_selectedAssets.end(), photos[i]) != m_selectedAssets.end())
                continue;
            // Photos already picked keep their place and the rest follow in grid order: with B
            // picked from A, B, C the list becomes B, A, C. Recording the photo before selectItem
            // means didSelectItem would find it there and not add it twice.
            m_selectedAssets.push_back(photos[i]);
            collection->selectItem(IndexPath::forItem(static_cast<int>(i), 0), false);
        }
        setPrintEnabled(true);
    } else {
        // The picks are looked up to find which cells to deselect, so the list may be cleared only
        // after this loop.
        for (std::size_t i = 0; i < photos.size(); ++i)
            if (std::find(m_selectedAssets.begin(), m_selectedAssets.end(), photos[i]) != m_selectedAssets.end())
                collection->deselectItem(IndexPath::forItem(static_cast<int>(i), 0), false);
        m_selectedAssets.clear();
        setPrintEnabled(false);
    }
    updateSelectAllButton();
}

void MPAssetsGroupViewController::printPhotos()
{
    // A copy, because the delegate may end selection mode and so clear m_selectedAssets while it
    // is still using the list; the count sent below also comes from the copy.
    const auto chosen = m_selectedAssets;
    reloadData();
    if (auto d = delegate())
        d->assetsGroupViewControllerDidSelectAssets(*this, chosen);
    MPDocumentsStorageAnalytics::sendEvent("Multiple image selection used", std::to_string(chosen.size()));
}

// The shared part acts only when multiple selection is off: a back button and no toolbar items.
// With it on, the variants fill the bars themselves.
void MPAssetsGroupViewController::setupNavigationItems()
{
    if (m_multipleSelectionEnabled)
        return;
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    setToolbarItems({});
}

void MPAssetsGroupViewController::assetsGroupDidUpdate(MPAssetsGroup&)
{
    if (m_inSelectionMode && !m_selectedAssets.empty()) {
        // Drops only the photos that are no longer valid, so the remaining picks keep their order
        // through an album update. If none is left, there is nothing to print and the button goes
        // grey.
        std::erase_if(m_selectedAssets, [](const MPAssetRef& asset) { return !asset->isValid(); });
        if (m_selectedAssets.empty())
            setPrintEnabled(false);
    }
    reloadData();
}

// Tablet: the buttons stand in the navigation bar.

void MPiPadAssetsGroupViewController::viewDidLoad()
{
    MPAssetsGroupViewController::viewDidLoad();
    setupNavigationItems();
}

void MPiPadAssetsGroupViewController::viewWillAppear(bool animated)
{
    // The base call comes first; the bars are then rebuilt, which picks up a change of presenting
    // style or of multiple selection made since the view loaded.
    MPAssetsGroupViewController::viewWillAppear(animated);
    setupNavigationItems();
}

void MPiPadAssetsGroupViewController::selectPhotos()
{
    MPAssetsGroupViewController::selectPhotos();
    setupNavigationItems();
}

void MPiPadAssetsGroupViewController::setupNavigationItems()
{
    MPAssetsGroupViewController::setupNavigationItems();
    auto& item = navigationItem();
    if (!multipleSelectionEnabled()) {
        item.setRightBarButtonItems({});
        return;
    }
    if (inMultipleSelectionMode()) {
        // Selection mode starts with no picks, so print stays off until didSelectItem or selectAll
        // turns it on.
        setPrintEnabled(false);
        auto space = std::make_shared<BarButtonItem>(BarButtonSystemItem::FixedSpace);
        space->setWidth(20);
        item.setRightBarButtonItems({ printBarButton(), space, cancelButton() });
        // Style 0 uses the left side for select-all and has no back button; with other styles the
        // back button takes that place.
        if (presentingStyle() == 0)
            item.setLeftBarButtonItems({ selectAllBarButton() });
        else
            UIViewController_UIAdditions::setupBackButtonItem(*this);
        updateSelectAllButton();
    } else {
        item.setRightBarButtonItems({ selectButton() });
        if (presentingStyle() == 0)
            item.setLeftBarButtonItems({});
        else
            UIViewController_UIAdditions::setupBackButtonItem(*this);
    }
}

// Phone: select and cancel in the navigation bar, select-all and print in
// the toolbar while selecting.

void MPiPhoneAssetsGroupViewController::viewDidLoad()
{
    MPAssetsGroupViewController::viewDidLoad();
    setupNavigationItems();
}

void MPiPhoneAssetsGroupViewController::viewWillAppear(bool animated)
{
    MPAssetsGroupViewController::viewWillAppear(animated);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
}

// The toolbar belongs to the navigation controller, not to this screen, so left visible it would
// stay on over the next screen.
void MPiPhoneAssetsGroupViewController::viewWillDisappear(bool animated)
{
    MPAssetsGroupViewController::viewWillDisappear(animated);
    if (auto* navigation = navigationController())
        navigation->setToolbarHidden(true, true);
}

void MPiPhoneAssetsGroupViewController::selectPhotos()
{
    MPAssetsGroupViewController::selectPhotos();
    // The base call returns without entering selection mode in this case, and the toolbar must
    // then stay hidden.
    if (!multipleSelectionEnabled())
        return;
    if (auto* navigation = navigationController()) {
        if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
            builder->setupGrayToolbar(navigation->toolbar());
        navigation->setToolbarHidden(false, true);
    }
}

void MPiPhoneAssetsGroupViewController::printPhotos()
{
    MPAssetsGroupViewController::printPhotos();
    if (auto* navigation = navigationController())
        navigation->setToolbarHidden(true, true);
}

// Hides the toolbar and restores the back button before the base call, which returns early outside
// selection mode; both therefore happen even when there is no selection to end.
void MPiPhoneAssetsGroupViewController::cancelSelectionMode()
{
    if (auto* navigation = navigationController())
        navigation->setToolbarHidden(true, true);
    UIViewController_UIAdditions::setupBackButtonItem(*this);
    MPAssetsGroupViewController::cancelSelectionMode();
}

void MPiPhoneAssetsGroupViewController::setupNavigationItems()
{
    MPAssetsGroupViewController::setupNavigationItems();
    if (!multipleSelectionEnabled()) {
        navigationItem().setRightBarButtonItems({});
        return;
    }
    if (inMultipleSelectionMode()) {
        navigationItem().setRightBarButtonItem(cancelButton());
        setPrintEnabled(false);
        // Only fills the toolbar. Showing it is left to selectPhotos, which does so after the base
        // call has come through here.
        setToolbarItems({ selectAllBarButton(), std::make_shared<BarButtonItem>(BarButtonSystemItem::FlexibleSpace), printBarButton() });
        updateSelectAllButton();
    } else {
        navigationItem().setRightBarButtonItem(selectButton());
        setToolbarItems({});
    }
}
