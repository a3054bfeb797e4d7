/*
 * Posts toolkit notifications through the default notification centre and turns rectangles into
 * dictionaries and back; both directions must use the same four keys, x, y, width and height.
 */
#include "platform/ui/UINotifications.h"

#include "platform/foundation/NotificationCenter.h"

namespace platform {

void postUINotification(const std::string& name, const void* sender, const Value& userInfo)
{
    NotificationCenter::defaultCenter().post(name, sender, userInfo);
}

Value rectValue(const Rect& r)
{
    return Value::dictionary({ { "x", r.x() }, { "y", r.y() }, { "width", r.width() }, { "height", r.height() } });
}

Rect rectFromValue(const Value& v)
{
    return { v["x"].realValue(), v["y"].realValue(), v["width"].realValue(), v["height"].realValue() };
}

} // namespace platform
