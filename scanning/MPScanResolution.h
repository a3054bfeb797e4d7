#pragma once
// One resolution a scanner offers (x and y in dots per inch) with the
// colour modes it offers at that resolution. A plain value.

#include <string>
#include <vector>

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class MPScanResolution : public platform::Object {
    PLATFORM_CLASS(MPScanResolution, platform::Object)
public:
    MPScanResolution() = default;
    explicit MPScanResolution(platform::Size resolution, std::vector<std::string> colorTypes = {})
        : m_resolution(resolution), m_colorTypes(std::move(colorTypes)) { }

    platform::Size resolution() const { return m_resolution; }
    void setResolution(platform::Size resolution) { m_resolution = resolution; }
    const std::vector<std::string>& colorTypes() const { return m_colorTypes; }
    void setColorTypes(std::vector<std::string> colorTypes) { m_colorTypes = std::move(colorTypes); }

private:
    platform::Size m_resolution;
    std::vector<std::string> m_colorTypes;
};
