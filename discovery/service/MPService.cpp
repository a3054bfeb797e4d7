/*
 * Tells the listeners how a resolution ended, calling each delegate in the holder with this
 * service and, on failure, the error.
 */
#include "discovery/service/MPService.h"

PLATFORM_DEFINE_ABSTRACT_CLASS(MPService);

void MPService::notifyDidResolve()
{
    m_delegatesHolder.makeDelegatesPerform([this](MPServiceDelegate& d) { d.serviceDidResolveAttributes(*this); });
}

void MPService::notifyDidNotResolve(const std::optional<platform::Error>& error)
{
    m_delegatesHolder.makeDelegatesPerform([&](MPServiceDelegate& d) { d.serviceDidNotResolve(*this, error); });
}
