#pragma once
// What the panels that describe one printer in a small space answer: the
// brief headers and the children of the home-screen device panel.

#include <memory>
#include <optional>

#include "platform/graphics/Geometry.h"

class MPDevice;

class MPBriefInfoController {
public:
    virtual ~MPBriefInfoController() = default;
    virtual void updateWithDevice(const std::shared_ptr<MPDevice>& device) = 0;
    // Optional: the size the panel wants.
    virtual std::optional<platform::Size> contentSize() const { return std::nullopt; }
};
