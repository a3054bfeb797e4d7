#pragma once
// What a data-model request brought back: the decoded resource (or, for a
// request without a response class, the raw body when there was one), the
// path found for a path-only request or named by a "Location" header, and
// the printer address that answered.
// Made on the data-model thread and handed whole to the sender's thread;
// not changed afterwards.

#include <memory>
#include <optional>
#include <string>

#include "core/network/MPIPAddress.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Object.h"

class MPTOVAResponse : public platform::Object {
    PLATFORM_CLASS(MPTOVAResponse, platform::Object)
public:
    MPTOVAResponse() = default;
    static std::shared_ptr<MPTOVAResponse> responseWithResolvedPath(std::optional<std::string> path,
        std::shared_ptr<MPIPAddress> host);
    static std::shared_ptr<MPTOVAResponse> responseWithObject(std::shared_ptr<platform::Object> object,
        std::shared_ptr<MPIPAddress> host);

    // The decoded resource.
    const std::shared_ptr<platform::Object>& object() const { return m_object; }
    void setObject(std::shared_ptr<platform::Object> object) { m_object = std::move(object); }
    template <class T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(m_object); }
    // The raw body of an answer that was not decoded; nothing without body.
    const std::optional<platform::Data>& data() const { return m_data; }
    void setData(std::optional<platform::Data> data) { m_data = std::move(data); }
    const std::optional<std::string>& resolvedPath() const { return m_resolvedPath; }
    const std::shared_ptr<MPIPAddress>& resolvedHost() const { return m_resolvedHost; }

    std::string description() const override;

private:
    std::shared_ptr<platform::Object> m_object;
    std::optional<platform::Data> m_data;
    std::optional<std::string> m_resolvedPath;
    std::shared_ptr<MPIPAddress> m_resolvedHost;
};
