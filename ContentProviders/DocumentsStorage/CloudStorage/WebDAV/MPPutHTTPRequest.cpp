/*
 * Prepares an upload by checking the local file, then setting the headers and a stream over its
 * content. The file's URL must be set before serialising, at creation or later. Each serialisation
 * looks at the file afresh and makes a new stream, since one already read cannot be sent again.
 */
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPPutHTTPRequest.h"

#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/FoundationErrors.h"
#include "platform/net/Stream.h"

PLATFORM_DEFINE_CLASS(MPPutHTTPRequest);

std::shared_ptr<MPPutHTTPRequest> MPPutHTTPRequest::create(const std::optional<platform::URL>& url,
    const platform::URL& inputFileURL)
{
    auto request = create(url);
    if (request)
        request->m_inputFileURL = inputFileURL;
    return request;
}

platform::Status MPPutHTTPRequest::serializeWithError()
{
    // A Status tests true on failure. Clearing first means that a later failure leaves no old
    // stream behind.
    if (auto failure = MPBaseHTTPRequest::serializeWithError())
        return failure;
    const auto path = m_inputFileURL ? platform::URL::localPathOfFileURL(m_inputFileURL->absoluteString())
                                     : std::nullopt;
    if (!path)
        return platform::foundationError(platform::kFileReadNoSuchFileError, "The file to upload is not a local file.",
            m_inputFileURL ? m_inputFileURL->absoluteString() : std::string());
    auto attributes = platform::FileManager::attributesOfItem(*path);
    if (!attributes)
        return attributes.error();
    if (!attributes->isRegularFile)
        return platform::foundationError(platform::kFileReadUnknownError, "The item to upload is not a file.", *path);
    auto stream = platform::InputStream::withFileAtPath(*path);
    if (!stream)
        return platform::foundationError(platform::kFileReadUnknownError, "The file to upload cannot be read.", *path);
    // The type comes from the target's name, not the local file's: source.bin sent to report.pdf
    // goes as a PDF.
    const std::string name = url() ? url()->lastPathComponent() : std::string();
    if (auto type = NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(name))
        setValue(*type, "Content-Type");
    setValue(std::to_string(attributes->size), "Content-Length");
    setHTTPBodyStream(std::move(stream));
    return {};
}
