#pragma once
// One scanned page on its way from the wire to a document: its image
// bytes go to a JPEG file in the temporary folder as they arrive; it
// carries an index, a creation date, a rotation (quarter turns counter-
// clockwise, -1 to 2), the scan resolution and an optional preview file.
// Its files live as long as the page object. Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

namespace platform {
class Image;
class OutputStream;
} // namespace platform

class MPScanPage : public platform::Object {
    PLATFORM_CLASS(MPScanPage, platform::Object)
public:
    MPScanPage() : MPScanPage(0) { }
    explicit MPScanPage(unsigned index, platform::Date creationDate = platform::Date::now());
    ~MPScanPage() override;

    static std::shared_ptr<MPScanPage> scanPage() { return std::make_shared<MPScanPage>(0u); }

    unsigned index() const { return m_index; }
    void setIndex(unsigned index) { m_index = index; }
    platform::Date creationDate() const { return m_creationDate; }

    // "scan007 2015_03_09 14-05-31"; for index 0 the name without index.
    virtual std::string name() const;
    // "scan 2015_03_09 14-05-31".
    virtual std::string nameWithoutIndex() const;

    // The data file: the first free "<name>.jpeg", "<name>_1.jpeg", … in
    // the temporary folder, chosen on first use.
    const std::string& pathToScannedData();
    std::size_t scannedDataLength() const { return m_scannedDataLength; }
    // NO once synchronised or when a write falls short; empty data is YES.
    [[nodiscard]] bool appendScannedData(const platform::Data& data);
    // Closes the data file, marks the page complete and repairs a JPEG
    // height given only by a line-count marker.
    void synchronize();
    bool isSynchronized() const { return m_synchronized; }
    bool isSaved() const { return m_saved; }
    void setSaved(bool saved) { m_saved = saved; }

    const std::optional<std::string>& pathToPreviewImage() const { return m_pathToPreviewImage; }
    // Read anew on each call; null without a file.
    std::shared_ptr<platform::Image> previewImage() const;
    // Replaces the preview file (JPEG, quality 0.9); null only deletes it.
    void setPreviewImage(const std::shared_ptr<platform::Image>& image);
    void removePreview();

    int rotation() const { return m_rotation; }
    void setRotation(int rotation) { m_rotation = rotation; }
    // Adds quarter turns, kept in -1 … 2.
    void rotateAtDirection(int quarterTurns);

    platform::Size scanResolution() const { return m_scanResolution; }
    void setScanResolution(platform::Size resolution) { m_scanResolution = resolution; }

private:
    platform::OutputStream* output();

    unsigned m_index { 0 };
    platform::Date m_creationDate;
    std::optional<std::string> m_pathToScannedData;
    std::string m_emptyPath;
    std::size_t m_scannedDataLength { 0 };
    std::shared_ptr<platform::OutputStream> m_output;
    bool m_synchronized { false };
    bool m_saved { false };
    std::optional<std::string> m_pathToPreviewImage;
    int m_rotation { 0 };
    platform::Size m_scanResolution;
};
