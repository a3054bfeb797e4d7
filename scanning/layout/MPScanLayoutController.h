#pragma once
// Keeps the area to scan in the scanner's units (three-hundredths of an
// inch) and decides which paper sizes the layout offers: the fixed sizes
// that fit the scanner's limits, the single automatic size on a scanner
// that finds the document itself, and always last (without automatic
// cropping) a custom row. On the document feeder the area is centred
// across the width. Its view is an MPScanLayoutView.
// Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Settings/GBPaper.h"
#include "platform/ui/ViewController.h"
#include "scanning/layout/MPScanLayoutView.h"

class MPScanInfo;

class MPScanLayoutController : public platform::ViewController, public MPScanLayoutViewDelegate {
    PLATFORM_CLASS(MPScanLayoutController, platform::ViewController)
public:
    // The layout always converts at this resolution.
    static constexpr double kLayoutResolution = 300.0;

    MPScanLayoutController() = default;
    ~MPScanLayoutController() override;
    // initWithScanInfo: (settings may be null).
    [[nodiscard]] static std::shared_ptr<MPScanLayoutController> create(const std::shared_ptr<MPScanInfo>& info);

    MPScanLayoutView& scanLayoutView();

    platform::Point startPoint() const { return m_startPoint; }
    platform::Size scannedAreaSize() const { return m_scannedAreaSize; }
    // Sets the area brought inside the bed (see MPScanLayoutGeometry::areaInsideBed)
    // and places the selection on it.
    void setScanArea(platform::Point start, platform::Size size);
    platform::Size minSize() const { return m_minSize; }
    platform::Size maxSize() const { return m_maxSize; }
    bool detectScanAreaAutomatically() const { return m_detectAutomatically; }
    bool centersSelectedArea() const { return m_centersSelectedArea; }
    void setCentersSelectedArea(bool centers);
    bool isLargeFormatScanner() const { return m_largeFormat; }
    bool isAutoCropSupported() const { return m_autoCrop; }

    std::shared_ptr<platform::Image> image();
    void setImage(std::shared_ptr<platform::Image> image);
    bool isUserInteractionEnabled();
    void setUserInteractionEnabled(bool enabled);

    void updateWithScanInfo(const std::shared_ptr<MPScanInfo>& info);
    void resetScanArea();

    [[nodiscard]] std::vector<std::string> predefinedPaperNames() const;
    const std::vector<std::shared_ptr<GBPaper>>& papers();
    [[nodiscard]] std::vector<std::string> paperTitles();
    [[nodiscard]] std::shared_ptr<GBPaper> defaultPaper();
    [[nodiscard]] long customPaperOption();
    void resetPapers();
    [[nodiscard]] double maximumSupportedPaperSizeHeight();

    void applyPaperSize(platform::Size paperSize, bool isAutomatic);

    [[nodiscard]] static platform::Size convertGBPaperSize(platform::Size paperSize, double resolution);
    [[nodiscard]] static platform::Size convertSizeToGBPaperFromResolution(platform::Size size, double resolution);

    // ViewController.
    void loadView() override;
    void viewWillAppear(bool animated) override;

    // MPScanLayoutViewDelegate.
    platform::Point scanLayoutViewRequiredStartPoint(MPScanLayoutView&) override { return m_startPoint; }
    platform::Size scanLayoutViewRequiredScannedAreaSize(MPScanLayoutView&) override { return m_scannedAreaSize; }
    void scanLayoutViewDidSelectPaperOption(MPScanLayoutView& view, long option) override;
    platform::Size scanLayoutViewConstrainMaxSize(MPScanLayoutView&) override { return m_maxSize; }
    platform::Size scanLayoutViewConstrainMinSize(MPScanLayoutView&) override { return m_minSize; }
    bool implementsDidChangeScanArea() const override { return true; }
    void scanLayoutViewDidChangeScanArea(MPScanLayoutView& view, const platform::Rect& area) override;

private:
    platform::Point m_startPoint;
    platform::Size m_scannedAreaSize;
    platform::Size m_minSize;
    platform::Size m_maxSize;
    bool m_detectAutomatically { false };
    bool m_centersSelectedArea { false };
    bool m_largeFormat { false };
    bool m_autoCrop { false };
    bool m_papersBuilt { false };
    std::vector<std::shared_ptr<GBPaper>> m_papers;
};
