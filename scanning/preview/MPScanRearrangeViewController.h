#pragma once
// The rearrange overlay of the scan preview: a panel that slides up over a
// dimmed screen with all pages in a reorderable strip. It only records the
// moves the user makes; the preview screen replays them on its data
// source when the user taps Done, and drops them on Cancel.
// Lives on the main thread.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "scanning/pages/MPScannedPagesPreviewView.h"

class MPScanRearrangeViewController;

// One recorded move: take the page at the source index out of the order
// left by the moves before, and insert it at the destination index.
struct MPScanRearrangeMove {
    std::size_t sourceIndex { 0 };
    std::size_t destinationIndex { 0 };
    [[nodiscard]] static MPScanRearrangeMove arrayWithSourceIndex(std::size_t source, std::size_t destination)
    {
        return { source, destination };
    }
    bool operator==(const MPScanRearrangeMove&) const = default;
};

class MPScanRearrangeViewControllerDataSource {
public:
    virtual ~MPScanRearrangeViewControllerDataSource() = default;
    [[nodiscard]] virtual std::size_t numberOfImagesInRearrangeController(MPScanRearrangeViewController& controller) = 0;
    // `index` is the page's index in the order the overlay started with.
    [[nodiscard]] virtual std::shared_ptr<platform::Image> rearrangeControllerPreviewImageAtIndex(
        MPScanRearrangeViewController& controller, std::size_t index)
        = 0;
};

class MPScanRearrangeViewController : public platform::ViewController, public MPScannedPagesPreviewViewDataSource {
    PLATFORM_CLASS(MPScanRearrangeViewController, platform::ViewController)
public:
    MPScanRearrangeViewController();
    ~MPScanRearrangeViewController() override;

    // How long the panel takes to slide in or out, and how dark the
    // screen behind it gets.
    static constexpr double kSlideDuration = 0.2;
    static constexpr double kDimmedAlpha = 0.7;

    [[nodiscard]] std::shared_ptr<MPScanRearrangeViewControllerDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<MPScanRearrangeViewControllerDataSource> dataSource) { m_dataSource = std::move(dataSource); }

    // "ScanRearrangeViewController~ipad" on a tablet, else "~iphone".
    [[nodiscard]] static std::string interfaceName();

    void loadView() override;
    void viewDidLoad() override;

    // Adds the overlay over the container and slides the panel in; the
    // key window takes no touches while it moves.
    void showInView(const std::shared_ptr<platform::View>& container);
    // Slides the panel out and removes the overlay.
    void dismiss();

    // The recorded moves, oldest first.
    [[nodiscard]] std::vector<MPScanRearrangeMove> indexOrder() const { return m_mutableIndexOrder; }
    // For each position shown, the page's index in the starting order.
    [[nodiscard]] const std::vector<std::size_t>& rearrangedIndexes() const { return m_rearrangedIndexes; }

    // What the pages strip asks and reports (its data source).
    [[nodiscard]] std::size_t numberOfImagesInPreviewView(MPScannedPagesPreviewView& view) override;
    [[nodiscard]] std::shared_ptr<platform::Image> previewImageAtIndex(std::size_t position) override;
    // Called once per finished drag with the positions before and after.
    void previewView(MPScannedPagesPreviewView& view, std::size_t source, std::size_t destination) override;

    // Views of the interface.
    [[nodiscard]] const std::shared_ptr<MPScannedPagesPreviewView>& pagesView() const { return m_pagesView; }
    [[nodiscard]] const std::shared_ptr<platform::View>& bottomContainerView() const { return m_bottomContainerView; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& rearrangeLabel() const { return m_rearrangeLabel; }
    [[nodiscard]] const std::shared_ptr<platform::Label>& pagesLabel() const { return m_pagesLabel; }
    [[nodiscard]] const std::shared_ptr<platform::View>& translucentView() const { return m_translucentView; }

private:
    static void setKeyWindowTakesTouches(bool takes);

    std::weak_ptr<MPScanRearrangeViewControllerDataSource> m_dataSource;
    std::vector<MPScanRearrangeMove> m_mutableIndexOrder;
    std::vector<std::size_t> m_rearrangedIndexes;
    std::shared_ptr<MPScannedPagesPreviewView> m_pagesView;
    std::shared_ptr<platform::View> m_bottomContainerView;
    std::shared_ptr<platform::Label> m_rearrangeLabel;
    std::shared_ptr<platform::Label> m_pagesLabel;
    std::shared_ptr<platform::View> m_translucentView;
};
