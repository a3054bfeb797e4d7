/*
 * Joins a controller to its collection view. A view made by loadView from the stored layout goes
 * through setCollectionView, as does one supplied by a caller, so the wiring of data source,
 * delegate and layout is done in one place. That step also resets the flag by which viewWillAppear
 * chooses between loading the items and clearing the selection.
 */
#include "platform/ui/CollectionViewController.h"

#include "platform/ui/Screen.h"

namespace platform {

PLATFORM_DEFINE_CLASS(CollectionViewController);

CollectionViewController::CollectionViewController(std::shared_ptr<CollectionViewLayout> layout)
    : m_layout(layout ? std::move(layout) : std::make_shared<CollectionViewFlowLayout>())
{
}

std::shared_ptr<CollectionView> CollectionViewController::collectionView()
{
    // Called for its side effect: loading the view runs loadView, which fills in m_collectionView.
    view();
    return m_collectionView;
}

void CollectionViewController::setCollectionView(std::shared_ptr<CollectionView> view)
{
    m_collectionView = std::move(view);
    // The new view has loaded nothing from this controller yet, so the next appearance must reload
    // instead of clearing the selection.
    m_hasReloaded = false;
    if (!m_collectionView)
        return;
    // A view supplied from outside brings its own layout, which replaces the constructor's so that
    // collectionViewLayout() answers the one in use.
    m_layout = m_collectionView->collectionViewLayout();
    auto me = std::static_pointer_cast<CollectionViewController>(selfRef());
    m_collectionView->setDataSource(std::static_pointer_cast<CollectionViewDataSource>(me));
    m_collectionView->setDelegate(std::static_pointer_cast<CollectionViewDelegate>(me));
    setView(m_collectionView);
}

void CollectionViewController::loadView()
{
    auto view = makeView<CollectionView>(Screen::main().bounds(), m_layout);
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    setCollectionView(view);
}

void CollectionViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (!m_collectionView)
        return;
    if (!m_hasReloaded) {
        m_hasReloaded = true;
        m_collectionView->reloadData();
    } else if (m_clearsSelection) {
        for (const IndexPath& p : m_collectionView->indexPathsForSelectedItems())
            m_collectionView->deselectItem(p, animated);
    }
}

CollectionViewCellRef CollectionViewController::cellForItem(CollectionView&, const IndexPath&) { return makeView<CollectionViewCell>(); }

} // namespace platform
