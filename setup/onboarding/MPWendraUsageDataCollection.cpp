/*
 * Brings a printer's usage-data setting in line with a wish, or reports where its consent came
 * from. The public calls store their block and go through start, which resolves the setting's
 * path, reads the setting and then writes it or ends; schedule carries each answer to the next
 * step. m_run ties an answer to the run that asked for it. An error at any step goes to fail,
 * which hands it to the waiting block.
 */
#include "setup/onboarding/MPWendraUsageDataCollection.h"

#include "tova/MPTOVAErrors.h"
#include "tova/MPTOVAProvider.h"
#include "tova/MPTOVARequest.h"
#include "tova/MPTOVAResponse.h"
#include "tova/resources/MPTOVAEnumeratedText.h"
#include "tova/resources/MPTOVAWendraUsageDataCollectionSetting.h"

namespace {

// The numbers belong to separate fields of the setting, and 0 occurs in four of them, so a
// constant has meaning only with its own field.
enum : unsigned {
    kAdminEnabled = 0,
    kConsentNeverOffered = 0,
    kConsentOptedIn = 1,
    kConsentOptedOut = 2,
    kSourceMobileApp = 4,
    kCollectedByCloud = 0,
    kPurposeUndefined = 0,
    kPurposeHomePersonal = 1,
};

} // namespace

std::shared_ptr<MPWendraUsageDataCollection> MPWendraUsageDataCollection::initWithDeviceURIs(
    std::vector<std::shared_ptr<MPIPAddress>> URIs)
{
    auto provider = MPTOVAProvider::TOVAProviderForDeviceURIs(std::move(URIs));
    if (!provider)
        return nullptr;
    return std::make_shared<MPWendraUsageDataCollection>(std::move(provider));
}

// The provider must not be null: start, cancel and the destructor use it unchecked.
// initWithDeviceURIs makes that check for its callers.
MPWendraUsageDataCollection::MPWendraUsageDataCollection(std::shared_ptr<MPTOVAProvider> provider)
    : m_provider(std::move(provider))
{
}

MPWendraUsageDataCollection::~MPWendraUsageDataCollection()
{
    m_provider->cancel();
}

void MPWendraUsageDataCollection::enableForUserConsent(std::optional<std::string> userConsent,
    std::optional<std::string> devicePurpose, platform::Value minEmployees, platform::Value maxEmployees,
    Completion completion)
{
    m_thread.check();
    // Stored before the run starts, as settingToWrite reads them only once the path and the
    // setting have come back.
    m_desiredUserConsent = std::move(userConsent);
    m_desiredDevicePurpose = std::move(devicePurpose);
    m_desiredMinEmployees = std::move(minEmployees);
    m_desiredMaxEmployees = std::move(maxEmployees);
    enable(std::move(completion));
}

void MPWendraUsageDataCollection::enable(Completion completion)
{
    m_thread.check();
    m_sourceCompletion = nullptr;
    m_completion = std::move(completion);
    start(true);
}

void MPWendraUsageDataCollection::disable(Completion completion)
{
    m_thread.check();
    m_sourceCompletion = nullptr;
    m_completion = std::move(completion);
    start(false);
}

void MPWendraUsageDataCollection::getUserConsentSourceWithCompletion(SourceCompletion completion)
{
    m_thread.check();
    // This query and disable both start with a false wish. handleSetting tells them apart by the
    // source block, which is why disable clears it.
    m_completion = nullptr;
    m_sourceCompletion = std::move(completion);
    start(false);
}

void MPWendraUsageDataCollection::cancel()
{
    m_thread.check();
    m_provider->cancel();
    ++m_run;
    m_completion = nullptr;
    m_sourceCompletion = nullptr;
    m_treePath.reset();
    m_wishToEnable = false;
    forgetDesiredValues();
}

void MPWendraUsageDataCollection::forgetDesiredValues()
{
    m_desiredUserConsent.reset();
    m_desiredDevicePurpose.reset();
    m_desiredMinEmployees = {};
    m_desiredMaxEmployees = {};
}

void MPWendraUsageDataCollection::start(bool wishToEnable)
{
    m_provider->cancel();
    // Answers still under way for the run before now fail the check in schedule.
    ++m_run;
    m_wishToEnable = wishToEnable;
    m_treePath.reset();
    schedule(MPTOVARequest::requestToResolvePathForObjectOfClass(MPTOVAWendraUsageDataCollectionSetting::staticClass()),
        &MPWendraUsageDataCollection::handleResolvedPath);
}

// Sends the request and passes a good answer to next. The block holds the client weakly, so a
// pending request does not keep it alive. The client must be owned by a shared_ptr: otherwise the
// weak reference is empty and its answers are dropped.
void MPWendraUsageDataCollection::schedule(const std::shared_ptr<MPTOVARequest>& request,
    void (MPWendraUsageDataCollection::*next)(const std::shared_ptr<MPTOVAResponse>&))
{
    std::weak_ptr<MPWendraUsageDataCollection> weakSelf = weak_from_this();
    const unsigned run = m_run;
    m_provider->scheduleRequest(request, [weakSelf, run, next](const platform::Value& values, const std::optional<platform::Error>& error) {
        auto self = weakSelf.lock();
        // If 3 was captured and a new start has made m_run 4, the late answer ends here, whether
        // it brought a value or an error.
        if (!self || self->m_run != run)
            return;
        if (error) {
            self->fail(*error);
            return;
        }
        (self.get()->*next)(values[kMPTOVAResponseValueKey].as<MPTOVAResponse>());
    });
}

void MPWendraUsageDataCollection::handleResolvedPath(const std::shared_ptr<MPTOVAResponse>& response)
{
    if (!response || !response->resolvedPath()) {
        fail(MPTOVAError(kMPTOVAErrorResolving));
        return;
    }
    m_treePath = response->resolvedPath();
    auto request = MPTOVARequest::requestToRetrieveObjectOfClass(MPTOVAWendraUsageDataCollectionSetting::staticClass(), m_treePath);
    // The choice to write rests on what the printer holds now, so a setting read earlier will not
    // do.
    request->setShouldBypassObjectCache(true);
    schedule(request, &MPWendraUsageDataCollection::handleSetting);
}

void MPWendraUsageDataCollection::handleSetting(const std::shared_ptr<MPTOVAResponse>& response)
{
    auto setting = response ? response->objectAs<MPTOVAWendraUsageDataCollectionSetting>() : nullptr;
    if (!setting) {
        fail(MPTOVAError(kMPTOVAErrorDecoding));
        return;
    }
    if (!m_wishToEnable && m_sourceCompletion) {
        auto completion = std::move(m_sourceCompletion);
        m_sourceCompletion = nullptr;
        m_completion = nullptr;
        completion(setting->userConsentSource(), std::nullopt);
        return;
    }
    // With "enabled" and "optedIn" this is false: disable writes (false == false) and a plain
    // enable does not (false != true). With "enabled" and "neverOffered" it is true and the two
    // swap.
    const bool neverDecided = setting->adminSetting() == kAdminEnabled && setting->userConsent() == kConsentNeverOffered;
    // An opt-out the user gave is recorded unless the printer holds one
    // already or its administrator has switched collection off.
    const bool optOutToRecord = m_wishToEnable && givesOptOut() && setting->adminSetting() == kAdminEnabled
        && setting->userConsent() != kConsentOptedOut;
    if (neverDecided == m_wishToEnable || optOutToRecord) {
        write();
        return;
    }
    succeed();
}

std::shared_ptr<MPTOVAWendraUsageDataCollectionSetting> MPWendraUsageDataCollection::settingToWrite() const
{
    auto setting = std::make_shared<MPTOVAWendraUsageDataCollectionSetting>();
    if (!m_wishToEnable) {
        // Disabling sets the consent alone; the other fields stay as a new setting has them.
        setting->setUserConsent(kConsentOptedOut);
        return setting;
    }
    // The consent the user gave the service is the one recorded; without
    // one, enabling is the user's opt-in.
    setting->setUserConsent(givesOptOut() ? kConsentOptedOut : kConsentOptedIn);
    setting->setAdminSetting(kAdminEnabled);
    setting->setUserConsentSource(kSourceMobileApp);
    setting->setCollectedBy(kCollectedByCloud);
    // No purpose given means home use, while a text the map does not know, such as "spaceship",
    // becomes undefined.
    setting->setDevicePurpose(m_desiredDevicePurpose
            ? static_cast<unsigned>(MPTOVAEnumeratedText::valueForText(MPTOVAWendraUsageDataCollectionSetting::devicePurposeMap(),
                m_desiredDevicePurpose, kPurposeUndefined))
            : kPurposeHomePersonal);
    setting->setNumberOfEmployeesMin(m_desiredMinEmployees);
    setting->setNumberOfEmployeesMax(m_desiredMaxEmployees);
    return setting;
}

bool MPWendraUsageDataCollection::givesOptOut() const
{
    // The match is exact: when enabling, any other text is recorded as an opt-in, just as no text
    // is.
    return m_desiredUserConsent && *m_desiredUserConsent == "optedOut";
}

void MPWendraUsageDataCollection::write()
{
    auto request = MPTOVARequest::requestToUpdateObject(settingToWrite(), m_treePath.value_or(""), nullptr);
    schedule(request, &MPWendraUsageDataCollection::handleWritten);
}

// The answer is not looked at, because schedule has already sent a failed write to fail.
void MPWendraUsageDataCollection::handleWritten(const std::shared_ptr<MPTOVAResponse>&)
{
    succeed();
}

void MPWendraUsageDataCollection::succeed()
{
    // The member is emptied before the call, so the block may start a new run from inside without
    // its new block being lost. The explicit nullptr is needed because a moved-from std::function
    // has no specified content.
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    m_sourceCompletion = nullptr;
    if (completion)
        completion(std::nullopt);
}

void MPWendraUsageDataCollection::fail(const platform::Error& error)
{
    auto completion = std::move(m_completion);
    auto sourceCompletion = std::move(m_sourceCompletion);
    m_completion = nullptr;
    m_sourceCompletion = nullptr;
    // A source query has no completion, so its error goes to the source block with the unknown
    // source. With neither block set, nothing is called.
    if (completion)
        completion(error);
    else if (sourceCompletion)
        sourceCompletion(kMPUsageDataConsentSourceUnknown, error);
}
