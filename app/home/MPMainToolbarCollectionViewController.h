#pragma once
// The home screen's main toolbar: one tile cell per content source of the
// toolbar data source, opened on a tap (pushed or shown as a form sheet),
// refreshed when the data source reports a state change, and asked first
// among the home screen's parts for incoming URLs. Its view's height
// follows the flow layout's toolbar height. Main thread only.

#include <memory>

#include "app/home/MPMainToolbarDataSource.h"
#include "app/home/MPMainToolbarFlowLayout.h"
#include "app/home/MPToolbarCell.h"
#include "platform/ui/CollectionViewController.h"
#include "platform/ui/LayoutConstraint.h"
#include "ui/shell/MPURLHandler.h"

inline constexpr const char* kMPMainToolbarCollectionViewCellReuseIdentifier = "kMPMainToolbarCollectionViewCellReuseIdentifier";

class MPMainToolbarCollectionViewController : public platform::CollectionViewController,
                                              public MPToolbarDataSourceDelegate,
                                              public MPURLHandler {
    PLATFORM_CLASS(MPMainToolbarCollectionViewController, platform::CollectionViewController)
public:
    // initWithToolbarFlowLayout:
    explicit MPMainToolbarCollectionViewController(std::shared_ptr<MPMainToolbarFlowLayout> layout);

    // Made on first use, with this controller as its delegate.
    [[nodiscard]] const std::shared_ptr<MPMainToolbarDataSource>& toolbarDataSource();
    [[nodiscard]] const std::shared_ptr<MPMainToolbarFlowLayout>& toolbarLayout() const { return m_toolbarLayout; }
    // 0 means the idiom's default.
    void setButtonTitleFontSize(double size) { m_buttonTitleFontSize = size; }
    [[nodiscard]] const platform::LayoutConstraintRef& toolbarHeightConstraint() const { return m_toolbarHeightConstraint; }

    void updateWithDevice(const std::shared_ptr<MPDevice>& device);
    void updateToolbarCell(MPToolbarCell& cell);
    [[nodiscard]] bool isCellEnabledAtIndexPath(const platform::IndexPath& indexPath);

    bool canHandleURL(const platform::URL& url) override;
    bool handleURL(const platform::URL& url) override;

    void toolbarDataSourceShouldDismissItem(MPMainToolbarDataSource&, std::size_t index) override;
    void toolbarDataSourceDidUpdateState(MPMainToolbarDataSource&) override;

    void viewDidLoad() override;
    // The height constraint follows the layout's toolbar height.
    void updateViewConstraints() override;

    int numberOfSections(platform::CollectionView&) override { return 1; }
    int numberOfItems(platform::CollectionView&, int section) override;
    platform::CollectionViewCellRef cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    bool shouldHighlightItem(platform::CollectionView&, const platform::IndexPath& indexPath) override { return isCellEnabledAtIndexPath(indexPath); }
    bool shouldSelectItem(platform::CollectionView&, const platform::IndexPath& indexPath) override { return isCellEnabledAtIndexPath(indexPath); }
    void didSelectItem(platform::CollectionView&, const platform::IndexPath& indexPath) override;

private:
    std::shared_ptr<MPMainToolbarFlowLayout> m_toolbarLayout;
    std::shared_ptr<MPMainToolbarDataSource> m_toolbarDataSource;
    platform::LayoutConstraintRef m_toolbarHeightConstraint;
    double m_buttonTitleFontSize { 0 };
};
