#pragma once
// The e-mail printing screen of the printer settings' web services row:
// for now a titled, empty screen that the cloud print screens complete.
// Made by class name by the row. Main thread only.

#include "platform/ui/ViewController.h"

class MPWendraDetailsViewController : public platform::ViewController {
    PLATFORM_CLASS(MPWendraDetailsViewController, platform::ViewController)
public:
    MPWendraDetailsViewController();
    void viewDidLoad() override;
};
