#pragma once
// An entry of the application settings that supplies the screen it opens.
// Main thread only.

#include "platform/ui/ViewController.h"

class MPSettingsMenuItem {
public:
    virtual ~MPSettingsMenuItem() = default;
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() = 0;
};
