/*
 * Works out one uniform scale from the box and the image's whole-unit size, then the offsets that
 * centre the scaled image in the box.
 */
#include "PrintKit/PrintService/Documents/GBPageLayoutManager.h"

PLATFORM_DEFINE_CLASS(GBPageLayoutManager);

namespace gb_page_layout_manager_detail {

unsigned wholeUnits(double length)
{
    // Anything below 1, negatives and NaN included, gives 0; converting such values as -5 to
    // unsigned directly would be undefined.
    return length >= 1 ? static_cast<unsigned>(length) : 0;
}

} // namespace gb_page_layout_manager_detail

double GBPageLayoutManager::imageScaleForImageRect(const platform::Rect& imageRect) const
{
    unsigned iw = gb_page_layout_manager_detail::wholeUnits(imageRect.width());
    unsigned ih = gb_page_layout_manager_detail::wholeUnits(imageRect.height());
    if (iw == 0 || ih == 0)
        return 0;
    double sx = m_mediaBox.width() / iw;
    double sy = m_mediaBox.height() / ih;
    if (m_fillPaper)
        return sx > sy ? sx : sy;
    return sx < sy ? sx : sy;
}

platform::AffineTransform GBPageLayoutManager::transformForImageRect(const platform::Rect& imageRect) const
{
    double s = imageScaleForImageRect(imageRect);
    double scaledWidth = gb_page_layout_manager_detail::wholeUnits(imageRect.width()) * s;
    double scaledHeight = gb_page_layout_manager_detail::wholeUnits(imageRect.height()) * s;
    // For a 612 x 792 box and a 1000 x 500 image preserved at 0.612, the scaled height is 306, so
    // ty = 396 - 153 = 243.
    float tx = static_cast<float>(m_mediaBox.midX() - scaledWidth * 0.5);
    float ty = static_cast<float>(m_mediaBox.midY() - scaledHeight * 0.5);
    return { s, 0, 0, s, tx, ty };
}
