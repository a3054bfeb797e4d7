#pragma once
// The upper part of the scan screen: the scanner's bed (the canvas) in a
// scroll view, the last preview drawn on it, the selection frame whose
// knobs choose the area to scan, and a drop-down of paper sizes. The view
// keeps the selection as four knob positions (each edge's distance from
// the same edge of the bed, as a fraction of the bed) and converts between
// them, the canvas and the delegate's scanner units.
// Lives on the main thread.

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ScrollView.h"
#include "scanning/layout/MPScanLayoutGeometry.h"
#include "scanning/views/MPScanCanvasView.h"
#include "scanning/views/MPScanSelectionView.h"
#include "ui/MPFlatPickerView.h"

class MPScanLayoutView;

class MPScanLayoutViewDelegate {
public:
    virtual ~MPScanLayoutViewDelegate() = default;
    [[nodiscard]] virtual platform::Point scanLayoutViewRequiredStartPoint(MPScanLayoutView& view) = 0;
    [[nodiscard]] virtual platform::Size scanLayoutViewRequiredScannedAreaSize(MPScanLayoutView& view) = 0;
    virtual void scanLayoutViewDidSelectPaperOption(MPScanLayoutView& view, long option) = 0;
    // Optional: zero when not answered.
    [[nodiscard]] virtual platform::Size scanLayoutViewConstrainMaxSize(MPScanLayoutView& view) { return {}; }
    [[nodiscard]] virtual platform::Size scanLayoutViewConstrainMinSize(MPScanLayoutView& view) { return {}; }
    // Optional: the area the user chose, in scanner units.
    [[nodiscard]] virtual bool implementsDidChangeScanArea() const { return false; }
    virtual void scanLayoutViewDidChangeScanArea(MPScanLayoutView& view, const platform::Rect& area) { }
};

class MPScanLayoutView : public platform::View, public MPFlatPickerViewDelegate, public MPScanSelectionViewDelegate {
    PLATFORM_CLASS(MPScanLayoutView, platform::View)
public:
    using View::View;
    ~MPScanLayoutView() override;
    // initWithFrame:
    [[nodiscard]] static std::shared_ptr<MPScanLayoutView> create(platform::Rect frame);

    std::shared_ptr<MPScanLayoutViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPScanLayoutViewDelegate> delegate) { m_delegate = std::move(delegate); }

    platform::ScrollView& canvasScrollView();
    MPScanCanvasView& canvas() { return *m_canvas; }
    MPScanSelectionView& selectionBorder() { return *m_selection; }
    MPFlatPickerView& paperSizePicker();

    const MPScanLayoutGeometry::KnobPositions& knobPositions() const { return m_knobs; }
    double topKnobPosition() const { return m_knobs.top; }
    double bottomKnobPosition() const { return m_knobs.bottom; }
    double leftKnobPosition() const { return m_knobs.left; }
    double rightKnobPosition() const { return m_knobs.right; }
    platform::Point scaleFactor() const { return m_scaleFactor; }

    bool centersSelectedArea() const { return m_centersSelectedArea; }
    void setCentersSelectedArea(bool centers);
    bool forbidManualScanAreaSelection() const { return m_forbidManualSelection; }
    void setForbidManualScanAreaSelection(bool forbid);
    bool shouldShowPaperSizePicker() const { return m_showsPicker; }
    void setShouldShowPaperSizePicker(bool show);
    double maximumSupportedPaperSizeHeight() const { return m_maximumPaperHeight; }
    void setMaximumSupportedPaperSizeHeight(double height);
    const std::vector<std::string>& paperTitles();
    void setPaperTitles(std::vector<std::string> titles);
    long selectedPaperOption();
    void setSelectedPaperOption(long option);
    const std::shared_ptr<platform::Image>& image() const { return m_canvas->image(); }
    void setImage(std::shared_ptr<platform::Image> image);
    // The canvas's scan area in scanner units.
    platform::Rect selectedFrame() const;

    // Takes the positions from the delegate's area and lays out again.
    void reset();
    void updateSelectionBorder();
    // The bed fitted into the view, at the origin (zero for an empty frame).
    [[nodiscard]] platform::Rect canvasFrame() const;
    void hideCanvas(bool hide);
    // Touches off hide the knobs of the selection frame.
    void setTouchesEnabled(bool enabled);

    void layoutSubviews() override;

    // MPScanSelectionViewDelegate.
    void selectionBorderDidChange(platform::Rect rect, bool rectExpandingDown) override;
    [[nodiscard]] platform::Rect selectionViewRequiredCanvasRect() override { return canvasFrame(); }
    [[nodiscard]] platform::Size selectionViewRequiredSelectionMinSize() override;

    // MPFlatPickerViewDelegate.
    void pickerViewDidSelectOption(MPFlatPickerView& picker, long option) override;

private:
    void build();
    platform::Size delegateMaxSize() const;
    void applyMarginsToCanvas();
    void updateSelectionVisibility();

    std::weak_ptr<MPScanLayoutViewDelegate> m_delegate;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    MPScanCanvasViewRef m_canvas;
    MPScanSelectionViewRef m_selection;
    std::shared_ptr<MPFlatPickerView> m_picker;
    bool m_canvasHidden { false };
    bool m_selectionHiddenByCaller { false };
    MPScanLayoutGeometry::KnobPositions m_knobs;
    platform::Point m_scaleFactor { 1, 1 };
    bool m_centersSelectedArea { false };
    bool m_forbidManualSelection { false };
    bool m_showsPicker { false };
    double m_maximumPaperHeight { 0 };
};
