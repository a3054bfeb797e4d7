#pragma once
// What the boundary views tell the screen that shows them: the opening
// animation is over (once), and the user touched the quadrilateral.
// Called on the main thread.

class MPDocumentCaptureViewDelegate {
public:
    virtual ~MPDocumentCaptureViewDelegate() = default;
    virtual void notifyAnimationDone() { }
    virtual void imageTouched() { }
};
