/*
 * Works out the share-printer entry afresh from the current device at each call; nothing is cached
 * here. The state decides both how the entry appears and whether a screen is made. The function at
 * the end stores a maker that creates a new entry object per call.
 */
#include "setup/share/MPSharzAdadeerContentSource.h"

#include "app/settings/MPSettingsSeams.h"
#include "devices/MPDevicesManager.h"
#include "platform/foundation/Bundle.h"
#include "setup/share/MPSharzAdadeerTableViewController.h"

PLATFORM_DEFINE_CLASS(MPSharzAdadeerContentSource);

std::optional<std::string> MPSharzAdadeerContentSource::title() const
{
    return platform::localized("cSharzAdadeer");
}

unsigned MPSharzAdadeerContentSource::interactionState() const
{
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    if (!device || !device->name())
        return MPContentInteractionStateHidden;
    // Tested before the addresses, so an available Wendra-only device is disabled even if it has
    // an address; an unavailable one falls through to the address test.
    if (device->isOnlyWendraActivated() && device->isAvailable())
        return MPContentInteractionStateDisabled;
    return device->IPAddresses().empty() ? MPContentInteractionStateHidden : MPContentInteractionStateUsable;
}

platform::ViewControllerRef MPSharzAdadeerContentSource::contentViewController()
{
    if (interactionState() != MPContentInteractionStateUsable)
        return nullptr;
    auto device = MPDevicesManager::defaultManager()->currentDevice();
    return std::make_shared<MPSharzAdadeerTableViewController>(device ? device->name() : std::nullopt);
}

void MPInstallSharzAdadeerEntry()
{
    MPSettingsSeams::sharePrinterEntryMaker() = []() -> std::shared_ptr<MPContentSource> { return std::make_shared<MPSharzAdadeerContentSource>(); };
}
