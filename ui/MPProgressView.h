#pragma once
// A centred block of spinner, title and message that covers a screen or a
// region while content loads, and the controller that shows and hides it.
// From the top: spinner, 10 points, title, 10 points, message, each left out
// when absent; the block is centred (content alignment 0) or at the top
// inset. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/MPActivityIndicatorView.h"

class MPProgressView : public platform::View {
    PLATFORM_CLASS(MPProgressView, platform::View)
public:
    MPProgressView() = default;
    using View::View;
    // initWithFrame:
    [[nodiscard]] static std::shared_ptr<MPProgressView> create(platform::Rect frame);
    // initWithActivityIndicatorViewStyle:
    [[nodiscard]] static std::shared_ptr<MPProgressView> createWithActivityIndicatorViewStyle(unsigned style);

    platform::Label& titleLabel() { return *m_titleLabel; }
    platform::Label& messageLabel() { return *m_messageLabel; }
    // Made at the first layout.
    std::shared_ptr<MPActivityIndicatorView> activityIndicator() const { return m_activityIndicator; }
    unsigned activitySizeStyle() const { return m_activitySizeStyle; }
    int contentAlignment() const { return m_contentAlignment; }
    void setContentAlignment(int alignment) { m_contentAlignment = alignment; }
    const platform::EdgeInsets& contentInsets() const { return m_contentInsets; }
    void setContentInsets(const platform::EdgeInsets& insets) { m_contentInsets = insets; }
    // Nil texts (the design's) are absent ones, distinct from empty text.
    const std::optional<std::string>& title() const { return m_title; }
    void setTitleText(std::optional<std::string> text);
    const std::optional<std::string>& message() const { return m_message; }
    void setMessageText(std::optional<std::string> text);

    void setupActivityIndicator();
    void layoutSubviews() override;

protected:
    // initWithFrame:'s and initWithActivityIndicatorViewStyle:'s work, for
    // subclasses made with makeView.
    void setupLabels();
    void setActivitySizeStyle(unsigned style) { m_activitySizeStyle = style; }

private:
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::shared_ptr<MPActivityIndicatorView> m_activityIndicator;
    unsigned m_activitySizeStyle { 0 };
    int m_contentAlignment { 0 };
    platform::EdgeInsets m_contentInsets { 20, 20, 20, 20 };
    std::optional<std::string> m_title;
    std::optional<std::string> m_message;
};

class MPProgressViewController : public platform::ViewController {
    PLATFORM_CLASS(MPProgressViewController, platform::ViewController)
public:
    MPProgressViewController() = default;
    explicit MPProgressViewController(unsigned activityStyle) : m_activityStyle(activityStyle) { }

    unsigned activityStyle() const { return m_activityStyle; }
    void loadView() override;
    std::shared_ptr<MPProgressView> progressView();

    // Setting a text lays the view out at once. The title is the label's,
    // not the navigation title.
    std::optional<std::string> message();
    void setMessage(std::optional<std::string> message);
    std::optional<std::string> progressTitle();
    void setProgressTitle(std::optional<std::string> title);
    platform::Color textColor();
    void setTextColor(const platform::Color& color);
    platform::Font textFont();
    void setTextFont(const platform::Font& font);
    platform::Color titleColor();
    void setTitleColor(const platform::Color& color);
    platform::Font titleFont();
    void setTitleFont(const platform::Font& font);
    std::optional<platform::Color> backgroundColor();
    void setBackgroundColor(const std::optional<platform::Color>& color);
    platform::EdgeInsets contentInsets();
    void setContentInsets(const platform::EdgeInsets& insets);
    int contentAlignment();
    void setContentAlignment(int alignment);

    [[nodiscard]] bool isPresented();
    // Nothing when already in the container; else frame, layout, start the
    // spinner, add on top.
    void showInView(platform::View& container, const platform::Rect& frame);
    void showInView(platform::View& container);
    void dismiss();
    [[nodiscard]] bool showsActivity();
    void setShowsActivity(bool shows);

private:
    unsigned m_activityStyle { 0 };
};
