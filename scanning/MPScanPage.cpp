/*
 * Stores one scanned page in a temporary file while its bytes arrive, and deletes that file and
 * the preview file when the page is destroyed. Path and stream are made on first use:
 * appendScannedData asks output(), which asks pathToScannedData(), which builds the name. Once
 * synchronize has run, further data is refused.
 */
#include "scanning/MPScanPage.h"

#include <cstdio>

#include "core/files/NSFileManager+MPExtension.h"
#include "core/values/NSString+MPExtension.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileManager.h"
#include "platform/graphics/Image.h"
#include "platform/net/Stream.h"
#include "scanning/MPJPEGImageSizeAdjuster.h"

PLATFORM_DEFINE_CLASS(MPScanPage);

namespace scan_page_detail {

constexpr const char* kDateFormat = "yyyy_MM_dd HH-mm-ss";

std::string freePath(const std::string& prefix)
{
    auto path = NSFileManager_MPExtension::uniquePathInFolder(platform::Container::temporaryDirectory(), prefix, nullptr, "jpeg");
    // Used when no unique path is returned, so the caller gets a path in either case.
    return path.value_or(platform::FileManager::appendingPathComponent(platform::Container::temporaryDirectory(), prefix + ".jpeg"));
}

} // namespace scan_page_detail

MPScanPage::MPScanPage(unsigned index, platform::Date creationDate) : m_index(index), m_creationDate(creationDate) { }

MPScanPage::~MPScanPage()
{
    if (m_output)
        m_output->close();
    // A path may have been chosen without a file being written, hence the check for existence.
    if (m_pathToScannedData && platform::FileManager::fileExists(*m_pathToScannedData))
        (void)platform::FileManager::removeItem(*m_pathToScannedData);
    removePreview();
}

std::string MPScanPage::name() const
{
    if (m_index == 0)
        return nameWithoutIndex();
    char prefix[32];
    // Padded to three digits but not cut: 7 gives "scan007 " and 1234 gives "scan1234 ".
    std::snprintf(prefix, sizeof prefix, "scan%03u ", m_index);
    return NSString_MPExtension::stringByAppendingDate(prefix, m_creationDate, scan_page_detail::kDateFormat);
}

std::string MPScanPage::nameWithoutIndex() const
{
    return NSString_MPExtension::stringByAppendingDate("scan ", m_creationDate, scan_page_detail::kDateFormat);
}

const std::string& MPScanPage::pathToScannedData()
{
    // The path is fixed by the first call. A later setIndex changes name() but not the file, so
    // set the index before the first data arrives if the file name is to carry it.
    if (!m_pathToScannedData)
        m_pathToScannedData = scan_page_detail::freePath(name());
    return *m_pathToScannedData;
}

platform::OutputStream* MPScanPage::output()
{
    if (!m_output) {
        m_output = platform::OutputStream::toFileAtPath(pathToScannedData(), false);
        if (m_output)
            m_output->open();
    }
    return m_output.get();
}

bool MPScanPage::appendScannedData(const platform::Data& data)
{
    // Tested before the empty case, so even empty data is refused once the page is synchronised.
    if (m_synchronized)
        return false;
    if (data.empty())
        return true;
    auto* stream = output();
    if (!stream)
        return false;
    long written = stream->write(data.data(), data.size());
    // A short write still counts: if 1000 of 4096 bytes are written, the length grows by 1000 and
    // the result is false. A negative result adds nothing.
    if (written > 0)
        m_scannedDataLength += static_cast<std::size_t>(written);
    return written == static_cast<long>(data.size());
}

void MPScanPage::synchronize()
{
    // The stream is closed first because the adjuster below works on the file through its path.
    if (m_output) {
        m_output->close();
        m_output.reset();
    }
    m_synchronized = true;
    MPJPEGImageSizeAdjuster::adjustImageSizeForFileAtPath(pathToScannedData());
}

std::shared_ptr<platform::Image> MPScanPage::previewImage() const
{
    if (!m_pathToPreviewImage)
        return nullptr;
    return platform::Image::fromFile(*m_pathToPreviewImage);
}

void MPScanPage::setPreviewImage(const std::shared_ptr<platform::Image>& image)
{
    removePreview();
    if (!image)
        return;
    // Named after the time of this call, not the page's creation date.
    std::string prefix = NSString_MPExtension::stringByAppendingDate("scan_preview ", platform::Date::now(), scan_page_detail::kDateFormat);
    std::string path = scan_page_detail::freePath(prefix);
    m_pathToPreviewImage = path;
    (void)platform::FileManager::writeAtomically(path, image->jpegData(0.9));
}

void MPScanPage::removePreview()
{
    if (m_pathToPreviewImage && platform::FileManager::fileExists(*m_pathToPreviewImage))
        (void)platform::FileManager::removeItem(*m_pathToPreviewImage);
}

// One correction by 4 is enough for steps of -4 to 4 from a rotation in range: 2 plus 1 gives 3,
// which becomes -1, and -1 minus 1 gives -2, which becomes 2.
void MPScanPage::rotateAtDirection(int quarterTurns)
{
    int sum = m_rotation + quarterTurns;
    if (sum >= 3)
        sum -= 4;
    else if (sum < -1)
        sum += 4;
    m_rotation = sum;
}
