/*
 * Shows the tools of the toolbar's data source as a grid of tiles and opens a tile's content on a
 * tap or for a URL. The data source supplies the items and their availability and has this
 * controller as its delegate, so state changes come back as refreshed tiles and dismiss requests
 * as a pop or a hidden modal screen. A tap pushes or presents by the item's style, while a URL
 * pushes. The flow layout computes the height, and the grid's background view forwards constraint
 * updates so that the height constraint follows it.
 */
#include "app/home/MPMainToolbarCollectionViewController.h"

#include <cmath>
#include <functional>

#include "app/analytics/MPGANEnvironment.h"
#include "app/analytics/MPGANVocabulary.h"
#include "platform/ui/Screen.h"
#include "ui/MPNavigationController.h"
#include "ui/UIViewController+UIAdditions.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPMainToolbarCollectionViewController);

namespace toolbar_collection_detail {

// 1/8388608, about 0.00000012. Height differences below this count as rounding and leave the
// constraint alone.
inline constexpr double kHeightTolerance = 1.0 / (1 << 23);

// "Hit %@" filled with the tile's analytics name.
std::string hitCategory(const std::string& name)
{
    std::string format(MPGANVocabularyText(MPGANText::HitArg));
    auto at = format.find("%@");
    // Replaces the two characters of the placeholder: "Hit %@" with the name "Scan" gives "Hit
    // Scan". A format without the placeholder is returned unchanged.
    return at == std::string::npos ? format : format.replace(at, 2, name);
}

// The grid's background: the layout tells it when the tile side changed,
// and its constraint update brings the toolbar's height along.
class ToolbarBackgroundView final : public platform::View {
public:
    std::function<void()> onUpdateConstraints;
    void updateConstraints() override
    {
        if (onUpdateConstraints)
            onUpdateConstraints();
    }
};

} // namespace toolbar_collection_detail

// The base class is initialised first and gets a copy of the pointer, so moving the parameter into
// the member afterwards is fine. Both hold the same layout.
MPMainToolbarCollectionViewController::MPMainToolbarCollectionViewController(std::shared_ptr<MPMainToolbarFlowLayout> layout)
    : CollectionViewController(layout)
    , m_toolbarLayout(std::move(layout))
{
}

const std::shared_ptr<MPMainToolbarDataSource>& MPMainToolbarCollectionViewController::toolbarDataSource()
{
    if (!m_toolbarDataSource) {
        m_toolbarDataSource = MPMainToolbarDataSource::create();
        // shared_from_this() needs a controller that is already owned by a shared_ptr, so the data
        // source must not be asked for in the constructor.
        m_toolbarDataSource->setDelegate(std::static_pointer_cast<MPMainToolbarCollectionViewController>(shared_from_this()));
    }
    return m_toolbarDataSource;
}

void MPMainToolbarCollectionViewController::viewDidLoad()
{
    auto grid = collectionView();
    grid->setBackgroundColor(platform::Color::whiteColor());
    grid->setScrollEnabled(false);
    grid->registerCell(kMPMainToolbarCollectionViewCellReuseIdentifier, [] { return platform::makeView<MPToolbarCell>(); });
    auto background = platform::makeView<toolbar_collection_detail::ToolbarBackgroundView>();
    // The callback holds the controller weakly: the controller owns the grid, which keeps the
    // background and its callback, so a strong reference would be a cycle.
    std::weak_ptr<platform::Object> weakSelf = weak_from_this();
    background->onUpdateConstraints = [weakSelf] {
        if (auto self = std::static_pointer_cast<MPMainToolbarCollectionViewController>(weakSelf.lock()))
            self->updateViewConstraints();
    };
    grid->setBackgroundView(background);
    CollectionViewController::viewDidLoad();
    // The first call creates the height constraint, so the toolbar has a height before the
    // background reports anything.
    updateViewConstraints();
}

void MPMainToolbarCollectionViewController::updateViewConstraints()
{
    double height = m_toolbarLayout->collectionViewHeight();
    // One constraint is kept and adjusted, as adding a new one for each height would leave
    // conflicting ones behind. A change from 200 to 210 is set; one from 200 to 200.00000001 is
    // not.
    if (m_toolbarHeightConstraint) {
        if (std::abs(m_toolbarHeightConstraint->constant() - height) >= toolbar_collection_detail::kHeightTolerance)
            m_toolbarHeightConstraint->setConstant(height);
    } else {
        m_toolbarHeightConstraint = platform::LayoutConstraint::make(view(), platform::LayoutAttribute::Height, platform::LayoutRelation::Equal, height);
        view()->addConstraint(m_toolbarHeightConstraint);
    }
    CollectionViewController::updateViewConstraints();
}

int MPMainToolbarCollectionViewController::numberOfItems(platform::CollectionView&, int)
{
    return static_cast<int>(toolbarDataSource()->numberOfItems());
}

platform::CollectionViewCellRef MPMainToolbarCollectionViewController::cellForItem(platform::CollectionView& view,
    const platform::IndexPath& indexPath)
{
    // The unchecked cast relies on viewDidLoad having registered MPToolbarCell under this
    // identifier.
    auto cell = std::static_pointer_cast<MPToolbarCell>(view.dequeueReusableCell(kMPMainToolbarCollectionViewCellReuseIdentifier, indexPath));
    cell->setExclusiveTouch(true);
    // The tag carries the item index, which lets updateToolbarCell find the item again without an
    // index path. It is set anew on each dequeue because cells are reused.
    cell->setTag(indexPath.item());
    // A size set on the controller wins; otherwise it is 20 on the tablet and 15 on the phone.
    double size = m_buttonTitleFontSize > 0 ? m_buttonTitleFontSize : (platform::isPadIdiom() ? 20 : 15);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*this))
        cell->titleLabel().setFont(builder->regularCustomFontWithSize(size));
    updateToolbarCell(*cell);
    return cell;
}

void MPMainToolbarCollectionViewController::updateToolbarCell(MPToolbarCell& cell)
{
    auto index = static_cast<std::size_t>(cell.tag());
    const auto& source = toolbarDataSource();
    // A visible cell can still carry an index past the end when the list has become shorter; it
    // then keeps what it shows.
    if (index >= source->numberOfItems())
        return;
    const auto& item = source->itemAtIndex(index);
    cell.setTitle(item->title().value_or(""));
    cell.setIcon(item->icon());
    cell.setHighlightedIcon(item->highlightedIcon());
    cell.setDisabledIcon(item->disabledIcon());
    cell.setFooterImage(item->footerImage());
    cell.setEnabled(source->isAvailableItemAtIndex(index));
}

// No cell at the path, or one of another class, counts as disabled.
bool MPMainToolbarCollectionViewController::isCellEnabledAtIndexPath(const platform::IndexPath& indexPath)
{
    auto cell = std::dynamic_pointer_cast<MPToolbarCell>(collectionView()->cellForItem(indexPath));
    return cell && cell->isEnabled();
}

void MPMainToolbarCollectionViewController::didSelectItem(platform::CollectionView& view, const platform::IndexPath& indexPath)
{
    // Deselects first, so that the tile does not stay selected whichever return below is taken.
    view.deselectItem(indexPath, false);
    if (!isCellEnabledAtIndexPath(indexPath))
        return;
    const auto& item = toolbarDataSource()->itemAtIndex(static_cast<std::size_t>(indexPath.item()));
    auto content = item->contentViewController();
    // The hit is sent before the content is checked, so an enabled tile that opens nothing is
    // still counted. A tile without an analytics name sends none.
    if (auto name = item->GANName())
        MPGANEnvironment::environment().trackEvent(toolbar_collection_detail::hitCategory(*name), std::nullopt, std::nullopt, 0);
    if (!content)
        return;
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return;
    if (item->presentationStyle() == MPContentPresentationStylePush) {
        main->pushController(content, true);
        return;
    }
    // Any style other than push is shown as a form sheet, inside a navigation controller of its
    // own so that the content has a navigation bar.
    auto navigation = std::make_shared<MPNavigationController>(content);
    if (auto builder = UIViewController_UIAdditions::UIBuilder(*navigation))
        builder->setupNavigationBar(navigation->navigationBar());
    navigation->setModalPresentationStyle(platform::ModalPresentationStyle::FormSheet);
    main->showModalController(navigation, true, nullptr);
}

void MPMainToolbarCollectionViewController::toolbarDataSourceShouldDismissItem(MPMainToolbarDataSource& source, std::size_t index)
{
    const auto& item = source.itemAtIndex(index);
    if (!item->contentViewController())
        return;
    auto main = UIViewController_UIAdditions::mainToolbarController();
    if (!main)
        return;
    // Mirrors didSelectItem: pushed content is popped to the root, other content is hidden as a
    // modal screen.
    if (item->presentationStyle() == MPContentPresentationStylePush)
        main->popToRootControllerAnimated(true);
    else
        main->hideModalViewControllerAnimated(true, nullptr);
}

void MPMainToolbarCollectionViewController::toolbarDataSourceDidUpdateState(MPMainToolbarDataSource&)
{
    // Without a loaded view there are no tiles to refresh; cellForItem reads the current state
    // when they are made.
    if (!isViewLoaded())
        return;
    for (const auto& cell : collectionView()->visibleCells()) {
        if (auto tile = std::dynamic_pointer_cast<MPToolbarCell>(cell))
            updateToolbarCell(*tile);
    }
}

void MPMainToolbarCollectionViewController::updateWithDevice(const std::shared_ptr<MPDevice>& device)
{
    toolbarDataSource()->updateWithDevice(device);
}

bool MPMainToolbarCollectionViewController::canHandleURL(const platform::URL& url)
{
    return toolbarDataSource()->indexOfItemCanHandleURL(url) != MPMainToolbarDataSource::kNotFound;
}

bool MPMainToolbarCollectionViewController::handleURL(const platform::URL& url)
{
    auto index = toolbarDataSource()->indexOfItemCanHandleURL(url);
    // The not-found value must not reach itemAtIndex, as it is no valid index.
    if (index == MPMainToolbarDataSource::kNotFound)
        return false;
    const auto& item = toolbarDataSource()->itemAtIndex(index);
    // Whatever the tile's presentation style, a URL opens its content by a push without animation.
    if (auto content = item->contentViewController()) {
        // The content is pushed before the item gets the URL, so it is already in the navigation
        // when the item acts on it.
        if (auto main = UIViewController_UIAdditions::mainToolbarController())
            main->pushController(content, false);
    }
    // The item's own answer is the result, also when it had no content or there was no main
    // controller to push on.
    return item->handleURL(url);
}
