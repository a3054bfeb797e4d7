#pragma once
// Saves a picture file into the device's saved photos through whichever
// photo library back-end serves this system, and tells its delegate how it
// went. Keeps itself alive until the save has ended. Lives on the main
// thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Error.h"

class MPImageSaver;

class IMPImageSaverDelegate {
public:
    virtual ~IMPImageSaverDelegate() = default;
    // `error` is empty on success.
    virtual void imageSaverDidFinishSavingImageAtURL(MPImageSaver& saver, const std::string& path, const std::optional<platform::Error>& error) = 0;
};

class MPImageSaver : public std::enable_shared_from_this<MPImageSaver> {
public:
    static std::shared_ptr<MPImageSaver> create() { return std::make_shared<MPImageSaver>(); }

    void setDelegate(std::weak_ptr<IMPImageSaverDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<IMPImageSaverDelegate> delegate() const { return m_delegate.lock(); }

    void saveToPhotoAlbumImageAtURL(const std::string& path);

private:
    std::weak_ptr<IMPImageSaverDelegate> m_delegate;
};
