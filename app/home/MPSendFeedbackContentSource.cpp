/*
 * Looks the entry's title up in the main bundle's strings and passes screen requests on to the
 * shared feedback manager, keeping no state itself.
 */
#include "app/home/MPSendFeedbackContentSource.h"

#include "app/home/feedback/MPSendFeedbackManager.h"
#include "platform/foundation/Bundle.h"

PLATFORM_DEFINE_CLASS(MPSendFeedbackContentSource);

std::optional<std::string> MPSendFeedbackContentSource::title() const
{
    return platform::Bundle::mainBundle()->localizedString("cSendFeedback", "");
}

platform::ViewControllerRef MPSendFeedbackContentSource::contentViewController()
{
    return MPSendFeedbackManager::defaultManager()->contentViewController();
}
