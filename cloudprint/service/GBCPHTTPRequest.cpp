/*
 * Builds the HTTP requests for the cloud print service and streams a downloaded body into a
 * temporary file. The retrieve, send and action variants all start from request(), which sets the
 * common headers, and they pass its null result on. On the download side appendData takes the body
 * piece by piece, and finish closes the file and gives out its path.
 */
#include "cloudprint/service/GBCPHTTPRequest.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "cloudprint/resources/GBCloudPrintObject.h"

std::optional<platform::URL> GBCPHTTPRequest::URLWithEntryPoint(const std::optional<std::string>& entryPoint,
    const std::optional<platform::URL>& serverURL)
{
    if (!entryPoint || entryPoint->empty() || !serverURL)
        return std::nullopt;
    std::string_view relative = *entryPoint;
    // A leading slash would make the entry point replace the server's whole path. With the server
    // path "/cp/", "/printers/1" becomes "/cp/printers/1"; with its slash kept it would end up as
    // "/printers/1".
    if (relative.front() == '/')
        relative.remove_prefix(1);
    return platform::URL::parse(relative, *serverURL);
}

std::shared_ptr<GBHTTPRequest> GBCPHTTPRequest::request(const std::optional<platform::URL>& url,
    const std::string& method, double timeout)
{
    auto made = GBHTTPRequest::requestWithURL(url, method, timeout);
    if (!made)
        return nullptr;
    made->setValue(std::string(kXML), "Accept");
    made->setValue(std::string(kXML), "Content-Type");
    made->setValue(std::string(kUserAgent), "User-Agent");
    made->setValue(std::string("1.04"), kAPIVersionHeader);
    return made;
}

namespace cp_http_request {
void addMediaType(GBHTTPRequest& request, const std::optional<std::string>& mediaType)
{
    // Without a media type the headers stay as request() set them.
    if (!mediaType)
        return;
    const std::string both = std::string(GBCPHTTPRequest::kXML) + "," + *mediaType;
    request.setValue(both, "Accept");
    request.setValue(both, "Content-Type");
}
} // namespace cp_http_request

std::shared_ptr<GBHTTPRequest> GBCPHTTPRequest::requestToRetrieve(const GBCloudPrintObject& prototype,
    const std::optional<platform::URL>& url)
{
    auto made = request(url, "GET");
    if (made)
        cp_http_request::addMediaType(*made, prototype.mediaType());
    return made;
}

std::shared_ptr<GBHTTPRequest> GBCPHTTPRequest::requestToSend(GBCloudPrintObject& object, const std::string& method,
    const std::optional<platform::URL>& url)
{
    auto made = request(url, method);
    if (!made)
        return nullptr;
    // The service gives the link; a body never carries it.
    auto link = object.link();
    // The link is off the object only while the XML is made. It goes back on before the body is
    // checked, so a failed conversion leaves the object unchanged too.
    if (link)
        object.setLink(nullptr);
    auto body = object.XMLData();
    if (link)
        object.setLink(link);
    if (!body)
        return nullptr;
    made->setHTTPBody(std::move(*body));
    cp_http_request::addMediaType(*made, object.mediaType());
    return made;
}

std::shared_ptr<GBHTTPRequest> GBCPHTTPRequest::requestForAction(const GBCloudPrintAction& action,
    const std::optional<platform::URL>& url)
{
    auto method = action.method();
    return method ? request(url, *method) : nullptr;
}

// ---- Download file

GBCPDownloadFileResponse::GBCPDownloadFileResponse() = default;

GBCPDownloadFileResponse::~GBCPDownloadFileResponse()
{
    if (m_file)
        std::fclose(m_file);
}

// Opens the file on first need; later calls just report its state. A failure sticks, so no second
// attempt is made.
bool GBCPDownloadFileResponse::open()
{
    if (m_file || m_failed)
        return m_file != nullptr;
    // A fresh name the process cannot guess wrong: mkstemp makes it.
    std::string pattern = (std::filesystem::temp_directory_path() / "cloudprint-XXXXXX").string();
    // mkstemp writes the real name over the X's, so pattern is a usable path only after this call.
    const int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        m_failed = true;
        return false;
    }
    m_file = ::fdopen(descriptor, "wb");
    // fdopen takes the descriptor over only when it succeeds, so on failure it has to be closed by
    // hand.
    if (!m_file) {
        ::close(descriptor);
        m_failed = true;
        return false;
    }
    m_localPath = pattern;
    return true;
}

bool GBCPDownloadFileResponse::appendData(const platform::Data& data)
{
    // Only a 2xx body goes to the file; others are collected in memory. The status therefore has
    // to be set before the first piece arrives.
    if (m_status < 200 || m_status > 299) {
        m_memory.insert(m_memory.end(), data.begin(), data.end());
        return true;
    }
    if (!open())
        return false;
    // A short write marks the download as failed, and finish then removes the partial file.
    if (!data.empty() && std::fwrite(data.data(), 1, data.size(), m_file) != data.size())
        m_failed = true;
    return !m_failed;
}

std::optional<std::string> GBCPDownloadFileResponse::finish()
{
    // Opens the file if no data came, so an empty body still ends as an empty file with a path.
    if (!open())
        return std::nullopt;
    // fclose writes out what is still buffered, so a write error may show up only here. m_file is
    // cleared at once to keep the destructor from closing it again.
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!closed || m_failed) {
        std::error_code ignored;
        std::filesystem::remove(m_localPath, ignored);
        return std::nullopt;
    }
    // From here on the file is the caller's to delete; nothing in this class removes it after
    // success.
    return m_localPath;
}
