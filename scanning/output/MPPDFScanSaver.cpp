/*
 * Chooses a free file name and a fallback resolution, and leaves the drawing to MPPDFCreator.
 * pathToPDF takes the name from the last page, builds the creator for that path, and hands the
 * path out only after the creator reports success.
 */
#include "scanning/output/MPPDFScanSaver.h"

#include "core/files/NSFileManager+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "scanning/MPScanInfo.h"
#include "scanning/MPScanPage.h"
#include "scanning/output/MPPDFCreator.h"

MPPDFScanSaver::MPPDFScanSaver(std::shared_ptr<MPScanInfo> scanInfo, PageList pages)
{
    // With no pages the scan info stays null too, which resolution() and pathToPDF() both allow
    // for.
    if (pages.empty())
        return;
    m_scanInfo = std::move(scanInfo);
    m_scanPages = std::move(pages);
}

MPPDFScanSaver MPPDFScanSaver::initWithScanResolution(platform::Size resolution, const std::string& inputType, PageList pages)
{
    auto info = MPScanInfo::defaultScanInfo();
    info->setContentType(inputType);
    info->setScanResolution(resolution);
    return MPPDFScanSaver(info, std::move(pages));
}

std::unique_ptr<MPPDFCreator> MPPDFScanSaver::newPDFCreator(const std::string& outputPath) const
{
    return MPPDFCreator::initWithScanPages(m_scanPages, outputPath);
}

platform::Size MPPDFScanSaver::resolution() const
{
    platform::Size chosen;
    if (m_scanInfo)
        chosen = m_scanInfo->shouldUsePreferredResolutionForScan() ? m_scanInfo->preferredScanResolution() : m_scanInfo->scanResolution();
    // One unusable side replaces both: 600 × 0 becomes 300 × 300.
    if (!(chosen.width > 0.0001 && chosen.height > 0.0001))
        chosen = { kFallbackResolution, kFallbackResolution };
    return chosen;
}

std::optional<std::string> MPPDFScanSaver::pathToPDF()
{
    if (m_scanPages.empty() || !m_scanPages.back())
        return std::nullopt;
    auto path = NSFileManager_MPExtension::uniquePathInFolder(platform::Container::temporaryDirectory(),
        m_scanPages.back()->nameWithoutIndex(), nullptr, "pdf");
    if (!path)
        return std::nullopt;
    auto creator = newPDFCreator(*path);
    if (!creator)
        return std::nullopt;
    if (!creator->createPDFWithImagesResolution(resolution())) {
        // The creator can fail before or after the file comes into being, so a leftover is removed
        // only if it exists.
        if (platform::FileManager::fileExists(*path))
            (void)platform::FileManager::removeItem(*path);
        return std::nullopt;
    }
    return path;
}
