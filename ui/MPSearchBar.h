#pragma once
// The grey search bar above a searchable list: a rounded text field with a
// magnifier inside and a Cancel button that slides in while the bar is in
// use. While the field is edited it sits in a plain scroll view (the wrap
// view) and an invisible touch view covers the window: a touch outside the
// bar and the keyboard ends editing, and cancels the search when the field
// is empty. Every event goes to the `delegate` (the owning screen) first
// and to the `controller` (the attached search display) second.
// Lives on the main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TextField.h"
#include "ui/MPPopoverContentViews.h"
#include "ui/MPTextField.h"

class MPSearchBar;

// Every operation is optional: a "should" question left unanswered
// (nullopt) counts as YES.
class MPSearchBarDelegate {
public:
    virtual ~MPSearchBarDelegate() = default;
    [[nodiscard]] virtual std::optional<bool> searchBarShouldBeginEditing(MPSearchBar&) { return std::nullopt; }
    virtual void searchBarTextDidBeginEditing(MPSearchBar&) { }
    [[nodiscard]] virtual std::optional<bool> searchBarShouldEndEditing(MPSearchBar&) { return std::nullopt; }
    virtual void searchBarTextDidEndEditing(MPSearchBar&) { }
    virtual void searchBarTextDidChange(MPSearchBar&, const std::string& text) { }
    virtual void searchBarSearchButtonClicked(MPSearchBar&) { }
    virtual void searchBarCancelButtonClicked(MPSearchBar&) { }
};

class MPSearchBar : public platform::View, public platform::TextFieldDelegate, public IMPTouchEventViewDataSource {
    PLATFORM_CLASS(MPSearchBar, platform::View)
public:
    inline static constexpr double kHeight = 44;
    inline static constexpr double kFieldHeight = 31;

    // init: 320 wide on a tablet, the screen's width otherwise; 44 high.
    [[nodiscard]] static std::shared_ptr<MPSearchBar> create();
    ~MPSearchBar() override;

    std::shared_ptr<MPSearchBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPSearchBarDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<MPSearchBarDelegate> controller() const { return m_controller.lock(); }
    void setController(std::weak_ptr<MPSearchBarDelegate> controller) { m_controller = std::move(controller); }

    std::shared_ptr<MPTextField> searchTextField();
    std::shared_ptr<platform::Button> cancelButton();
    // The magnifier: the field's left view.
    std::shared_ptr<platform::Button> searchButton() { return m_magnifier; }
    std::shared_ptr<MPTouchEventView> fullScreenView();
    std::shared_ptr<platform::ScrollView> wrapView();

    const std::string& placeHolder() const { return m_placeHolder; }
    void setPlaceHolder(const std::string& text);
    [[nodiscard]] bool isActive() const { return m_active; }
    // NO makes the field resign (editing ends).
    void setActive(bool active);
    // Screen coordinates; zero when no keyboard is known.
    const platform::Rect& keyboardFrame() const { return m_keyboardFrame; }
    void setKeyboardFrame(const platform::Rect& frame) { m_keyboardFrame = frame; }

    // The magnifier and the Search key.
    void search();
    void cancel();
    void setCancelButtonHidden(bool hidden);

    // Text-field delegate.
    bool shouldBeginEditing(platform::TextField&) override;
    void didBeginEditing(platform::TextField&) override;
    bool shouldEndEditing(platform::TextField&) override;
    void didEndEditing(platform::TextField&) override;
    bool shouldReturn(platform::TextField&) override;

    // Touch-view data source: YES swallows the touch. A touch outside the
    // bar and the keyboard ends editing; a hit test without an event (a
    // probe) changes nothing.
    [[nodiscard]] bool implementsShouldViewHandleEvent() const override { return true; }
    [[nodiscard]] bool shouldViewHandleEvent(MPTouchEventView& view, const platform::Event* event, platform::Point point) override;
    // Whether the keyboard claims a point of the touch view.
    [[nodiscard]] bool keyboardHandlePoint(platform::Point point) const;

    void searchFieldTextDidChange();
    void keyboardDidChangeFrame(const platform::Rect& endFrame);
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();

private:
    void build();
    void updateMagnifierInteraction();
    bool combinedShouldBeginEditing();
    bool combinedShouldEndEditing();
    template <typename Call> void tellAll(Call call);

    std::weak_ptr<MPSearchBarDelegate> m_delegate;
    std::weak_ptr<MPSearchBarDelegate> m_controller;
    std::shared_ptr<MPTextField> m_field;
    std::shared_ptr<platform::Button> m_cancel;
    std::shared_ptr<platform::Button> m_magnifier;
    std::shared_ptr<MPTouchEventView> m_fullScreenView;
    std::shared_ptr<platform::ScrollView> m_wrapView;
    std::string m_placeHolder;
    bool m_active { false };
    bool m_observingEditing { false };
    platform::Rect m_keyboardFrame;
};
