#pragma once
// A large choice button: an image beside a bold title and a message, as the
// no-printer-found screens offer (join a network, connect directly). The
// face is the button's "MPImageAndTextButton~ipad" or "~iphone" layout,
// built in code here; its image view and labels take the place of the
// button's own. Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "platform/graphics/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class MPImageAndTextButton : public platform::Button {
    PLATFORM_CLASS(MPImageAndTextButton, platform::Button)

public:
    explicit MPImageAndTextButton(platform::Rect frame = {});

    const std::shared_ptr<platform::Image>& image() const { return m_image; }
    // Refreshes only for another image (or another absence of one).
    void setImage(std::shared_ptr<platform::Image> image);
    using platform::Button::setImage;
    const std::string& title() const { return m_title; }
    void setTitle(const std::string& title);
    using platform::Button::setTitle;
    const std::string& message() const { return m_message; }
    void setMessage(const std::string& message);

    // The face's parts; the button's own title label and image view stay empty.
    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<platform::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<platform::Label>& messageLabel() const { return m_messageLabel; }
    const std::shared_ptr<platform::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<platform::View> view) { m_contentView = std::move(view); }

    // The tablet's face on a tablet, the phone's otherwise.
    void loadContentView();
    // Nothing without a content view.
    virtual void refresh();

private:
    std::shared_ptr<platform::Image> m_image;
    std::string m_title;
    std::string m_message;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::ImageView> m_imageView;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<platform::View> m_contentView;
};
