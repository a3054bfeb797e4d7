#pragma once
// A compact drop-down list choosing one of a few titles in place: a rounded
// bar shows the selected title with an arrow; tapping it unfolds the list
// below (the view grows downwards, its top edge kept), and picking a row
// selects it, tells the delegate and folds the list. Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"

class MPFlatPickerView;

class MPFlatPickerViewDelegate {
public:
    virtual ~MPFlatPickerViewDelegate() = default;
    virtual void pickerViewDidSelectOption(MPFlatPickerView& picker, long option) = 0;
};

class MPFlatPickerView : public platform::View, public platform::TableViewDataSource, public platform::TableViewDelegate {
    PLATFORM_CLASS(MPFlatPickerView, platform::View)
public:
    using View::View;
    ~MPFlatPickerView() override;
    // initWithFrame:
    [[nodiscard]] static std::shared_ptr<MPFlatPickerView> create(platform::Rect frame);
    [[nodiscard]] static platform::Font font() { return platform::Font::systemFont(13.0); }

    const std::vector<std::string>& rowTitles() const { return m_rowTitles; }
    // The same list again changes nothing; a new list selects option 0.
    void setRowTitles(const std::shared_ptr<const std::vector<std::string>>& titles);
    long selectedOption() const { return m_selectedOption; }
    void setSelectedOption(long index);
    std::shared_ptr<MPFlatPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPFlatPickerViewDelegate> d) { m_delegate = std::move(d); }
    bool isRevealed() const { return m_revealed; }
    bool isAnimatingTableView() const { return m_animating; }

    platform::View& disclosureButtonContainerView();
    platform::Button& disclosureButton();
    platform::Button& disclosureIndicator();
    platform::TableView& tableView();

    platform::Size sizeThatFits(platform::Size size) const override;
    void toggleRevealed();
    void reduce();

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(m_rowTitles.size()); }
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    static constexpr double kAnimationDuration = 0.2;

private:
    void build();

    std::shared_ptr<const std::vector<std::string>> m_titlesObject;
    std::vector<std::string> m_rowTitles;
    long m_selectedOption { 0 };
    std::weak_ptr<MPFlatPickerViewDelegate> m_delegate;
    bool m_revealed { false };
    bool m_animating { false };
    std::shared_ptr<platform::View> m_container;
    std::shared_ptr<platform::Button> m_button;
    std::shared_ptr<platform::Button> m_indicator;
    std::shared_ptr<platform::TableView> m_table;
};
