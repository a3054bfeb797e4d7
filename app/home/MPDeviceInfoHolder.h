#pragma once
// The device information holders the home toolbar shows: a facet of the
// current printer (supplies, printer settings) with its own title, images
// and screen. The supplies and printer-tools subsystems derive them from
// MPDeviceInfoHolder and register a maker per kind; until one is
// registered the toolbar shows a plain holder of that kind with its title
// and tile pictures and no screen.
// Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "devices/screens/MPDeviceInfoHolder.h"

// The two kinds the home toolbar shows.
enum class MPDeviceInfoHolderKind { Consumables, GeneralSettings };

class MPDeviceInfoHolderRegistry {
public:
    using Maker = std::function<std::shared_ptr<MPDeviceInfoHolder>()>;
    // Called at load time by the subsystem that owns the kind.
    static void registerMaker(MPDeviceInfoHolderKind kind, Maker maker);
    // The registered kind's holder, else a plain holder with the kind's title, pictures and analytics name.
    [[nodiscard]] static std::shared_ptr<MPDeviceInfoHolder> makeHolder(MPDeviceInfoHolderKind kind);
};
