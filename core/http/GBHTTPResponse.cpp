/*
 * Wraps a platform answer in a record that also gathers the body in memory. The head is taken over
 * once by initWithOriginalResponse; status and headers are then read through the kept answer,
 * while appendData grows the buffer that body() copies out.
 */
#include "core/http/GBHTTPResponse.h"

PLATFORM_DEFINE_CLASS(GBHTTPResponse);

std::shared_ptr<GBHTTPResponse> GBHTTPResponse::responseWithOriginalResponse(std::shared_ptr<platform::URLResponse> response)
{
    auto record = std::make_shared<GBHTTPResponse>();
    record->initWithOriginalResponse(std::move(response));
    return record;
}

void GBHTTPResponse::initWithOriginalResponse(std::shared_ptr<platform::URLResponse> response)
{
    // Without an answer the record keeps its base values.
    if (!response)
        return;
    setURLResponseFields(response->url(), response->mimeType(), response->expectedContentLength(),
        response->textEncodingName());
    // Stays null for an answer that is not HTTP, although its URL fields were copied; status and
    // headers then come from the base class.
    m_originalResponse = std::dynamic_pointer_cast<platform::HTTPURLResponse>(response);
}

int GBHTTPResponse::statusCode() const
{
    return m_originalResponse ? m_originalResponse->statusCode() : HTTPURLResponse::statusCode();
}

platform::Value GBHTTPResponse::allHeaderFields() const
{
    return m_originalResponse ? m_originalResponse->allHeaderFields() : HTTPURLResponse::allHeaderFields();
}

std::optional<platform::Data> GBHTTPResponse::body() const
{
    return m_mutableData ? *m_mutableData : platform::Data();
}

void GBHTTPResponse::appendData(const std::optional<platform::Data>& chunk)
{
    if (!chunk)
        return;
    if (!m_mutableData) {
        // The buffer appears only with the first real byte.
        if (chunk->empty())
            return;
        m_mutableData.emplace();
        m_mutableData->reserve(chunk->size());
    }
    m_mutableData->insert(m_mutableData->end(), chunk->begin(), chunk->end());
}
