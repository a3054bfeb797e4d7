#pragma once
// A controller whose view is a collection view, placed by the layout it is
// given, that it serves as data source and delegate: a subclass answers the
// collection view's questions by overriding their operations. The items are
// loaded the first time the controller appears, and each time it appears
// again the selection is cleared unless `clearsSelectionOnViewWillAppear`
// is off.
// Lives on the main thread with its view.

#include <memory>

#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

namespace platform {

class CollectionViewController : public ViewController, public CollectionViewDataSource, public CollectionViewDelegate {
    PLATFORM_CLASS(CollectionViewController, ViewController)

public:
    // A flow layout with its default settings unless another is given.
    explicit CollectionViewController(std::shared_ptr<CollectionViewLayout> layout = nullptr);

    // Loads the view on first use.
    std::shared_ptr<CollectionView> collectionView();
    void setCollectionView(std::shared_ptr<CollectionView> view);
    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelection = clears; }

    void loadView() override;
    // Subclasses that override this call it first.
    void viewWillAppear(bool animated) override;

    // No items until a subclass says otherwise.
    int numberOfItems(CollectionView&, int) override { return 0; }
    CollectionViewCellRef cellForItem(CollectionView&, const IndexPath&) override;

private:
    std::shared_ptr<CollectionViewLayout> m_layout;
    std::shared_ptr<CollectionView> m_collectionView;
    bool m_clearsSelection { true };
    bool m_hasReloaded { false };
};

} // namespace platform
