#pragma once
// Picks a picture for the application. The photo library here is a folder
// of pictures (the user's Pictures folder unless the application sets
// another); there is no camera. The delegate gets the picture or the
// cancellation and dismisses the picker.
// Lives on the thread that made it, the main thread, like every view
// controller.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"

namespace platform {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void didFinishPicking(ImagePickerController&, const std::shared_ptr<Image>& image, const std::string& path) { }
    virtual void didCancel(ImagePickerController&) { }
};

class ImagePickerController : public NavigationController {
    PLATFORM_CLASS(ImagePickerController, NavigationController)

public:
    ImagePickerController();

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // The folder the photo library lists; empty goes back to the default
    // ($XDG_PICTURES_DIR, else ~/Pictures).
    static void setPhotoLibraryFolderForTesting(const std::string& folder);
    static std::string photoLibraryFolder();

    ImagePickerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerSourceType t) { m_sourceType = t; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool a) { m_allowsEditing = a; }
    void setDelegate(std::weak_ptr<ImagePickerControllerDelegate> d) { m_pickerDelegate = std::move(d); }
    std::shared_ptr<ImagePickerControllerDelegate> pickerDelegate() const { return m_pickerDelegate.lock(); }

    // The pictures the library shows (PNG, JPEG and GIF files, sorted).
    std::vector<std::string> picturePaths() const;
    // What choosing a row or Cancel does.
    void pick(const std::string& path);
    void cancel();

    void viewDidLoad() override;

private:
    ImagePickerSourceType m_sourceType { ImagePickerSourceType::PhotoLibrary };
    bool m_allowsEditing { false };
    std::weak_ptr<ImagePickerControllerDelegate> m_pickerDelegate;
};

} // namespace platform
