#pragma once
// A view whose picture arrives by itself, with no change to the views
// around it (a camera's live frames). The view tree recorder lists whether
// it has a picture yet, so the first one changes the recorded tree and the
// screenshot written with it shows the picture.
// Read on the main thread, with the view.

namespace platform {

class ArrivingPicture {
public:
    virtual ~ArrivingPicture() = default;
    [[nodiscard]] virtual bool hasArrivedPicture() const = 0;
};

} // namespace platform
