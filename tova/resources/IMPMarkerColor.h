#pragma once
// An ink or toner colour as alerts and supplies name it: the colour's name,
// its readable name and the image name of its ink icon.
// Values; safe to read from any thread.

#include <optional>
#include <string>

class IMPMarkerColor {
public:
    virtual ~IMPMarkerColor() = default;
    virtual const std::optional<std::string>& name() const = 0;
    // The localised colour name; empty for a colour without a key.
    virtual std::string localizedName() const = 0;
    // Nothing for a colour without an icon.
    virtual std::optional<std::string> imageName() const = 0;
};
