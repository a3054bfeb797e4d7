#pragma once
// What the mail and message composers share: while one is on screen it is a
// modal activity that must not be interrupted, so an incoming URL or file is
// refused as busy instead of tearing a half-written message down. Phones
// show composers upright; other idioms in the two landscape orientations.
// Main thread only.

#include "ui/shell/MPModalActivityTask.h"

class MPComposeModalActivity : public MPModalActivityTask {
public:
    ~MPComposeModalActivity() override;

    [[nodiscard]] bool hasModalActivity() const override { return true; }
    [[nodiscard]] bool implementsCanInterruptModalActivity() const override { return true; }
    [[nodiscard]] bool canInterruptModalActivity() const override { return false; }

    // The orientation mask a composer offers on this device.
    [[nodiscard]] static unsigned composerOrientations();

protected:
    void beginModalActivity();
    void endModalActivity();

private:
    bool m_registered { false };
};
