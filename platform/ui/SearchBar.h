/*
 * Wraps a text field and a cancel button as one view and reports what happens in them to a weakly
 * held delegate. The text and placeholder live in the field alone, so their accessors and the
 * first responder calls pass straight to it, while the bar stores its own appearance settings. The
 * constructors create both parts, which is why the accessors dereference them without a check.
 */
#pragma once
// A search field with an optional cancel button and scope bar.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"

namespace platform {

class SearchBar;

// Receives the bar's events. The methods that ask a question answer yes unless overridden, which
// allows the action; the others do nothing by default.
class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool shouldBeginEditing(SearchBar&) { return true; }
    virtual void textDidBeginEditing(SearchBar&) { }
    virtual bool shouldEndEditing(SearchBar&) { return true; }
    virtual void textDidEndEditing(SearchBar&) { }
    virtual void textDidChange(SearchBar&, const std::string& text) { }
    virtual bool shouldChangeText(SearchBar&, std::size_t start, std::size_t length, const std::string& replacement) { return true; }
    virtual void searchButtonClicked(SearchBar&) { }
    virtual void cancelButtonClicked(SearchBar&) { }
    virtual void selectedScopeButtonIndexDidChange(SearchBar&, int index) { }
};

enum class SearchBarStyle { Default, Prominent, Minimal };

class SearchBar : public View {
    PLATFORM_CLASS(SearchBar, View)

public:
    SearchBar();
    explicit SearchBar(Rect frame);

    std::string text() const { return m_field->text(); }
    void setText(const std::string& text);
    std::string placeholder() const { return m_field->placeholder(); }
    void setPlaceholder(const std::string& p) { m_field->setPlaceholder(p); }
    const std::string& prompt() const { return m_prompt; }
    void setPrompt(const std::string& p);
    bool showsCancelButton() const { return m_showsCancel; }
    void setShowsCancelButton(bool shows, bool animated = false);
    const std::vector<std::string>& scopeButtonTitles() const { return m_scopeTitles; }
    void setScopeButtonTitles(std::vector<std::string> titles);
    int selectedScopeButtonIndex() const { return m_scope; }
    void setSelectedScopeButtonIndex(int i) { m_scope = i; }
    bool showsScopeBar() const { return m_showsScope; }
    void setShowsScopeBar(bool s);
    std::optional<Color> barTintColor() const { return m_barTint; }
    void setBarTintColor(std::optional<Color> c);
    SearchBarStyle searchBarStyle() const { return m_style; }
    void setSearchBarStyle(SearchBarStyle s);
    void setBackgroundImage(std::shared_ptr<Image> image);
    // Not owned: the caller must keep the delegate alive, and once it is gone delegate() gives
    // null and events go unreported.
    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { m_delegate = std::move(d); }
    std::shared_ptr<SearchBarDelegate> delegate() const { return m_delegate.lock(); }

    TextField& searchField() { return *m_field; }
    Button& cancelButton() { return *m_cancel; }
    bool becomeFirstResponder() override { return m_field->becomeFirstResponder(); }
    bool resignFirstResponder() override { return m_field->resignFirstResponder(); }
    bool isFirstResponder() const { return m_field->isFirstResponder(); }

    Size sizeThatFits(Size size) const override;
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;

private:
    // Defined in the source file, so the header needs only its name.
    class FieldDelegate;
    void init();

    // Declared before m_token, so it and the button are released after the token: members are
    // destroyed in reverse order.
    std::shared_ptr<TextField> m_field;
    std::shared_ptr<Button> m_cancel;
    // The strong reference that keeps the forwarder alive for the field; it ends with the bar.
    std::shared_ptr<FieldDelegate> m_fieldDelegate;
    // Names this bar to the closures of its parts; gone with it.
    std::shared_ptr<SearchBar*> m_token { std::make_shared<SearchBar*>(this) };
    std::string m_prompt;
    bool m_showsCancel { false };
    std::vector<std::string> m_scopeTitles;
    int m_scope { 0 };
    bool m_showsScope { false };
    // Empty means that draw() uses its own grey.
    std::optional<Color> m_barTint;
    SearchBarStyle m_style { SearchBarStyle::Default };
    std::shared_ptr<Image> m_background;
    std::weak_ptr<SearchBarDelegate> m_delegate;
};

} // namespace platform
