#pragma once
// The application's on/off switch, drawn from three images: a background
// for each state and a thumb on a strip that slides inside a clipping view
// with round ends. A tap toggles it; a drag moves the thumb and on release it
// snaps to the nearer end. Owners hear the value-changed event.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

class MPSwitcher : public platform::Control {
    PLATFORM_CLASS(MPSwitcher, platform::Control)

public:
    // Sized to the on image; observes the application entering the background.
    MPSwitcher();
    ~MPSwitcher() override;

    bool isTurnedOn() const { return m_turnedOn; }
    bool isOn() const { return m_turnedOn; }
    // A new value is shown at rest; no event is sent.
    void setOn(bool on);
    // Always sends the value-changed event, after the snap when animated.
    void setOn(bool on, bool animated);
    void setEnabled(bool enabled) override;

    const std::shared_ptr<platform::View>& maskView() const { return m_maskView; }
    const std::shared_ptr<platform::View>& mainView() const { return m_mainView; }
    const std::shared_ptr<platform::ImageView>& thumb() const { return m_thumb; }
    const std::shared_ptr<platform::ImageView>& onImage() const { return m_onImage; }
    const std::shared_ptr<platform::ImageView>& offImage() const { return m_offImage; }
    platform::Point centerONState() const { return m_centerONState; }
    platform::Point centerOFFState() const { return m_centerOFFState; }
    const std::shared_ptr<platform::PanGestureRecognizer>& panGestureRecognizer() const { return m_pan; }
    const std::shared_ptr<platform::TapGestureRecognizer>& tapGestureRecognizer() const { return m_tap; }

    [[nodiscard]] static std::shared_ptr<platform::Image> onImageResource();
    [[nodiscard]] static std::shared_ptr<platform::Image> offImageResource();
    // The size of the on image (a neutral 51 × 31 while the image is missing).
    [[nodiscard]] static double width();
    [[nodiscard]] static double height();
    [[nodiscard]] platform::Point centerWithX(double x) const { return { x, height() * 0.5 }; }

    void layoutSubviews() override;
    void handleTap(platform::GestureRecognizer& recognizer);
    void handlePan(platform::GestureRecognizer& recognizer);
    void applicationDidEnterBackground();

private:
    class RecognizerGate;
    void setUpSwitcher();
    void animatePosition();
    void animateOpacity();
    void animationDidStop();

    bool m_turnedOn { false };
    std::shared_ptr<platform::View> m_maskView;
    std::shared_ptr<platform::View> m_mainView;
    std::shared_ptr<platform::ImageView> m_thumb;
    std::shared_ptr<platform::ImageView> m_onImage;
    std::shared_ptr<platform::ImageView> m_offImage;
    platform::Point m_centerONState;
    platform::Point m_centerOFFState;
    std::shared_ptr<platform::PanGestureRecognizer> m_pan;
    std::shared_ptr<platform::TapGestureRecognizer> m_tap;
    std::shared_ptr<RecognizerGate> m_gate;
    platform::NotificationCenter::ObserverToken m_backgroundObservation;
};
