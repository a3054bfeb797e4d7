#pragma once
// The album list of the photo library: one row per album with its name,
// its photo count and its thumbnail, refreshed on every library update; an
// empty-list placeholder while the library has no album. Choosing a row
// hands the album to the delegate. Lives on the main thread.

#include <memory>

#include "ContentProviders/DocumentsStorage/MPAssetsLibrary.h"
#include "platform/ui/TableViewController.h"

class MPAssetsLibraryViewController;
class MPEmptyHolderViewController;

// Every operation is optional.
class MPAssetsLibraryViewControllerDelegate {
public:
    virtual ~MPAssetsLibraryViewControllerDelegate() = default;
    virtual void assetsLibraryViewControllerDidSelectGroup(MPAssetsLibraryViewController& controller, const MPAssetsGroupRef& group) { }
    virtual void assetsLibraryViewControllerDidDeleteGroups(MPAssetsLibraryViewController& controller) { }
};

// The album row: grey detail, a square thumbnail at the left edge.
class MPPhotoLibraryTableViewCell : public platform::TableViewCell {
    PLATFORM_CLASS(MPPhotoLibraryTableViewCell, platform::TableViewCell)
public:
    MPPhotoLibraryTableViewCell();
    void layoutSubviews() override;
};

class MPAssetsLibraryViewController : public platform::TableViewController, public MPAssetsLibraryDelegate {
    PLATFORM_CLASS(MPAssetsLibraryViewController, platform::TableViewController)
public:
    // Presenting style 0: inside the main navigation; 1: inside a popover.
    // Call attach() once the controller is owned by a shared pointer.
    MPAssetsLibraryViewController(std::shared_ptr<MPAssetsLibrary> library, unsigned presentingStyle);
    [[nodiscard]] static std::shared_ptr<MPAssetsLibraryViewController> create(std::shared_ptr<MPAssetsLibrary> library,
        unsigned presentingStyle);
    ~MPAssetsLibraryViewController() override;

    [[nodiscard]] std::shared_ptr<MPAssetsLibraryViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPAssetsLibraryViewControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::shared_ptr<MPAssetsLibrary>& assetsLibrary() const { return m_library; }
    [[nodiscard]] int numberOfRows() const { return m_numberOfRows; }
    [[nodiscard]] unsigned presentingStyle() const { return m_presentingStyle; }
    [[nodiscard]] std::shared_ptr<MPEmptyHolderViewController> emptyViewController();

    void reloadData();
    void reloadDataWithUpdate(const MPAssetsLibraryUpdate* update);
    void updateTitle();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    int numberOfRows(platform::TableView&, int section) override { return section == 0 ? m_numberOfRows : 0; }
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 57; }
    double heightForHeader(platform::TableView&, int section) override { return section == 0 ? 10 : 0; }
    std::optional<platform::IndexPath> willSelectRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    void assetsLibraryDidUpdate(MPAssetsLibrary&, const MPAssetsLibraryUpdate& update) override { reloadDataWithUpdate(&update); }
    void assetsLibraryDidFailWithError(MPAssetsLibrary&, const platform::Error&) override { reloadData(); }

private:
    void attach();

    std::shared_ptr<MPAssetsLibrary> m_library;
    std::weak_ptr<MPAssetsLibraryViewControllerDelegate> m_delegate;
    int m_numberOfRows { 0 };
    unsigned m_presentingStyle { 0 };
    std::shared_ptr<MPEmptyHolderViewController> m_emptyViewController;
};
