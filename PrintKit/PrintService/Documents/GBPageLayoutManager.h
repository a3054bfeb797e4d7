#pragma once
// Fits an image rectangle into a media box: scaled to cover the box (fill,
// the default) or to stay whole inside it (preserve), and centred.
// A value-like helper; used on one thread at a time.

#include "platform/foundation/Object.h"
#include "platform/graphics/Geometry.h"

class GBPageLayoutManager : public platform::Object {
    PLATFORM_CLASS(GBPageLayoutManager, platform::Object)
public:
    GBPageLayoutManager() = default;
    explicit GBPageLayoutManager(const platform::Rect& mediaBox) : m_mediaBox(mediaBox) { }
    static std::shared_ptr<GBPageLayoutManager> initWithMediaBox(const platform::Rect& mediaBox)
    {
        return std::make_shared<GBPageLayoutManager>(mediaBox);
    }

    const platform::Rect& mediaBox() const { return m_mediaBox; }
    void setMediaBox(const platform::Rect& mediaBox) { m_mediaBox = mediaBox; }
    bool fillPaper() const { return m_fillPaper; }
    void setFillPaper(bool fill) { m_fillPaper = fill; }
    bool fillEntirePaper() const { return m_fillPaper; }
    void setFillEntirePaper(bool fill) { m_fillPaper = fill; }
    bool preserveEntireImage() const { return !m_fillPaper; }
    void setPreserveEntireImage(bool preserve) { m_fillPaper = !preserve; }

    // The rectangle's width and height are cut to whole numbers (its origin
    // is not used); the larger of the two axis scales when filling, the
    // smaller when preserving (the vertical one on a tie). 0 for a
    // rectangle under one unit on a side, which has nothing to lay out.
    double imageScaleForImageRect(const platform::Rect& imageRect) const;
    // Scale by imageScaleForImageRect, then move the scaled image's centre
    // onto the box's centre (the offsets kept as 32-bit floats).
    platform::AffineTransform transformForImageRect(const platform::Rect& imageRect) const;

private:
    platform::Rect m_mediaBox;
    bool m_fillPaper { true };
};
