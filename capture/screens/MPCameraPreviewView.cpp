/*
 * Draws a camera session's newest preview frame, scaled to cover the view. setSession registers a
 * handler with the session; its calls reach frameCame, which keeps a new frame and asks for a
 * redraw, and draw paints the frame held at that time.
 */
#include "capture/screens/MPCameraPreviewView.h"

#include <algorithm>

#include "platform/graphics/GraphicsContext.h"

PLATFORM_DEFINE_CLASS(MPCameraPreviewView);

MPCameraPreviewView::MPCameraPreviewView()
{
    setBackgroundColor(platform::Color::black());
    setClipsToBounds(true);
}

MPCameraPreviewView::~MPCameraPreviewView()
{
    if (m_session)
        m_session->setPreviewHandler({});
}

void MPCameraPreviewView::setSession(std::shared_ptr<platform::CameraSession> session)
{
    if (m_session)
        m_session->setPreviewHandler({});
    m_session = std::move(session);
    if (!m_session)
        return;
    // The view owns the session, so a strong reference in the session's handler would make a
    // cycle.
    std::weak_ptr<MPCameraPreviewView> weak = std::static_pointer_cast<MPCameraPreviewView>(shared_from_this());
    m_session->setPreviewHandler([weak] {
        if (auto self = weak.lock())
            self->frameCame();
    });
    // The session may already hold a frame; it is shown without waiting for the next one.
    frameCame();
}

void MPCameraPreviewView::frameCame()
{
    if (!m_session)
        return;
    if (auto frame = m_session->newestPreviewFrame(); frame && frame != m_frame) {
        m_frame = std::move(frame);
        setNeedsDisplay();
    }
}

platform::Rect MPCameraPreviewView::aspectFillRect(platform::Size frameSize, platform::Rect bounds)
{
    if (!(frameSize.width > 0 && frameSize.height > 0))
        return bounds;
    // The larger ratio covers both sides: a 640 x 480 frame in 320 x 504 gives max(0.5, 1.05) =
    // 1.05, so 672 x 504 at x = -176, cut equally left and right.
    const double scale = std::max(bounds.width() / frameSize.width, bounds.height() / frameSize.height);
    const platform::Size size { frameSize.width * scale, frameSize.height * scale };
    return { bounds.midX() - size.width / 2, bounds.midY() - size.height / 2, size.width, size.height };
}

void MPCameraPreviewView::draw(platform::GraphicsContext& context, const platform::Rect&)
{
    if (!m_frame)
        return;
    context.save();
    context.clipToRect(bounds());
    context.drawImage(m_frame, aspectFillRect(m_frame->size(), bounds()));
    context.restore();
}
