/*
 * Holds the state of one table row and the views that show it. The optional child views are null
 * until requested or until a state needs them, so the layout and drawing code tests each pointer
 * before using it. A table configures the cell through the setters, passes in the separators, and
 * hears taps through three public callbacks. The editing style has to be set before editing
 * starts, because the control is built from it at that moment.
 */
#pragma once
// A row of a table: a content view with a text label, a detail label and
// an image laid out by the cell style, an accessory, selection and the
// editing controls. Each cell solves its own constraints.
// Lives on the thread that made it, the main thread, like every view.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace platform {

class Button;

// Default has a title only. Value1 puts a gray detail at the right edge, Value2 puts the detail
// beside a narrow right-aligned title, and Subtitle puts it below the title.
enum class TableViewCellStyle { Default, Value1, Value2, Subtitle };
// DisclosureIndicator and Checkmark are painted, DetailButton is a button subview, and
// DetailDisclosureButton is both a painted chevron and a button.
enum class TableViewCellAccessoryType { None, DisclosureIndicator, DetailDisclosureButton, Checkmark, DetailButton };
// Drawing tells apart only None and Blue; Gray and Default give the same gray fill.
enum class TableViewCellSelectionStyle { None, Blue, Gray, Default };
enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewCellSeparatorStyle { None, SingleLine, SingleLineEtched };

class TableViewCell : public View {
    PLATFORM_CLASS(TableViewCell, View)

public:
    TableViewCell();
    explicit TableViewCell(TableViewCellStyle style, std::string reuseIdentifier = {});

    TableViewCellStyle style() const { return m_style; }
    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    void setReuseIdentifier(std::string id) { m_reuseIdentifier = std::move(id); }
    virtual void prepareForReuse();

    View& contentView() { return *m_contentView; }
    std::shared_ptr<View> contentViewRef() { return m_contentView; }
    Label& textLabel();
    std::shared_ptr<Label> textLabelRef();
    // Null for the default style, which has no detail label.
    Label* detailTextLabel();
    std::shared_ptr<Label> detailTextLabelRef();
    ImageView& imageView();
    std::shared_ptr<ImageView> imageViewRef();
    // Checks without creating the view, which imageView() would do.
    bool hasImageView() const { return static_cast<bool>(m_imageView); }

    TableViewCellAccessoryType accessoryType() const { return m_accessoryType; }
    void setAccessoryType(TableViewCellAccessoryType t);
    const std::shared_ptr<View>& accessoryView() const { return m_accessoryView; }
    void setAccessoryView(std::shared_ptr<View> v);
    TableViewCellAccessoryType editingAccessoryType() const { return m_editingAccessoryType; }
    void setEditingAccessoryType(TableViewCellAccessoryType t) { m_editingAccessoryType = t; }
    TableViewCellSelectionStyle selectionStyle() const { return m_selectionStyle; }
    void setSelectionStyle(TableViewCellSelectionStyle s) { m_selectionStyle = s; }
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return m_editing; }
    virtual void setEditing(bool editing, bool animated = false);
    bool showsReorderControl() const { return m_showsReorderControl; }
    void setShowsReorderControl(bool s) { m_showsReorderControl = s; }
    bool showingDeleteConfirmation() const { return m_showingDelete; }
    void setShowingDeleteConfirmation(bool s);
    int indentationLevel() const { return m_indentationLevel; }
    void setIndentationLevel(int l);
    double indentationWidth() const { return m_indentationWidth; }
    // Only stored, so it shows at the next layout; setting it before the level lets the layout
    // that setIndentationLevel() requests pick it up.
    void setIndentationWidth(double w) { m_indentationWidth = w; }
    const EdgeInsets& separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(const EdgeInsets& i);
    const std::shared_ptr<View>& backgroundView() const { return m_backgroundView; }
    void setBackgroundView(std::shared_ptr<View> v);
    const std::shared_ptr<View>& selectedBackgroundView() const { return m_selectedBackgroundView; }
    void setSelectedBackgroundView(std::shared_ptr<View> v);

    // Set by the table: which separators the cell draws.
    void setSeparators(bool top, bool bottomFullWidth, bool bottom, const Color& color);
    // The table hears the editing and accessory controls through these.
    std::function<void(TableViewCell&)> onDeleteConfirmed;
    // Each callback is tested before it is called, so a cell used outside a table can leave them
    // empty.
    std::function<void(TableViewCell&)> onAccessoryTapped;
    // Also receives the editing style as it is at the time of the tap. For Delete it runs after
    // the confirmation has been toggled and doesn't mean that the deletion was confirmed;
    // onDeleteConfirmed does.
    std::function<void(TableViewCell&, TableViewCellEditingStyle)> onEditingControlTapped;
    TableViewCellEditingStyle editingStyle() const { return m_editingStyle; }
    // Doesn't touch a control that is already showing, so call it before setEditing(true).
    void setEditingStyle(TableViewCellEditingStyle s) { m_editingStyle = s; }

    bool isLayoutIsland() const override { return true; }
    void layoutSubviews() override;
    void draw(GraphicsContext& context, const Rect& rect) override;
    void drawOverlay(GraphicsContext& context) override;
    Size sizeThatFits(Size size) const override;

private:
    void init();
    double accessoryWidth() const;
    double editingControlWidth() const;

    TableViewCellStyle m_style { TableViewCellStyle::Default };
    std::string m_reuseIdentifier;
    std::shared_ptr<View> m_contentView;
    // Null until first asked for, as are the detail label and the image view. All three are
    // children of the content view, not of the cell, and so move with it when the editing controls
    // appear.
    std::shared_ptr<Label> m_textLabel;
    std::shared_ptr<Label> m_detailTextLabel;
    std::shared_ptr<ImageView> m_imageView;
    TableViewCellAccessoryType m_accessoryType { TableViewCellAccessoryType::None };
    // Chooses the painted mark in place of the normal type while the cell is being edited.
    TableViewCellAccessoryType m_editingAccessoryType { TableViewCellAccessoryType::None };
    std::shared_ptr<View> m_accessoryView;
    // Present only while the accessory type is one of the two with a button.
    std::shared_ptr<Button> m_accessoryButton;
    // Present only during editing, and only if the editing style was not None when editing began.
    std::shared_ptr<Button> m_editingControl;
    // Non-null exactly while m_showingDelete is true; setShowingDeleteConfirmation() changes both
    // together.
    std::shared_ptr<Button> m_deleteButton;
    TableViewCellSelectionStyle m_selectionStyle { TableViewCellSelectionStyle::Default };
    // Delete is the initial value, so a cell put into editing without further setup gets the
    // delete control.
    TableViewCellEditingStyle m_editingStyle { TableViewCellEditingStyle::Delete };
    bool m_selected { false };
    bool m_highlighted { false };
    bool m_editing { false };
    bool m_showsReorderControl { false };
    bool m_showingDelete { false };
    int m_indentationLevel { 0 };
    double m_indentationWidth { 10 };
    EdgeInsets m_separatorInset { 0, 15, 0, 0 };
    std::shared_ptr<View> m_backgroundView;
    std::shared_ptr<View> m_selectedBackgroundView;
    bool m_topSeparator { false };
    bool m_bottomSeparator { true };
    // Has an effect only together with m_bottomSeparator: it drops the insets but doesn't turn the
    // separator on.
    bool m_bottomFullWidth { false };
    Color m_separatorColor { Color::fromRGB255(200, 199, 204) };
};

using TableViewCellRef = std::shared_ptr<TableViewCell>;

} // namespace platform
