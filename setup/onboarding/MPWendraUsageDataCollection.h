#pragma once
// The client of a printer's usage-data collection setting: enables
// collection with the user's consent (optionally with the device purpose
// and the number of employees), disables it, or reads where the consent was
// given. The setting's path is found through the discovery tree and the
// web-services manifest, the setting is read, and it is written only when
// the printer needs it: enabling writes to a printer whose user was never
// asked (administrator setting "enabled", consent "neverOffered"), and an
// opt-out the caller gives also to a printer that recorded an opt-in;
// disabling writes to a printer whose user has decided or whose
// administrator setting is not "enabled". A consent the caller gives is
// written as given ("optedOut" stays an opt-out); the source written is
// always "mobileApp".
//
// Each call supersedes the run in progress, whose block is then never
// called; cancel ends everything silently. Every block is called at most
// once.
//
// Lives on the thread that made it, whose run loop must run (Debug builds
// check); blocks run there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/ThreadAffinity.h"
#include "platform/foundation/Value.h"

class MPTOVAProvider;
class MPTOVAResponse;
class MPTOVAWendraUsageDataCollectionSetting;

// The consent source given to the block when none could be read.
inline constexpr unsigned kMPUsageDataConsentSourceUnknown = 2147483647u;

class MPWendraUsageDataCollection : public std::enable_shared_from_this<MPWendraUsageDataCollection> {
public:
    using Completion = std::function<void(const std::optional<platform::Error>& error)>;
    using SourceCompletion = std::function<void(unsigned source, const std::optional<platform::Error>& error)>;

    // Null for an empty list.
    [[nodiscard]] static std::shared_ptr<MPWendraUsageDataCollection> initWithDeviceURIs(
        std::vector<std::shared_ptr<MPIPAddress>> URIs);
    explicit MPWendraUsageDataCollection(std::shared_ptr<MPTOVAProvider> provider);
    ~MPWendraUsageDataCollection();
    MPWendraUsageDataCollection(const MPWendraUsageDataCollection&) = delete;
    MPWendraUsageDataCollection& operator=(const MPWendraUsageDataCollection&) = delete;

    // Texts as the onboarding service sends them; null values are not given.
    void enableForUserConsent(std::optional<std::string> userConsent, std::optional<std::string> devicePurpose,
        platform::Value minEmployees, platform::Value maxEmployees, Completion completion);
    void enable(Completion completion);
    void disable(Completion completion);
    void getUserConsentSourceWithCompletion(SourceCompletion completion);
    void cancel();

    const std::optional<std::string>& usageDataCollectionTreePath() const { return m_treePath; }
    const std::shared_ptr<MPTOVAProvider>& TOVAProvider() const { return m_provider; }

    // The setting a run writes, from the wish and the desired values.
    [[nodiscard]] std::shared_ptr<MPTOVAWendraUsageDataCollectionSetting> settingToWrite() const;

private:
    void start(bool wishToEnable);
    void handleResolvedPath(const std::shared_ptr<MPTOVAResponse>& response);
    void handleSetting(const std::shared_ptr<MPTOVAResponse>& response);
    void write();
    void handleWritten(const std::shared_ptr<MPTOVAResponse>& response);
    void schedule(const std::shared_ptr<class MPTOVARequest>& request,
        void (MPWendraUsageDataCollection::*next)(const std::shared_ptr<MPTOVAResponse>&));
    void fail(const platform::Error& error);
    void succeed();
    void forgetDesiredValues();
    bool givesOptOut() const;

    std::shared_ptr<MPTOVAProvider> m_provider;
    Completion m_completion;
    SourceCompletion m_sourceCompletion;
    std::optional<std::string> m_treePath;
    bool m_wishToEnable { false };
    std::optional<std::string> m_desiredUserConsent;
    std::optional<std::string> m_desiredDevicePurpose;
    platform::Value m_desiredMinEmployees;
    platform::Value m_desiredMaxEmployees;
    // Answers to older runs are dropped.
    unsigned m_run { 0 };
    platform::ThreadAffinity m_thread;
};
