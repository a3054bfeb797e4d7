/*
 * Builds a search bar out of a text field and a cancel button, lays them out, paints the
 * background and turns their events into calls on the bar's delegate. Field events arrive through
 * a forwarding text field delegate and an editing-changed action, button taps through another
 * action. None of these own the bar: they look it up through a weak token at the moment of the
 * call and hold it until the delegate returns.
 */
#include "platform/ui/SearchBar.h"

#include "platform/graphics/GraphicsContext.h"
#include "platform/ui/Label.h"

namespace platform {

PLATFORM_DEFINE_CLASS(SearchBar);

namespace search_bar_detail {

// The bar while it lives, kept alive for the length of one call; null
// once it is gone (its field or Cancel button may outlive it).
std::shared_ptr<View> lockBar(const std::weak_ptr<SearchBar*>& token, SearchBar*& bar)
{
    auto alive = token.lock();
    // The token holds the bar's address, not a share in its ownership, so locking it does not keep
    // the bar alive.
    bar = alive ? *alive : nullptr;
    if (!bar)
        return nullptr;
    // Views are always held by shared pointers: none left means it is going.
    auto keep = bar->weak_from_this().lock();
    // No owner is left during destruction, and none exists yet while the constructor runs init().
    // Clearing bar as well lets callers test that pointer alone.
    if (!keep)
        bar = nullptr;
    return keep ? std::static_pointer_cast<View>(keep) : nullptr;
}

} // namespace search_bar_detail

// Passes the field's events on as search bar events.
class SearchBar::FieldDelegate : public TextFieldDelegate {
public:
    std::weak_ptr<SearchBar*> token;
    bool shouldBeginEditing(TextField&) override
    {
        SearchBar* bar = nullptr;
        // keep must stay a named local: the delegate may drop the last other reference to the bar
        // during the call, which is still using it.
        auto keep = search_bar_detail::lockBar(token, bar);
        auto d = bar ? bar->delegate() : nullptr;
        // With no delegate set the answer is yes, so a bar without one can still be edited.
        return !d || d->shouldBeginEditing(*bar);
    }
    void didBeginEditing(TextField&) override
    {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        if (auto d = bar ? bar->delegate() : nullptr)
            d->textDidBeginEditing(*bar);
    }
    bool shouldEndEditing(TextField&) override
    {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        auto d = bar ? bar->delegate() : nullptr;
        return !d || d->shouldEndEditing(*bar);
    }
    void didEndEditing(TextField&) override
    {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        if (auto d = bar ? bar->delegate() : nullptr)
            d->textDidEndEditing(*bar);
    }
    bool shouldChangeCharacters(TextField&, std::size_t start, std::size_t length, const std::string& replacement) override
    {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        auto d = bar ? bar->delegate() : nullptr;
        return !d || d->shouldChangeText(*bar, start, length, replacement);
    }
    bool shouldReturn(TextField&) override
    {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        if (auto d = bar ? bar->delegate() : nullptr)
            d->searchButtonClicked(*bar);
        // The delegate has no say in the result: true is returned whether or not anyone was told
        // of the search.
        return true;
    }
};

SearchBar::SearchBar() : View(Rect { 0, 0, 320, 44 }) { init(); }
SearchBar::SearchBar(Rect frame) : View(frame) { init(); }

void SearchBar::init()
{
    setAutoresizingMask(AutoresizingFlexibleWidth);
    m_field = makeView<TextField>();
    m_field->setBorderStyle(TextBorderStyle::None);
    m_field->setBackgroundColor(Color::fromRGB255(229, 229, 231));
    m_field->setCornerRadius(5);
    m_field->setFont(Font::systemFont(14));
    m_field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    m_field->setReturnKeyType(ReturnKeyType::Search);
    auto glass = makeView<Label>(Rect { 0, 0, 26, 20 });
    glass->setText("\u2315");
    glass->setTextAlignment(TextAlignment::Center);
    glass->setTextColor(Color::white(0.55));
    m_field->setLeftView(glass);
    m_field->setLeftViewMode(TextFieldViewMode::Always);
    addSubview(m_field);
    m_fieldDelegate = std::make_shared<FieldDelegate>();
    m_fieldDelegate->token = m_token;
    m_field->setDelegate(m_fieldDelegate);
    // The field and the button may outlive the bar: they reach it through
    // the token, which dies with it.
    std::weak_ptr<SearchBar*> token = m_token;
    // The closure takes the weak token: a strong copy would outlive the bar, and lockBar would
    // then read through a dangling address. The cast holds because this action is added to the
    // text field alone.
    m_field->addAction([token](Control& c) {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        if (auto d = bar ? bar->delegate() : nullptr)
            d->textDidChange(*bar, static_cast<TextField&>(c).text());
    },
        ControlEventEditingChanged);
    m_cancel = Button::withType(ButtonType::System);
    m_cancel->setTitle("Cancel", ControlStateNormal);
    m_cancel->titleLabel().setFont(Font::systemFont(17));
    m_cancel->addAction([token](Control&) {
        SearchBar* bar = nullptr;
        auto keep = search_bar_detail::lockBar(token, bar);
        if (auto d = bar ? bar->delegate() : nullptr)
            d->cancelButtonClicked(*bar);
    },
        ControlEventTouchUpInside);
    m_cancel->setHidden(true);
    addSubview(m_cancel);
}

void SearchBar::setText(const std::string& text)
{
    m_field->setText(text);
    if (auto d = delegate())
        d->textDidChange(*this, text);
}

void SearchBar::setPrompt(const std::string& p)
{
    m_prompt = p;
    setNeedsLayout();
}

void SearchBar::setShowsCancelButton(bool shows, bool)
{
    m_showsCancel = shows;
    // Hiding does not free the button's space by itself; layoutSubviews reads m_showsCancel for
    // that, hence the layout request.
    m_cancel->setHidden(!shows);
    setNeedsLayout();
}

void SearchBar::setScopeButtonTitles(std::vector<std::string> titles)
{
    m_scopeTitles = std::move(titles);
    setNeedsLayout();
}

void SearchBar::setShowsScopeBar(bool s)
{
    m_showsScope = s;
    setNeedsLayout();
}

void SearchBar::setBarTintColor(std::optional<Color> c)
{
    m_barTint = c;
    setNeedsDisplay();
}

void SearchBar::setSearchBarStyle(SearchBarStyle s)
{
    m_style = s;
    setNeedsDisplay();
}

void SearchBar::setBackgroundImage(std::shared_ptr<Image> image)
{
    m_background = std::move(image);
    setNeedsDisplay();
}

// Keeps the offered width and ignores the offered height. The scope row adds 44 only when it is
// shown and has titles, so the height is 44 or 88.
Size SearchBar::sizeThatFits(Size size) const { return { size.width, 44.0 + (m_showsScope && !m_scopeTitles.empty() ? 44 : 0) }; }

void SearchBar::layoutSubviews()
{
    const Rect b = bounds();
    double right = b.width() - 8;
    if (m_showsCancel) {
        // The button is sized first because its width decides where the field ends. In a 320 wide
        // bar, a 50 wide button starts at 262 and the field runs from 8 to 256; without the button
        // it ends at 312.
        m_cancel->sizeToFit();
        Rect f = m_cancel->frame();
        m_cancel->setFrame({ b.width() - f.width() - 8, 0, f.width(), 44 });
        right = m_cancel->frame().x() - 6;
    }
    m_field->setFrame({ 8, 8, std::max(0.0, right - 8), 28 });
}

void SearchBar::draw(GraphicsContext& context, const Rect&)
{
    // This test comes first, so the minimal style leaves out the background image too.
    if (m_style == SearchBarStyle::Minimal)
        return;
    if (m_background) {
        context.drawImage(m_background, bounds());
        return;
    }
    context.setFillColor(m_barTint.value_or(Color::fromRGB255(201, 201, 206)));
    context.fillRect(bounds());
}

} // namespace platform
