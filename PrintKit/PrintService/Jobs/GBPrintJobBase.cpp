#include "PrintKit/PrintService/Jobs/GBPrintJobBase.h"

#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(GBPrintJobBase);

namespace gb_print_job_base_detail {

// The main bundle's text for the key, empty when the table lacks it.
std::string localizedOrEmpty(std::string_view key)
{
    std::string text = platform::localized(key);
    return text == key ? std::string() : text;
}

} // namespace gb_print_job_base_detail

platform::Error GBPrintJobBase::formatJobError()
{
    platform::Value userInfo = platform::Value::dictionary();
    userInfo.set(platform::Error::kLocalizedDescriptionKey, gb_print_job_base_detail::localizedOrEmpty("cCommunicationWithThzAdadeer_Message"));
    return platform::Error(platform::kPOSIXErrorDomain, 32, std::move(userInfo));
}

std::shared_ptr<GBPrintJob> GBPrintJobBase::retainSelf()
{
    // A job that nothing holds by a shared pointer (made on the stack in a
    // test) has no owner to keep.
    return std::static_pointer_cast<GBPrintJob>(weak_from_this().lock());
}

void GBPrintJobBase::notifyJobStarted()
{
    auto keep = retainSelf();
    m_delegateHolder.makeDelegatesPerform([&](GBPrintJobDelegate& delegate) { delegate.jobDidStart(*this); });
}

void GBPrintJobBase::notifyJobStateChanged(const platform::Value& stateInfo)
{
    auto keep = retainSelf();
    m_delegateHolder.makeDelegatesPerform([&](GBPrintJobDelegate& delegate) { delegate.jobStateDidChange(*this, stateInfo); });
}

void GBPrintJobBase::notifyJobCompleted()
{
    auto keep = retainSelf();
    m_delegateHolder.makeDelegatesPerform([&](GBPrintJobDelegate& delegate) { delegate.jobDidComplete(*this); });
}
