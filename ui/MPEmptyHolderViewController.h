#pragma once
// The placeholder of an empty documents or photos list: a picture and a
// message chosen by the list's type, which is set before the view loads.
// Lives on the main thread.

#include <memory>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class MPEmptyHolderViewController : public platform::ViewController {
    PLATFORM_CLASS(MPEmptyHolderViewController, platform::ViewController)
public:
    // 0 documents, any other value photos.
    [[nodiscard]] unsigned type() const { return m_type; }
    void setType(unsigned type) { m_type = type; }
    [[nodiscard]] static const char* imageNameForType(unsigned type);
    [[nodiscard]] static const char* messageKeyForType(unsigned type);

    void loadView() override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

    // Outlets.
    std::shared_ptr<platform::Label> messageLabel;
    std::shared_ptr<platform::ImageView> imageView;

private:
    unsigned m_type { 0 };
};
