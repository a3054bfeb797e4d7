/*
 * Builds an HTTP answer and feeds it to an output stream in pieces. Setting a status makes a fresh
 * message, which the body setters require before they fill in type and length; the body itself is
 * only remembered, as data or as a path. Starting to write serialises the head into a pending
 * buffer and locks the setters. Each further call writes from that buffer and, once it is used up,
 * refills it from the body until a refill comes back empty.
 */
#include "fileserver/http/MPHTTPSessionResponse.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/system/NSBundle+GBInfoDictionaryExtension.h"
#include "core/values/NSDate+MPExtension.h"
#include "core/values/NSString+MPMIMETypeStringExtension.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Date.h"

namespace session_response_detail {

std::unique_ptr<platform::HTTPResponseHead> messageWithServiceFields(int code, const std::string& reason)
{
    auto message = std::make_unique<platform::HTTPResponseHead>(code, reason);
    if (const auto info = NSBundle_GBInfoDictionaryExtension::gb_infoString(*platform::Bundle::mainBundle()))
        message->setHeaderField("Server", *info);
    message->setHeaderField("Date", NSDate_MPExtension::representationForHTTPResponse(platform::Date::now()));
    message->setHeaderField("Connection", "close");
    // Stands for an answer without a body; setContentFields puts the real length in its place.
    message->setHeaderField("Content-Length", "0");
    return message;
}

std::optional<std::uint64_t> regularFileSize(const std::string& path)
{
    struct stat status {};
    // stat follows symbolic links, so a link to a regular file counts, while a directory or a
    // device gives no size.
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

} // namespace session_response_detail

MPHTTPSessionResponse::~MPHTTPSessionResponse()
{
    // Still open here only if writing started and never reached completeContentWriting.
    if (m_bodyFile >= 0)
        ::close(m_bodyFile);
}

platform::HTTPResponseHead& MPHTTPSessionResponse::responseMessage()
{
    if (!m_message)
        m_message = session_response_detail::messageWithServiceFields(501, "Not Implemented");
    return *m_message;
}

bool MPHTTPSessionResponse::setStatusCode(int code, const std::optional<std::string>& reason)
{
    // The new message would lose the type and length of a body already set, so the status is fixed
    // from then on. Fields set up without a body do not block the call and are dropped with the
    // old message.
    if (!canChange() || m_bodyData || m_bodyPath)
        return false;
    m_message = session_response_detail::messageWithServiceFields(code == 0 ? 200 : code, reason.value_or("OK"));
    return true;
}

bool MPHTTPSessionResponse::setHeaderFieldValue(const std::string& value, const std::string& name)
{
    if (!canChange() || name.empty())
        return false;
    responseMessage().setHeaderField(name, value);
    return true;
}

// Dereferences m_message, so callers must have checked that a status was set.
void MPHTTPSessionResponse::setContentFields(std::uint64_t length, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& charset)
{
    // A charset without a MIME type is ignored.
    if (mimeType)
        m_message->setHeaderField("Content-Type", charset ? *mimeType + "; charset=" + *charset : *mimeType);
    m_message->setHeaderField("Content-Length", std::to_string(length));
}

bool MPHTTPSessionResponse::setupHeaderForBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& charset)
{
    if (!canChange() || !m_message || data.empty())
        return false;
    setContentFields(data.size(), mimeType, charset);
    return true;
}

bool MPHTTPSessionResponse::setBodyData(const platform::Data& data, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& charset)
{
    if (!setupHeaderForBodyData(data, mimeType, charset))
        return false;
    m_bodyData = data;
    // Data and path exclude each other; the body set last wins.
    m_bodyPath.reset();
    return true;
}

bool MPHTTPSessionResponse::setupHeaderForBodyDataWithFile(const std::string& path,
    const std::optional<std::string>& mimeType, const std::optional<std::string>& charset)
{
    if (!canChange() || path.empty() || !m_message)
        return false;
    const auto size = session_response_detail::regularFileSize(path);
    if (!size || *size == 0)
        return false;
    // The caller's type comes first, then the one found from the path, then the generic binary
    // type.
    const std::string type =
        mimeType.value_or(NSString_MPMIMETypeStringExtension::MIMETypeFromPathExtension(path).value_or("application/octet-stream"));
    setContentFields(*size, type, charset);
    return true;
}

bool MPHTTPSessionResponse::setBodyDataWithFile(const std::string& path, const std::optional<std::string>& mimeType,
    const std::optional<std::string>& charset)
{
    if (!setupHeaderForBodyDataWithFile(path, mimeType, charset))
        return false;
    m_bodyPath = path;
    m_bodyData.reset();
    return true;
}

void MPHTTPSessionResponse::startContentWriting()
{
    // Going through responseMessage() means an answer nobody filled in goes out as 501.
    m_pending = responseMessage().serialized();
    m_pendingOffset = 0;
    m_headerWritten = false;
    m_writeCompleted = false;
    // From here canChange() is false, so the head already serialised cannot drift from the
    // message.
    m_writePending = true;
    // A failed open is not reported here; it surfaces when the head is out and readBodyPortion
    // finds a path without a descriptor.
    if (m_bodyPath)
        m_bodyFile = ::open(m_bodyPath->c_str(), O_RDONLY | O_CLOEXEC);
}

bool MPHTTPSessionResponse::readBodyPortion()
{
    m_pending.clear();
    m_pendingOffset = 0;
    if (m_bodyData) {
        m_pending.assign(m_bodyData->begin(), m_bodyData->end());
        // Dropping the data makes the next refill come back empty, which the writer takes as the
        // end.
        m_bodyData.reset();
        return true;
    }
    // With no path there is nothing more to send, and an empty buffer with true says so; a path
    // without a descriptor is an error.
    if (m_bodyFile < 0)
        return !m_bodyPath;
    m_pending.resize(kBodyPortion);
    ssize_t count;
    do {
        count = ::read(m_bodyFile, m_pending.data(), m_pending.size());
    } while (count < 0 && errno == EINTR);
    // Cut to what was read: a file of 200000 bytes gives three portions of 65536, one of 3392,
    // then an empty one that ends the body.
    m_pending.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return count >= 0;
}

bool MPHTTPSessionResponse::writeNextPortionToStream(platform::OutputStream& stream)
{
    if (m_writeCompleted)
        return true;
    // Reached when the head, or the previous portion, has been taken in full.
    if (m_pendingOffset >= m_pending.size()) {
        m_headerWritten = true;
        if (!readBodyPortion()) {
            completeContentWriting();
            return false;
        }
        if (m_pending.empty()) {
            completeContentWriting();
            return true;
        }
    }
    // One stream write per call, so the caller repeats until isWriteCompleted().
    const long written = stream.write(reinterpret_cast<const std::uint8_t*>(m_pending.data()) + m_pendingOffset,
        m_pending.size() - m_pendingOffset);
    if (written < 0) {
        completeContentWriting();
        return false;
    }
    // What the stream did not take goes next time.
    m_pendingOffset += static_cast<std::size_t>(written);
    return true;
}

void MPHTTPSessionResponse::completeContentWriting()
{
    m_writeCompleted = true;
    m_writePending = false;
    if (m_bodyFile >= 0) {
        ::close(m_bodyFile);
        // Reset so that neither a second call nor the destructor closes a descriptor number that
        // may be in use elsewhere by then.
        m_bodyFile = -1;
    }
}

std::string MPHTTPSessionResponse::description() const
{
    if (!m_message)
        return "MPHTTPSessionResponse\nnil";
    std::string text = "MPHTTPSessionResponse\nResponse Code: " + std::to_string(m_message->statusCode())
        + "\nResponse Status: " + m_message->version() + " " + std::to_string(m_message->statusCode()) + " "
        + m_message->reasonPhrase() + "\n";
    if (!m_message->headerFields().empty()) {
        text += "Header Fields:";
        for (const auto& [name, value] : m_message->headerFields())
            text += " " + name + ": " + value + ";";
    }
    return text;
}
