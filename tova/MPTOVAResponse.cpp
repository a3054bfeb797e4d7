/*
 * Builds an answer either from a found path or from a decoded object, each with the host that
 * replied, and renders it as text.
 */
#include "tova/MPTOVAResponse.h"

PLATFORM_DEFINE_CLASS(MPTOVAResponse);

std::shared_ptr<MPTOVAResponse> MPTOVAResponse::responseWithResolvedPath(std::optional<std::string> path,
    std::shared_ptr<MPIPAddress> host)
{
    auto response = std::make_shared<MPTOVAResponse>();
    response->m_resolvedPath = std::move(path);
    response->m_resolvedHost = std::move(host);
    return response;
}

std::shared_ptr<MPTOVAResponse> MPTOVAResponse::responseWithObject(std::shared_ptr<platform::Object> object,
    std::shared_ptr<MPIPAddress> host)
{
    auto response = std::make_shared<MPTOVAResponse>();
    response->m_object = std::move(object);
    response->m_resolvedHost = std::move(host);
    return response;
}

std::string MPTOVAResponse::description() const
{
    std::string text("Resolved Path:");
    text += m_resolvedPath.value_or("(null)");
    text += ", Object: ";
    // The object wins when both it and a body are set; of a body only the size is shown, so 12
    // bytes without a path give "Resolved Path:(null), Object: <12 bytes>".
    if (m_object) {
        text += m_object->description();
    } else if (m_data) {
        text += '<';
        text += std::to_string(m_data->size());
        text += " bytes>";
    } else {
        text += "(null)";
    }
    return text;
}
