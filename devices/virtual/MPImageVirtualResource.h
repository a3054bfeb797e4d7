#pragma once
// Image answers of the virtual demo printer: a sequence of image files that
// may be answered cropped (as JPEG), and the pages of a virtual eSCL scan
// job, whose posted scan settings choose the colour mode's files and the
// crop area. Like every virtual resource, one request at a time under the
// resource's monitor.

#include <optional>
#include <string>

#include "devices/virtual/MPVirtualResource.h"
#include "platform/graphics/Geometry.h"

class MPImageVirtualResource : public MPSequenceVirtualResource {
    PLATFORM_CLASS(MPImageVirtualResource, MPSequenceVirtualResource)
public:
    using MPSequenceVirtualResource::MPSequenceVirtualResource;

    // The file answer; then, for a request with a body, setupWithData().
    std::shared_ptr<platform::HTTPURLResponse> handleRequest(const platform::URLRequest& request) override;
    // The sequence's file, or with a crop area the cut as JPEG (quality
    // 0.7; nothing when the file does not decode or the area misses it).
    std::optional<platform::Data> data() override;
    // A cropped answer's length is not the stored file's: no Content-Length.
    platform::Value responseHeaderFieldsForRequest(const platform::URLRequest& request) override;
    // What a posted body means; plain image resources take none.
    virtual void setupWithData(const platform::Data& body) { }

    const platform::Rect& cropArea() const { return m_cropArea; }
    void setCropArea(platform::Rect area) { m_cropArea = area; }
    [[nodiscard]] std::optional<platform::Data> dataOfCroppedImage();

private:
    bool isCropping() const;
    platform::Rect m_cropArea;
};

// The pages of a virtual scan job. A file name of the sequence holds the
// placeholder "%@", which becomes the colour mode of the last posted scan
// settings ("Color", "Gray" or "K").
class MPTOVAUScanJobVirtualResource : public MPImageVirtualResource {
    PLATFORM_CLASS(MPTOVAUScanJobVirtualResource, MPImageVirtualResource)
public:
    using MPImageVirtualResource::MPImageVirtualResource;

    // Reads an eSCL ScanSettings document: its colour mode, and unless it
    // asks for automatic cropping ("AutoCrop" true), the crop area from its
    // last scan region (offsets and size, in image pixels).
    void setupWithData(const platform::Data& body) override;
    std::optional<std::string> path() const override;
    // A missing file (code 260) is the not-found error.
    std::optional<platform::Error> error() const override;

    const std::string& colorMode() const { return m_colorMode; }
    void setColorMode(std::string mode) { m_colorMode = std::move(mode); }

private:
    std::string m_colorMode;
};
