#pragma once
// The orientation row of the print settings: a title and a two-segment
// control, portrait (segment 0) and landscape (segment 1). Choosing a
// segment sets the print info's orientation and, when it changed, tells
// the delegate ("orientationMode", old and new orientation numbers).
// Main thread only.

#include <memory>
#include <string>

#include "PrintKit/PrintService/Settings/GBPrintInfo.h"
#include "platform/ui/SegmentedControl.h"
#include "printui/settings/MPSettingsChangeNotifier.h"
#include "ui/MPTableViewCell.h"

class GBOrientationCell : public MPTableViewCell, public MPSettingsChangeNotifier {
    PLATFORM_CLASS(GBOrientationCell, MPTableViewCell)
public:
    // initWithPrintInfo:frame:reuseIdentifier: the content view takes the
    // frame; the title and the segment control are set up.
    [[nodiscard]] static std::shared_ptr<GBOrientationCell> create(const std::shared_ptr<GBPrintInfo>& printInfo,
        const platform::Rect& frame, std::string reuseIdentifier);
    // Only the title; create() also sets up the control.
    GBOrientationCell(const std::shared_ptr<GBPrintInfo>& printInfo, const platform::Rect& frame, std::string reuseIdentifier);

    [[nodiscard]] std::shared_ptr<GBPrintInfo> printInfo() const { return m_printInfo.lock(); }
    [[nodiscard]] const std::shared_ptr<platform::SegmentedControl>& segmentedControl() const { return m_segmentedControl; }

    // Selects the segment of the print info's orientation (another value
    // leaves the selection as it is) and refreshes the images.
    void update();
    // The segment control's action.
    void changeOrientation();
    void updateSegmentedControllImages();

private:
    void setUpTextLabel();
    void setUpSegmentedControl();

    std::weak_ptr<GBPrintInfo> m_printInfo;
    std::shared_ptr<platform::SegmentedControl> m_segmentedControl;
};
