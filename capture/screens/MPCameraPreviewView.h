#pragma once
// The camera's live picture: the session's newest preview frame, filling
// the view (aspect fill, cut at the edges). Without a display the last
// frame stays, so screenshots show it.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/media/Camera.h"
#include "platform/ui/ArrivingPicture.h"
#include "platform/ui/View.h"

class MPCameraPreviewView : public platform::View, public platform::ArrivingPicture {
    PLATFORM_CLASS(MPCameraPreviewView, platform::View)

public:
    MPCameraPreviewView();
    ~MPCameraPreviewView() override;

    // Follows the session's frames; null stops following.
    void setSession(std::shared_ptr<platform::CameraSession> session);
    [[nodiscard]] const std::shared_ptr<platform::CameraSession>& session() const { return m_session; }
    [[nodiscard]] const platform::ImageRef& shownFrame() const { return m_frame; }
    // For the view tree recorder: the first frame changes the recorded
    // tree, so a screenshot shows it.
    [[nodiscard]] bool hasArrivedPicture() const override { return m_frame != nullptr; }

    // The rectangle a frame of `frameSize` is drawn into to fill `bounds`.
    [[nodiscard]] static platform::Rect aspectFillRect(platform::Size frameSize, platform::Rect bounds);

    void draw(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    void frameCame();

    std::shared_ptr<platform::CameraSession> m_session;
    platform::ImageRef m_frame;
};
