#pragma once
// Builds a device-specific page address by appending values as path
// segments to a service root URL: the phone's language and region, a fixed
// referrer word, the request reference, and facts of the printer that may
// first have to be fetched from it (make and model, product number, ...).
// Each value is one segment whatever it holds: "/" and dot segments are
// escaped, so a printer fact can never add or climb path levels.
// Lives on the main thread; printer facts arrive through the holder's
// delegate calls there.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "devices/MPBasicDeviceInfo.h"
#include "devices/MPDevice.h"
#include "devices/MPInfo.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/URL.h"

inline constexpr const char* kMPFetchURLBuilderErrorDomain = "MPFetchURLBuilderErrorDomain";

class MPFetchPageURLBuilder : public MPInfoDelegate, public std::enable_shared_from_this<MPFetchPageURLBuilder> {
public:
    using Completion = std::function<void(const std::optional<platform::URL>& url, const std::optional<platform::Error>& error)>;

    // Null without a device, with an empty reference or a root that is no URL.
    [[nodiscard]] static std::shared_ptr<MPFetchPageURLBuilder> create(
        std::shared_ptr<MPDevice> device, const std::string& requestReferenceID, const std::string& serviceRootURL);
    ~MPFetchPageURLBuilder() override;

    // Calls the completion exactly once, at once when every value is at
    // hand, else later on the main thread. Nothing happens without one.
    void buildFetchURLWithComponents(const std::vector<std::string>& names, Completion completion);
    // Stops fetching printer facts and forgets the build; no callback follows.
    virtual void cancel();

    [[nodiscard]] static std::string referrerPathComponent() { return "wqz"; }
    [[nodiscard]] static std::string mobileDeviceLanguage();
    [[nodiscard]] static std::string mobileDeviceRegion();
    // One path segment: everything but the unreserved characters
    // percent-encoded, and the dots of "." and ".." too.
    [[nodiscard]] static std::string encodedPathSegment(const std::string& value);

    const std::shared_ptr<MPDevice>& device() const { return m_device; }
    const std::string& requestReferenceID() const { return m_requestReferenceID; }
    const std::shared_ptr<MPBasicDeviceInfo>& basicDeviceInfo();

    // Overridden by builders that serve more names; they leave the others
    // to these.
    [[nodiscard]] virtual std::shared_ptr<MPInfo> attributeHolderForKey(const std::string& name);
    [[nodiscard]] virtual bool appendComponentOfValue(const platform::Value& value, const std::string& name);

    void infoDidRetrieveAttribute(MPInfo& info, const platform::Value& value, const std::optional<std::string>& name) override;
    void infoDidFailWithError(MPInfo& info, const std::optional<platform::Error>& error, const std::optional<std::string>& name) override;

protected:
    MPFetchPageURLBuilder(std::shared_ptr<MPDevice> device, std::string requestReferenceID, platform::URL root);
    void appendPathComponent(const std::string& component);
    // A builder for a service that sits below the root: these segments
    // (each encoded as one) follow the root's path before the values.
    void appendRootPathComponent(const std::string& component) { m_rootSegments.push_back(component); }
    // The address's query, already percent-encoded; none by default.
    void setPercentEncodedQuery(std::optional<std::string> query) { m_query = std::move(query); }

private:
    void appendFetchURLWithAttribute(const std::string& name);
    [[nodiscard]] std::optional<std::string> nextAttributeAfterAttribute(const std::string& name) const;
    [[nodiscard]] std::optional<std::string> ownAttributeValue(const std::string& name) const;
    void notifyDidFinish();
    void notifyInternalError();

    std::shared_ptr<MPDevice> m_device;
    std::string m_requestReferenceID;
    platform::URL m_root;
    std::vector<std::string> m_rootSegments;
    std::vector<std::string> m_segments;
    std::optional<std::string> m_query;
    std::vector<std::string> m_names;
    std::shared_ptr<MPBasicDeviceInfo> m_basicDeviceInfo;
    Completion m_completion;
};
