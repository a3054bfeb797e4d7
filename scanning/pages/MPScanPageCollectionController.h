#pragma once
// The scan preview's page collection: large page cards in a horizontal
// strip, one centred at a time (the current page). In crop mode every card
// shows its selection frame and the current card's can be resized; the
// collection keeps the resulting crop rectangle of each page until crop
// mode is switched again.
//
// Crop rectangles are page fractions with the origin at the page's
// bottom-left corner and y growing upwards; the whole page is (0, 0, 1, 1).
//
// Lives on the main thread.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/CollectionViewController.h"
#include "scanning/pages/MPScanPageCanvasCell.h"
#include "scanning/pages/MPScanPagesCollectionViewFlowLayout.h"
#include "scanning/pages/MPScanPreview.h"
#include "scanning/pages/MPScanPreviewDataSource.h"
#include "scanning/views/MPScanSelectionView.h"

class MPScanPage;
class MPScanPageCollectionController;

class MPScanPageCollectionControllerDelegate {
public:
    virtual ~MPScanPageCollectionControllerDelegate() = default;
    // Declared for owners; the collection does not send it.
    virtual void scanPageCollectionControllerWantsToAddPage(MPScanPageCollectionController& controller) = 0;
    // Optional: sent on every scroll, and when the strip came to rest.
    virtual void scanPageCollectionDidChangeCurrentPage(MPScanPageCollectionController&) { }
    // Optional: the user changed the current page's crop.
    virtual void scanPageCollectionDidChangeCropRectForCurrentPage(MPScanPageCollectionController&) { }
};

class MPScanPageCollectionController : public platform::CollectionViewController,
                                       public MPScanSelectionViewDelegate,
                                       public MPScanPreview {
    PLATFORM_CLASS(MPScanPageCollectionController, platform::CollectionViewController)

public:
    // initWithCollectionViewLayout:; the layout gives way to the
    // collection's own when the view loads.
    explicit MPScanPageCollectionController(std::shared_ptr<platform::CollectionViewLayout> layout = nullptr);

    [[nodiscard]] std::shared_ptr<MPScanPreviewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<MPScanPreviewDataSource> dataSource) { m_dataSource = std::move(dataSource); }
    [[nodiscard]] std::shared_ptr<MPScanPageCollectionControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPScanPageCollectionControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] const std::string& inputType() const override { return m_inputType; }
    void setInputType(const std::string& inputType) override { m_inputType = inputType; }

    [[nodiscard]] bool inCropMode() const { return m_inCropMode; }
    // Switching forgets every stored crop and resets the visible cards.
    void setInCropMode(bool inCropMode);
    [[nodiscard]] const std::shared_ptr<MPScanPagesCollectionViewFlowLayout>& collectionLayout();

    void reloadPages();
    [[nodiscard]] std::size_t currentPageIndex();
    [[nodiscard]] std::shared_ptr<MPScanPage> currentPage();
    [[nodiscard]] std::vector<std::shared_ptr<MPScanPage>> scanPages() const;
    // The card whose centre is nearest the middle of the view.
    [[nodiscard]] std::optional<platform::IndexPath> currentPageIndexPath();
    void selectCurrentPage();
    void updateLayout();

    [[nodiscard]] platform::Rect cropRectForPageIndex(std::size_t index);
    void applyCropRect(const platform::Rect& cropRect, std::size_t index);
    // The stored crops by item (section 0).
    [[nodiscard]] const std::map<platform::IndexPath, platform::Rect>& cropRectsDictionary() const { return m_cropRects; }

    // The crop rectangle of a selection `selection` (canvas coordinates) on
    // `cell`'s canvas, whose margins are set from it.
    [[nodiscard]] static platform::Rect canvasMarginsRectFromCropRect(const platform::Rect& selection, MPScanPageCanvasCell& cell);
    // The canvas margins of a crop rectangle.
    static void setCanvasMarginsFromCropRect(MPScanCanvasView& canvas, const platform::Rect& cropRect);

    // The controller's view.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    unsigned supportedInterfaceOrientations() const override;

    // The collection view.
    int numberOfItems(platform::CollectionView&, int section) override;
    platform::CollectionViewCellRef cellForItem(platform::CollectionView&, const platform::IndexPath&) override;
    void didEndDisplayingCell(platform::CollectionView&, platform::CollectionViewCell& cell, const platform::IndexPath&) override;
    void scrollViewDidScroll(platform::ScrollView&) override;
    void scrollViewWillEndDragging(platform::ScrollView&, platform::Point velocity, platform::Point& targetContentOffset) override;
    void scrollViewDidEndDecelerating(platform::ScrollView&) override;

    // The selection frames of the cards.
    platform::Rect selectionViewRequiredCanvasRect() override;
    platform::Size selectionViewRequiredSelectionMinSize() override;
    void selectionBorderDidChange(platform::Rect rect, bool rectExpandingDown) override;

    // Colour of the strip behind the cards.
    static constexpr double kBackgroundWhite = 0.96;

private:
    void setupCanvasCell(MPScanPageCanvasCell& cell, const platform::IndexPath& indexPath);
    void applyCropRectForCell(const platform::Rect& selection, MPScanPageCanvasCell& cell);
    [[nodiscard]] std::shared_ptr<MPScanPageCanvasCell> cardAt(const platform::IndexPath& indexPath) const;
    [[nodiscard]] std::shared_ptr<MPScanPageCanvasCell> currentCard();
    [[nodiscard]] std::vector<std::shared_ptr<MPScanPageCanvasCell>> visibleCards() const;
    // The pixel width of the page's image as shown (its height when turned a quarter).
    [[nodiscard]] double shownPixelWidth(MPScanPage& page);

    std::weak_ptr<MPScanPreviewDataSource> m_dataSource;
    std::weak_ptr<MPScanPageCollectionControllerDelegate> m_delegate;
    std::string m_inputType;
    bool m_inCropMode { false };
    std::shared_ptr<MPScanPagesCollectionViewFlowLayout> m_collectionLayout;
    std::map<platform::IndexPath, platform::Rect> m_cropRects;
    // Pixel sizes of the page files already read, by path.
    std::map<std::string, platform::Size> m_pixelSizes;
};
