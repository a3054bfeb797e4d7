#pragma once
// Puts the application's screens together: the shell's home screen and
// first-launch set-up, the home screen's device panels and printer list,
// the settings list's screens and entries, and the printer search's
// status view. Each part is built by its own library below this one and
// reached through its seam; the program calls this once at launch, before
// the root controller loads its view. Main thread only.

#include <functional>
#include <memory>

#include "app/shell/MPShellScreens.h"
#include "discovery/screens/MPConnectDeviceViewController.h"
#include "platform/ui/NavigationController.h"

void MPInstallApplicationScreens();

// The printer selection flow as the current printer's set-up shows it. The
// flow holds its connect delegate weakly, so this screen owns the one that
// passes the flow's end on to the set-up: it lives as long as the screen.
class MPSetupConnectDeviceViewController final : public MPConnectDeviceViewController {
public:
    // `dismiss` runs when the flow asks to be dismissed; `failed` when it
    // fails (without one a failed flow stays).
    explicit MPSetupConnectDeviceViewController(std::function<void()> dismiss, std::function<void()> failed = {});

private:
    class Relay final : public MPConnectDeviceViewControllerDelegate {
    public:
        Relay(std::function<void()> dismiss, std::function<void()> failed) : m_dismiss(std::move(dismiss)), m_failed(std::move(failed)) { }
        void connectDeviceControllerShouldDismiss(MPConnectDeviceViewController& screen) override;
        void connectDeviceControllerDidFail(MPConnectDeviceViewController& screen) override;

    private:
        std::function<void()> m_dismiss;
        std::function<void()> m_failed;
    };
    std::shared_ptr<Relay> m_relay;
};
