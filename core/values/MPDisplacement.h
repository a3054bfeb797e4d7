#pragma once
// A move from one point to another, with an optional description of its own.
// A value: copies may go to any thread; one instance is not changed on
// one thread while another uses it.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

struct MPPoint {
    float x { 0 };
    float y { 0 };
};

class MPDisplacement {
public:
    static std::shared_ptr<MPDisplacement> displacementWithSource(MPPoint source, MPPoint destination,
        std::optional<std::string> description = std::nullopt)
    {
        auto displacement = std::make_shared<MPDisplacement>();
        displacement->sourcePoint = source;
        displacement->destinationPoint = destination;
        displacement->customDescription = std::move(description);
        return displacement;
    }

    std::string description() const
    {
        return customDescription && !customDescription->empty() ? *customDescription : defaultDescription();
    }
    std::string defaultDescription() const
    {
        return "Displacement from " + descriptionOfPoint(sourcePoint) + " to " + descriptionOfPoint(destinationPoint);
    }
    static std::string descriptionOfPoint(MPPoint point)
    {
        char text[64];
        std::snprintf(text, sizeof text, "X %.0f Y %.0f", static_cast<double>(point.x), static_cast<double>(point.y));
        return text;
    }

    MPPoint sourcePoint;
    MPPoint destinationPoint;
    std::optional<std::string> customDescription;
};
