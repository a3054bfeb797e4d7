#pragma once
// A button whose face is a content view with a wrapping title label (in
// place of the button's own title): blue at rest, black while pressed.
// The content view's layout is the button's "MPAttributedTextButton" face,
// built in code here. Lives on the main thread, like every view.

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

class MPAttributedTextButton : public platform::Button {
    PLATFORM_CLASS(MPAttributedTextButton, platform::Button)

public:
    explicit MPAttributedTextButton(platform::Rect frame = {});

    // The face's label; the button's own title label stays empty.
    const std::shared_ptr<platform::Label>& titleLabel() const { return m_titleLabel; }
    void setTitleLabel(std::shared_ptr<platform::Label> label) { m_titleLabel = std::move(label); }
    const std::shared_ptr<platform::View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<platform::View> view) { m_contentView = std::move(view); }
    const std::string& title() const { return m_title; }
    // Refreshes the face only when the text changes.
    void setTitle(const std::string& title);
    using platform::Button::setTitle;

    // Builds the face, puts it over the button's bounds and shows the title.
    void loadContentView();
    // Nothing without a content view.
    virtual void refresh();
    void setHighlighted(bool highlighted) override;

private:
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::View> m_contentView;
    std::string m_title;
};
