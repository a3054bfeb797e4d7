#include "platform/ui/UINotifications.h"

#include <map>

namespace platform {

namespace {
std::map<int, UINotificationObserver>& observers()
{
    static std::map<int, UINotificationObserver> list;
    return list;
}
int g_nextToken = 1;
} // namespace

int addUINotificationObserver(UINotificationObserver observer)
{
    int token = g_nextToken++;
    observers().emplace(token, std::move(observer));
    return token;
}

void removeUINotificationObserver(int token) { observers().erase(token); }

void postUINotification(const std::string& name, Object* object, const Value& userInfo)
{
    // A copy: observers may add or remove observers while they run.
    auto snapshot = observers();
    for (auto& [token, observer] : snapshot)
        if (observers().count(token))
            observer(name, object, userInfo);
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
