/*
 * Connects the preview to the scan page collection controller and passes calls both ways between
 * them. The adapter makes itself the controller's data source and delegate once it has an owner,
 * then reads pages from that owner and passes the controller's events on to it. The owner is held
 * weakly, so after it goes away the page list reads as empty and events are dropped.
 */
#include "scanning/preview/MPScanPreviewCollectionAdapter.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewLayout.h"

MPScanPreviewPageCollection::Factory& MPScanPreviewPageCollection::factory()
{
    static Factory installed;
    return installed;
}

std::shared_ptr<MPScanPreviewPageCollection> MPScanPreviewPageCollection::make()
{
    // An installed factory takes precedence; with an empty one the adapter is built.
    if (auto& installed = factory())
        return installed();
    return std::make_shared<MPScanPreviewCollectionAdapter>();
}

MPScanPreviewCollectionAdapter::MPScanPreviewCollectionAdapter()
    : m_controller(std::make_shared<MPScanPageCollectionController>(std::make_shared<platform::CollectionViewFlowLayout>()))
{
}

void MPScanPreviewCollectionAdapter::setOwner(std::weak_ptr<MPScanPreviewPageCollectionOwner> owner)
{
    m_owner = std::move(owner);
    // An expired or empty owner detaches the adapter from the controller, which is how the
    // preview's destructor disconnects.
    if (m_owner.expired()) {
        m_controller->setDataSource({});
        m_controller->setDelegate({});
        return;
    }
    m_controller->setDataSource(weak_from_this());
    m_controller->setDelegate(weak_from_this());
}

bool MPScanPreviewCollectionAdapter::isScrolling()
{
    // Checked first so that the question does not touch the collection view before it is loaded.
    if (!m_controller->isViewLoaded())
        return false;
    auto view = m_controller->collectionView();
    return view && (view->isDragging() || view->isDecelerating());
}

// Centres the page horizontally, within the content.
void MPScanPreviewCollectionAdapter::scrollToPageAtIndex(std::size_t index, bool animated)
{
    if (!m_controller->isViewLoaded())
        return;
    auto view = m_controller->collectionView();
    if (!view || index >= scanPages().size())
        return;
    // Lays out first, so the item frame and content size below reflect the current pages.
    view->layoutIfNeeded();
    const platform::Rect frame = view->frameForItem(platform::IndexPath::forItem(int(index), 0));
    const double width = view->bounds().size.width;
    // The lower bound of 0 keeps the clamp range valid when the content is narrower than the view.
    // With width 400 and content 1000, maxX is 600: a page centred at 300 gives x 100, one centred
    // at 900 gives 700, cut to 600.
    const double maxX = std::max(0.0, std::floor(view->contentSize().width - width));
    const double x = std::clamp(frame.midX() - width / 2, 0.0, maxX);
    view->setContentOffset({ x, view->contentOffset().y }, animated);
}

std::vector<std::shared_ptr<MPScanPage>> MPScanPreviewCollectionAdapter::scanPages()
{
    auto owner = m_owner.lock();
    return owner ? owner->collectionScanPages() : std::vector<std::shared_ptr<MPScanPage>> {};
}

void MPScanPreviewCollectionAdapter::scanPageCollectionControllerWantsToAddPage(MPScanPageCollectionController&)
{
    if (auto owner = m_owner.lock())
        owner->scanPageCollectionControllerWantsToAddPage();
}

void MPScanPreviewCollectionAdapter::scanPageCollectionDidChangeCurrentPage(MPScanPageCollectionController&)
{
    if (auto owner = m_owner.lock())
        owner->scanPageCollectionDidChangeCurrentPage();
}

void MPScanPreviewCollectionAdapter::scanPageCollectionDidChangeCropRectForCurrentPage(MPScanPageCollectionController&)
{
    if (auto owner = m_owner.lock())
        owner->scanPageCollectionDidChangeCropRectForCurrentPage();
}
