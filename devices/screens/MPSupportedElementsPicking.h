#pragma once
// What the language and region rows ask of the picker screen they open. The
// picker ("MPSupportedElementsViewController") belongs to the printer tools,
// above this library; the rows make it by class name and hand it over
// through this interface. Main thread.

#include <memory>

#include "devices/MPBasicDeviceInfo.h"

class MPSupportedElementsPicking {
public:
    // 0: languages, 1: countries and regions.
    static constexpr long kLanguages = 0;
    static constexpr long kCountriesAndRegions = 1;

    virtual ~MPSupportedElementsPicking() = default;
    virtual void setupWithSupportedElementsType(long type) = 0;
    // Listens to the holder and asks it for the list and the current value.
    virtual void updateWithDeviceInfo(const std::shared_ptr<MPBasicDeviceInfo>& info) = 0;
};
