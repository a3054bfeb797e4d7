/*
 * Turns a scanner's limits into the area to scan and the rows of the paper picker, both in 1/300
 * inch. Settings enter through updateWithScanInfo(), which stores the limits and, on a relevant
 * change, calls resetScanArea() to rebuild the cached papers, fill the picker and apply the first
 * paper. Later changes come from the view through its delegate calls: a picked row applies its
 * paper, and a dragged frame is stored and matched back to a row. Picker rows are indices into
 * papers(), so the list and the titles have to be rebuilt together.
 */
#include "scanning/layout/MPScanLayoutController.h"

#include <algorithm>

#include "PrintKit/PrintService/Settings/GBPaperDescriptionManager.h"
#include "platform/foundation/Bundle.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanner.h"
#include "scanning/layout/MPScanLayoutGeometry.h"

PLATFORM_DEFINE_CLASS(MPScanLayoutController);

namespace scan_layout_controller_detail {

constexpr const char* kAutomaticPaperName = "Auto";
constexpr const char* kPhotoLPaperName = "photo-l-35x5";
constexpr const char* kFeederSource = "Adf";

bool isZero(platform::Size size)
{
    return size.width == 0 && size.height == 0;
}

} // namespace scan_layout_controller_detail

MPScanLayoutController::~MPScanLayoutController()
{
    // The guard keeps a view that was never loaded from being loaded here, where loadView() would
    // need a shared reference to an object already being destroyed.
    if (isViewLoaded())
        scanLayoutView().setDelegate({});
}

std::shared_ptr<MPScanLayoutController> MPScanLayoutController::create(const std::shared_ptr<MPScanInfo>& info)
{
    // The update has to run on an object a shared pointer already owns: it can load the view, and
    // loadView() hands out selfRef() as the delegate.
    auto controller = std::make_shared<MPScanLayoutController>();
    controller->updateWithScanInfo(info);
    // Settings that applied a paper keep its area, so that the area always
    // matches the picker; otherwise the whole bed.
    if (controller->m_scannedAreaSize == platform::Size {})
        controller->m_scannedAreaSize = controller->m_maxSize;
    return controller;
}

void MPScanLayoutController::loadView()
{
    auto view = MPScanLayoutView::create(platform::Rect {});
    view->setDelegate(std::static_pointer_cast<MPScanLayoutController>(selfRef()));
    setView(view);
}

MPScanLayoutView& MPScanLayoutController::scanLayoutView()
{
    return static_cast<MPScanLayoutView&>(*view());
}

void MPScanLayoutController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    // Empty titles mean that no reset has filled the picker yet, as after creation without an
    // available scanner.
    if (scanLayoutView().paperTitles().empty())
        resetScanArea();
}

std::shared_ptr<platform::Image> MPScanLayoutController::image()
{
    return scanLayoutView().image();
}

void MPScanLayoutController::setImage(std::shared_ptr<platform::Image> image)
{
    scanLayoutView().setImage(std::move(image));
}

bool MPScanLayoutController::isUserInteractionEnabled()
{
    return scanLayoutView().isUserInteractionEnabled();
}

void MPScanLayoutController::setUserInteractionEnabled(bool enabled)
{
    scanLayoutView().setTouchesEnabled(enabled);
}

void MPScanLayoutController::setCentersSelectedArea(bool centers)
{
    m_centersSelectedArea = centers;
    scanLayoutView().setCentersSelectedArea(centers);
}

void MPScanLayoutController::setScanArea(platform::Point start, platform::Size size)
{
    const auto area = MPScanLayoutGeometry::areaInsideBed(start, size, m_minSize, m_maxSize);
    // Both fields are stored before reset(), because the delegate methods answer the view from
    // them.
    m_startPoint = area.origin;
    m_scannedAreaSize = area.size;
    scanLayoutView().reset();
}

void MPScanLayoutController::updateWithScanInfo(const std::shared_ptr<MPScanInfo>& info)
{
    using namespace scan_layout_controller_detail;
    // Without an available scanner the last known limits, papers and area stay in place.
    if (!info || !info->scanner() || !info->scanner()->isAvailable())
        return;
    auto& scanner = *info->scanner();
    const auto maxSize = scanner.maxSizeForScanInfo(*info);
    const auto minSize = scanner.minSizeForScanInfo(*info);
    const bool centers = info->inputSourceType() == kFeederSource;
    // Gaining automatic cropping counts as a change; losing it does not by itself.
    const bool changed = scanner.isLargeFormatScanner() != m_largeFormat || (scanner.isAutoCropSupported() && !m_autoCrop)
        || centers != m_centersSelectedArea || !(maxSize == m_maxSize) || !(minSize == m_minSize);
    if (changed) {
        m_largeFormat = scanner.isLargeFormatScanner();
        m_autoCrop = scanner.isAutoCropSupported();
    }
    // A zero size counts as no answer, so the previous limit stays.
    if (!isZero(maxSize))
        m_maxSize = maxSize;
    if (!isZero(minSize))
        m_minSize = minSize;
    // Has to precede resetScanArea(), since applyPaperSize() places the paper by this flag and
    // m_maxSize.
    setCentersSelectedArea(centers);
    if (changed) {
        resetScanArea();
    } else if (!m_detectAutomatically) {
        // The area stays, but never outside the bed.
        const auto area = MPScanLayoutGeometry::areaInsideBed(m_startPoint, m_scannedAreaSize, m_minSize, m_maxSize);
        if (!(area.origin == m_startPoint) || !(area.size == m_scannedAreaSize))
            setScanArea(area.origin, area.size);
    }
}

// The order matters: the first name that fits becomes the default paper, and the picker keeps this
// order.
std::vector<std::string> MPScanLayoutController::predefinedPaperNames() const
{
    if (m_largeFormat)
        return { "iso-a0", "iso-a1", "iso-a2", "iso-a3", "iso-a4" };
    return { "na-letter", "iso-a4", "iso-a3", "photo-4x6-10x15", "photo-5x7-13x18", "na-legal", "photo-l-35x5" };
}

const std::vector<std::shared_ptr<GBPaper>>& MPScanLayoutController::papers()
{
    using namespace scan_layout_controller_detail;
    // A flag of its own, because an empty list is a valid result too: a 900×900 bed admits no
    // paper.
    if (m_papersBuilt)
        return m_papers;
    m_papersBuilt = true;
    m_papers.clear();
    auto manager = GBPaperDescriptionManager::defaultManager();
    if (m_autoCrop) {
        // The paper is made in points: a bed of 2550×3508 becomes 612×842, as 3508 × 72 / 300 =
        // 841.92 is rounded.
        const auto size = convertSizeToGBPaperFromResolution(m_maxSize, kLayoutResolution);
        if (auto paper = manager->makePaperWithNamePageRect(kAutomaticPaperName, size, platform::Rect { { 0, 0 }, size }))
            m_papers.push_back(std::move(paper));
        return m_papers;
    }
    for (const auto& name : predefinedPaperNames()) {
        auto paper = manager->genericPaperNamed(name);
        if (!paper)
            continue;
        // Both limits are inclusive and the paper is not rotated: legal, 2550×4200, fits a bed
        // 4200 high but not one of 3508.
        const auto size = convertGBPaperSize(paper->size(), kLayoutResolution);
        if (size.width <= m_maxSize.width && size.height <= m_maxSize.height && size.width >= m_minSize.width
            && size.height >= m_minSize.height)
            m_papers.push_back(std::move(paper));
    }
    return m_papers;
}

std::vector<std::string> MPScanLayoutController::paperTitles()
{
    using namespace scan_layout_controller_detail;
    std::vector<std::string> titles;
    for (const auto& paper : papers())
        titles.push_back(paper->name() == kPhotoLPaperName ? std::string("L") : paper->humanReadableName());
    if (!m_autoCrop)
        titles.push_back(platform::localized("cCustomSize"));
    return titles;
}

std::shared_ptr<GBPaper> MPScanLayoutController::defaultPaper()
{
    const auto& all = papers();
    return all.empty() ? nullptr : all.front();
}

long MPScanLayoutController::customPaperOption()
{
    // Five papers give six titles, so the custom row is 5, equal to papers().size(). With
    // automatic cropping there is no custom row and this is the last paper's index.
    return static_cast<long>(paperTitles().size()) - 1;
}

void MPScanLayoutController::resetPapers()
{
    m_papers.clear();
    m_papersBuilt = false;
    scanLayoutView().setMaximumSupportedPaperSizeHeight(0);
}

double MPScanLayoutController::maximumSupportedPaperSizeHeight()
{
    double height = 0;
    for (const auto& paper : papers()) {
        // The automatic paper is flexible and skipped, so automatic cropping yields 0.
        if (!paper->isFlexible())
            height = std::max(height, convertGBPaperSize(paper->size(), kLayoutResolution).height);
    }
    return height;
}

void MPScanLayoutController::resetScanArea()
{
    resetPapers();
    auto& view = scanLayoutView();
    view.setPaperTitles(paperTitles());
    view.setForbidManualScanAreaSelection(m_autoCrop);
    if (auto paper = defaultPaper()) {
        view.setSelectedPaperOption(0);
        applyPaperSize(paper->size(), paper->isFlexible());
    } else {
        view.setSelectedPaperOption(customPaperOption());
        m_detectAutomatically = false;
        m_scannedAreaSize = m_maxSize;
        m_startPoint = { 0, 0 };
        view.reset();
        view.setImage(view.image());
    }
    view.setMaximumSupportedPaperSizeHeight(maximumSupportedPaperSizeHeight());
}

void MPScanLayoutController::applyPaperSize(platform::Size paperSize, bool isAutomatic)
{
    m_detectAutomatically = isAutomatic;
    m_scannedAreaSize = convertGBPaperSize(paperSize, kLayoutResolution);
    // Only the width is centred: letter, 2550 wide, on a feeder of 2551 leaves 1 unit, and half of
    // it rounds up to a start of 1.
    m_startPoint = m_centersSelectedArea
        ? platform::Point { MPScanLayoutGeometry::nearest((m_maxSize.width - m_scannedAreaSize.width) * 0.5), 0 }
        : platform::Point { 0, 0 };
    auto& view = scanLayoutView();
    view.reset();
    view.setImage(view.image());
}

platform::Size MPScanLayoutController::convertGBPaperSize(platform::Size paperSize, double resolution)
{
    return MPScanLayoutGeometry::convertPaperSizeToResolution(paperSize, resolution);
}

platform::Size MPScanLayoutController::convertSizeToGBPaperFromResolution(platform::Size size, double resolution)
{
    return MPScanLayoutGeometry::convertSizeToPaperFromResolution(size, resolution);
}

void MPScanLayoutController::scanLayoutViewDidSelectPaperOption(MPScanLayoutView&, long option)
{
    const auto& all = papers();
    // The custom row's index equals all.size(), so choosing it ends here and keeps the current
    // area.
    if (option < 0 || option >= static_cast<long>(all.size()))
        return;
    const auto paper = all[static_cast<std::size_t>(option)];
    applyPaperSize(paper->size(), paper->isFlexible());
}

void MPScanLayoutController::scanLayoutViewDidChangeScanArea(MPScanLayoutView& view, const platform::Rect& area)
{
    m_detectAutomatically = false;
    m_startPoint = area.origin;
    m_scannedAreaSize = area.size;
    const auto& all = papers();
    for (std::size_t i = 0; i < all.size(); ++i) {
        // Only the size is compared, and exactly, so a frame of 2481×3507 selects A4 wherever it
        // lies. The first match wins.
        if (convertGBPaperSize(all[i]->size(), kLayoutResolution) == area.size) {
            view.setSelectedPaperOption(static_cast<long>(i));
            return;
        }
    }
    // Changes the row only if a paper is selected; a custom row already chosen is left alone.
    if (view.selectedPaperOption() < static_cast<long>(all.size()))
        view.setSelectedPaperOption(customPaperOption());
}
