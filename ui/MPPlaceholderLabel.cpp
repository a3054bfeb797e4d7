/*
 * Gives a label grey 14-point text on a clear background at construction, so whatever lies beneath
 * it shows through.
 */
#include "ui/MPPlaceholderLabel.h"

#include "ui/MPCellTheme.h"

using namespace platform;

PLATFORM_DEFINE_CLASS(MPPlaceholderLabel);

MPPlaceholderLabel::MPPlaceholderLabel(Rect frame)
    : Label(frame)
{
    setupAttributes();
}

void MPPlaceholderLabel::setupAttributes()
{
    setTextColor(Color(0.56, 0.56, 0.56, 1.0));
    setFont(MPCellTheme::regularCustomFontWithSize(14));
    setBackgroundColor(Color::clear());
}
