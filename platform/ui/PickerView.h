/*
 * Declares the picker and the two interfaces it asks for its content. The data source says how
 * many components and rows there are, and the delegate supplies titles and sizes and hears of
 * selections made by touch. The view holds both weakly, so their owner has to keep them alive.
 */
#pragma once
// Spinning wheels of rows, one selected per component.
// Lives on the thread that made it, the main thread, like every view.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/View.h"

namespace platform {

// Declared ahead because both interfaces take the view by reference.
class PickerView;

// Both counts are required. They may be asked for many times during a single draw, so answers
// should be cheap and agree with each other.
class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int numberOfComponents(PickerView&) = 0;
    virtual int numberOfRows(PickerView&, int component) = 0;
};

// Each method has a default, so a delegate overrides only what it needs. A missing title is drawn
// as empty text, and a width or height of -1 asks for the view's own size.
class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::optional<std::string> titleForRow(PickerView&, int row, int component) { return std::nullopt; }
    virtual std::shared_ptr<View> viewForRow(PickerView&, int row, int component, std::shared_ptr<View> reusing) { return nullptr; }
    virtual void didSelectRow(PickerView&, int row, int component) { }
    virtual double widthForComponent(PickerView&, int component) { return -1; }
    virtual double rowHeightForComponent(PickerView&, int component) { return -1; }
};

class PickerView : public View {
    PLATFORM_CLASS(PickerView, View)

public:
    PickerView();
    explicit PickerView(Rect frame);
    void setDataSource(std::weak_ptr<PickerViewDataSource> ds);
    void setDelegate(std::weak_ptr<PickerViewDelegate> d);
    int numberOfComponents();
    int numberOfRows(int component);
    int selectedRow(int component) const;
    void selectRow(int row, int component, bool animated = false);
    void reloadAllComponents();
    void reloadComponent(int component);
    bool showsSelectionIndicator() const { return m_showsIndicator; }
    void setShowsSelectionIndicator(bool s) { m_showsIndicator = s; }
    double rowHeight(int component);
    Rect componentRect(int component);

    Size sizeThatFits(Size size) const override { return { size.width > 0 ? size.width : 320, 216 }; }
    void draw(GraphicsContext& context, const Rect& rect) override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    int componentAt(Point p);
    std::weak_ptr<PickerViewDataSource> m_dataSource;
    std::weak_ptr<PickerViewDelegate> m_delegate;
    // Selected row by component index, resized to the component count on each reload and each
    // accepted selectRow() call.
    std::vector<int> m_selected;
    bool m_showsIndicator { true };
    // Component under the current drag, or -1 when there is none.
    int m_dragComponent { -1 };
    Point m_dragStart;
    // Row selected when the drag began; moves are counted from it.
    int m_dragStartRow { 0 };
};

} // namespace platform
