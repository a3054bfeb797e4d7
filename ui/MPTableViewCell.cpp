/*
 * Narrows and shifts a cell's frame as it is set: setFrame runs the requested rectangle through
 * frameWithMargins and hands the result to the base class.
 */
#include "ui/MPTableViewCell.h"

#include <cmath>

#include "core/system/GBSystemVersion.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPTableViewCell);

namespace table_view_cell_detail {
constexpr double kWidthTolerance = 1.1920929e-7;
constexpr unsigned kSystem8 = 80000;
} // namespace table_view_cell_detail

MPTableViewCell::MPTableViewCell(TableViewCellStyle style, std::string reuseIdentifier)
    : TableViewCell(style, std::move(reuseIdentifier))
{
}

Rect MPTableViewCell::frameWithMargins(Rect frame) const
{
    if (!m_hasMargins)
        return frame;
    if (GBSystemVersion::systemVersion() < table_view_cell_detail::kSystem8 || !superview()) {
        frame.origin.x += m_cellOffset;
        frame.size.width -= 2 * m_cellOffset;
        return frame;
    }
    // Only a frame as wide as the superview is narrowed, so an already inset frame that is set
    // again does not shrink further: with offset 9 in a 320 wide superview, 320 becomes 302 and
    // 302 stays 302.
    if (std::fabs(frame.size.width - superview()->frame().size.width) < table_view_cell_detail::kWidthTolerance)
        frame.size.width -= 2 * m_cellOffset;
    if (frame.origin.x == 0)
        frame.origin.x = m_cellOffset;
    return frame;
}

void MPTableViewCell::setFrame(const Rect& frame)
{
    TableViewCell::setFrame(frameWithMargins(frame));
}

double MPTableViewCell::calculateHeigthForWidth(double)
{
    return 0;
}
