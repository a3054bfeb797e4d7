/*
 * Keeps a linked list of printer families and finds the one that fits a model or family name.
 * Proxies add themselves on construction and leave on destruction, so the list holds only living
 * objects and owns none of them. New entries go to the front, which makes the latest registered
 * family win when several match.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"

#include <cassert>
#include <cstring>
#include <string>

namespace trux {

namespace {

struct ListState {
    PrinterProxy* head = nullptr;
    size_t count = 0;
    size_t totalModels = 0;
};

// Created on first use, so a static proxy in another source file can register before this file's
// own statics would be set up.
ListState& State()
{
    static ListState state;
    return state;
}

} // namespace

PrinterProxy::PrinterProxy(const char* familyName, const char* models, int32_t typeNumber)
    : m_familyName(familyName)
    , m_models(models)
    , m_typeNumber(typeNumber)
{
    // Counts before registering, because Register adds modelCount to the total. The entries "A",
    // "B" and the closing empty one give 2; a null list gives 0.
    for (const char* m = models; m && *m; m += strlen(m) + 1)
        ++m_modelCount;
    ProxyList::Register(this);
}

PrinterProxy::~PrinterProxy()
{
    ProxyList::Unregister(this);
}

int PrinterProxy::Matches(const char* text) const
{
    if (!text)
        return 0;
    if (strcmp(text, m_familyName) == 0)
        return 1;
    std::string t(text);
    for (const char* m = m_models; m && *m; m += strlen(m) + 1) {
        std::string prefix(m);
        // A trailing $ means that no digit may follow: "X5$" accepts "X5" and "X5L" but not "X52".
        // An entry without it matches anywhere in the text.
        if (!prefix.empty() && prefix.back() == '$') {
            prefix.pop_back();
            size_t at = t.find(prefix);
            if (at == std::string::npos)
                continue;
            size_t after = at + prefix.size();
            if (after >= t.size() || !(t[after] >= '0' && t[after] <= '9'))
                return 1;
            continue;
        }
        if (t.find(prefix) != std::string::npos)
            return 1;
    }
    return 0;
}

PrinterProxy* ProxyList::Head()
{
    return State().head;
}

size_t ProxyList::Count()
{
    return State().count;
}

size_t ProxyList::TotalModels()
{
    return State().totalModels;
}

void ProxyList::Register(PrinterProxy* proxy)
{
    ListState& s = State();
    proxy->next = s.head;
    s.head = proxy;
    ++s.count;
    s.totalModels += proxy->modelCount();
}

void ProxyList::Unregister(PrinterProxy* proxy)
{
    ListState& s = State();
    // Walks the links rather than the nodes, so removing the head needs no special case. An
    // unlisted proxy changes nothing.
    for (PrinterProxy** p = &s.head; *p; p = &(*p)->next) {
        if (*p == proxy) {
            *p = proxy->next;
            --s.count;
            s.totalModels -= proxy->modelCount();
            return;
        }
    }
}

const char* ProxyList::NextFamily(PrinterProxy*& cursor)
{
    cursor = cursor ? cursor->next : Head();
    return cursor ? cursor->familyName() : nullptr;
}

// Stop at the first null: the cursor then rests on the closing empty entry, and another call would
// step past it.
const char* ProxyList::NextModel(const PrinterProxy* proxy, const char*& cursor)
{
    assert(proxy);
    cursor = cursor ? cursor + strlen(cursor) + 1 : proxy->models();
    if (!cursor || !*cursor)
        return nullptr;
    return cursor;
}

PrinterProxy* ProxyList::FindProxy(const char* text)
{
    if (!text)
        return nullptr;
    if (LooksLikeDeviceID(text, strlen(text)))
        return nullptr;
    for (PrinterProxy* p = Head(); p; p = p->next)
        if (p->Matches(text))
            return p;
    return nullptr;
}

} // namespace trux
