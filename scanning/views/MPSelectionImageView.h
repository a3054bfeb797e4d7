#pragma once
// The stretchable border image of the scan selection frame; dragging it
// moves the whole frame. Remembers the finger's last position in a drag.
// Lives on the main thread, like every view.

#include <memory>

#include "platform/ui/ImageView.h"

class MPSelectionImageView : public platform::ImageView {
    PLATFORM_CLASS(MPSelectionImageView, platform::ImageView)

public:
    // Shows "Frame.png" stretched with 17-point caps on every side.
    MPSelectionImageView();

    [[nodiscard]] static std::shared_ptr<platform::Image> frameImage();

    [[nodiscard]] platform::Point position() const { return m_position; }
    void setPosition(platform::Point position) { m_position = position; }

private:
    platform::Point m_position;
};

using MPSelectionImageViewRef = std::shared_ptr<MPSelectionImageView>;
