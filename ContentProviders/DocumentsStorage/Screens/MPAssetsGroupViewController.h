#pragma once
// The photo grid of one album: a tap hands one photo to the delegate; with
// multiple selection enabled the select button turns on selection mode, in
// which taps toggle photos and the print button hands the selection over
// in the order it was made (and, with analytics on, reports how many). `assetsGroupViewControllerWithPresentingStyle`
// makes the tablet or the phone variant, which place the buttons.
// Lives on the main thread.

#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/MPAssetsGroup.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"

class MPAssetsGroupViewController;

// Every operation is optional.
class MPAssetsGroupViewControllerDelegate {
public:
    virtual ~MPAssetsGroupViewControllerDelegate() = default;
    virtual void assetsGroupViewControllerDidSelectAssets(MPAssetsGroupViewController& controller, const std::vector<MPAssetRef>& assets) { }
};

inline constexpr const char* kMPAssetCellIdentifier = "MPAssetCellIdentifier";
// Tags of the select-all button: it selects every photo / deselects them.
inline constexpr int kMPSelectAllTag = 12;
inline constexpr int kMPDeselectAllTag = 37;

class MPAssetsGroupViewController : public platform::ViewController,
                                    public MPAssetsGroupDelegate,
                                    public platform::CollectionViewDataSource,
                                    public platform::CollectionViewDelegate {
    PLATFORM_CLASS(MPAssetsGroupViewController, platform::ViewController)
public:
    // The tablet grid on the tablet idiom, the phone grid otherwise; no
    // album, multiple selection off.
    [[nodiscard]] static std::shared_ptr<MPAssetsGroupViewController> assetsGroupViewControllerWithPresentingStyle(unsigned style);
    // The idiom's grid of `group`, pushed (presenting style 1), reloading
    // whenever the application comes back to the foreground.
    [[nodiscard]] static std::shared_ptr<MPAssetsGroupViewController> initWithAssetsGroup(const MPAssetsGroupRef& group,
        bool multipleSelectionEnabled = true);
    ~MPAssetsGroupViewController() override;

    [[nodiscard]] const MPAssetsGroupRef& assetsGroup() const { return m_group; }
    [[nodiscard]] std::shared_ptr<MPAssetsGroupViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPAssetsGroupViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] bool multipleSelectionEnabled() const { return m_multipleSelectionEnabled; }
    void setMultipleSelectionEnabled(bool enabled) { m_multipleSelectionEnabled = enabled; }
    [[nodiscard]] bool inMultipleSelectionMode() const { return m_inSelectionMode; }
    // 0: the grid fills the tablet's preview pane; else it is pushed.
    [[nodiscard]] unsigned presentingStyle() const { return m_presentingStyle; }
    void setPresentingStyle(unsigned style) { m_presentingStyle = style; }
    [[nodiscard]] const std::vector<MPAssetRef>& selectedAssets() const { return m_selectedAssets; }

    [[nodiscard]] std::shared_ptr<platform::CollectionView> collectionView();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> printBarButton();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> selectAllBarButton();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> selectButton();
    [[nodiscard]] std::shared_ptr<platform::BarButtonItem> cancelButton();

    // A new album: title, delegation, walk, selection mode ended, reload.
    void updateWithAssetsGroup(const MPAssetsGroupRef& group);

    virtual void selectPhotos();
    virtual void cancelSelectionMode();
    void selectAll() override;
    virtual void printPhotos();
    virtual void setupNavigationItems();
    void updateSelectAllButton();

    // Grid geometry of the variant.
    [[nodiscard]] virtual int numberOfColumns() const = 0;
    [[nodiscard]] virtual double itemSpacing() const = 0;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    int numberOfItems(platform::CollectionView&, int section) override;
    platform::CollectionViewCellRef cellForItem(platform::CollectionView&, const platform::IndexPath& path) override;
    void didSelectItem(platform::CollectionView&, const platform::IndexPath& path) override;
    void didDeselectItem(platform::CollectionView&, const platform::IndexPath& path) override;
    platform::Size sizeForItem(platform::CollectionView&, const platform::IndexPath&) override;
    double minimumLineSpacingForSection(platform::CollectionView&, int, double) override { return itemSpacing(); }
    double minimumInteritemSpacingForSection(platform::CollectionView&, int, double) override { return itemSpacing(); }

    void assetsGroupDidUpdate(MPAssetsGroup& group) override;

protected:
    MPAssetsGroupViewController() = default;
    void reloadData();
    [[nodiscard]] bool observesForeground() const { return m_observesForeground; }
    void setPrintEnabled(bool enabled);

private:
    std::shared_ptr<MPAssetsGroupDelegate> asGroupDelegate();
    void joinGroup();
    void leaveGroup();
    [[nodiscard]] std::vector<MPAssetRef> assets() const;
    // A button of the images named; the title stands in while the
    // application has no such image.
    static std::shared_ptr<platform::BarButtonItem> imageButtonItem(const char* normal, const char* pressed, const char* disabled,
        const char* fallbackTitleKey, std::function<void()> action);

    MPAssetsGroupRef m_group;
    std::weak_ptr<MPAssetsGroupViewControllerDelegate> m_delegate;
    bool m_multipleSelectionEnabled { false };
    bool m_inSelectionMode { false };
    unsigned m_presentingStyle { 1 };
    bool m_observesForeground { false };
    std::vector<MPAssetRef> m_selectedAssets;
    std::shared_ptr<platform::CollectionView> m_collectionView;
    std::shared_ptr<platform::BarButtonItem> m_printBarButton, m_selectAllBarButton, m_selectButton, m_cancelButton;
};

class MPiPadAssetsGroupViewController : public MPAssetsGroupViewController {
    PLATFORM_CLASS(MPiPadAssetsGroupViewController, MPAssetsGroupViewController)
public:
    MPiPadAssetsGroupViewController() = default;
    int numberOfColumns() const override { return 6; }
    double itemSpacing() const override { return 2; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void selectPhotos() override;
    void setupNavigationItems() override;
};

class MPiPhoneAssetsGroupViewController : public MPAssetsGroupViewController {
    PLATFORM_CLASS(MPiPhoneAssetsGroupViewController, MPAssetsGroupViewController)
public:
    MPiPhoneAssetsGroupViewController() = default;
    int numberOfColumns() const override { return 4; }
    double itemSpacing() const override { return 1; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void selectPhotos() override;
    void printPhotos() override;
    void cancelSelectionMode() override;
    void setupNavigationItems() override;
};
