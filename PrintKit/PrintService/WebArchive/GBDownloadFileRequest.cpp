/*
 * Builds GET requests whose response class streams the body into a file. prefferedResponseClass
 * names GBDownloadFileResponse; its setLocalPath opens the file, appendData adds each chunk, and
 * closeFile or the destructor ends it. The path has to be set before data arrives, because chunks
 * without an open file are dropped.
 */
#include "PrintKit/PrintService/WebArchive/GBDownloadFileRequest.h"

PLATFORM_DEFINE_CLASS(GBDownloadFileRequest);
PLATFORM_DEFINE_CLASS(GBDownloadFileResponse);

std::shared_ptr<GBDownloadFileRequest> GBDownloadFileRequest::requestWithURL(const platform::URL& url, double timeout)
{
    auto request = std::make_shared<GBDownloadFileRequest>();
    if (!request->initWithURL(url, "GET", timeout))
        return nullptr;
    return request;
}

std::shared_ptr<platform::URLRequest> GBDownloadFileRequest::copy() const
{
    auto request = std::make_shared<GBDownloadFileRequest>();
    request->initWithRequest(*this);
    request->setOriginalURL(originalURL());
    return request;
}

const platform::ClassObject& GBDownloadFileRequest::prefferedResponseClass() const
{
    return GBDownloadFileResponse::staticClass();
}

GBDownloadFileResponse::~GBDownloadFileResponse()
{
    closeFile();
}

void GBDownloadFileResponse::setLocalPath(std::string path)
{
    closeFile();
    m_opened = false;
    m_localPath = std::move(path);
    if (m_localPath.empty())
        return;
    // An empty file at once, so that an empty body still leaves a file.
    m_fileHandle = std::fopen(m_localPath.c_str(), "wb");
    m_opened = true;
    // Overwrites the result of an earlier file, so writeFailed speaks of the current path; a file
    // that cannot be opened counts as a failed write.
    m_writeFailed = m_fileHandle == nullptr;
}

void GBDownloadFileResponse::appendData(const std::optional<platform::Data>& chunk)
{
    if (!chunk || chunk->empty() || !m_fileHandle)
        return;
    if (std::fwrite(chunk->data(), 1, chunk->size(), m_fileHandle) != chunk->size())
        m_writeFailed = true;
}

void GBDownloadFileResponse::closeFile()
{
    if (m_fileHandle) {
        // Buffered bytes may be written only now, so a full disk can show up first in fclose.
        if (std::fclose(m_fileHandle) != 0)
            m_writeFailed = true;
        m_fileHandle = nullptr;
    }
}
