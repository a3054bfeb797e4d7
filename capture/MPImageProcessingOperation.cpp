#include "capture/MPImageProcessingOperation.h"

#include <filesystem>

#include "platform/foundation/Container.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/FileManager.h"

void MPImageProcessingOperation::notifyDidCompleteWithError(const std::optional<platform::Error>& error)
{
    if (isCancelled())
        return;
    auto self = std::static_pointer_cast<MPImageProcessingOperation>(shared_from_this());
    platform::DispatchQueue::main()->async([self, error] {
        if (self->isCancelled())
            return;
        if (auto delegate = self->m_delegate.lock())
            delegate->imageProcessingOperation(self, error);
    });
}

std::string MPImageProcessingOperation::pathToProcessedImageForImageAtPath(const std::string& path, bool preparingLocation)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec)
        absolute = fs::path(path);
    const std::string digest
        = platform::Digest::hex(platform::Digest::Algorithm::SHA256, absolute.lexically_normal().string()).substr(0, 16);
    const fs::path name(platform::FileManager::lastPathComponent(path));
    std::string fileName = name.stem().string() + "-" + digest + name.extension().string();
    const std::string folder
        = platform::FileManager::appendingPathComponent(platform::Container::cachesDirectory(), kFolderName);
    const std::string destination = platform::FileManager::appendingPathComponent(folder, fileName);
    if (preparingLocation) {
        if (!platform::FileManager::isDirectory(folder))
            platform::FileManager::createDirectory(folder, true).ignore("a folder that cannot be made fails the write");
        if (platform::FileManager::fileExists(destination))
            platform::FileManager::removeItem(destination).ignore("the write replaces it or fails");
    }
    return destination;
}
