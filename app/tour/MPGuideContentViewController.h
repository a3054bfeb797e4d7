#pragma once
// One page of the tour: its title and message over its moving pictures.
// The title comes in from further right than its place and leaves further
// left, faster than the page; the message moves with its page.
// Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/tour/MPParallaxItem.h"
#include "platform/foundation/Value.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPParallaxItemsHolder.h"

class MPGuideContentViewController : public platform::ViewController,
                                     public MPParallaxItemsHolder,
                                     public MPParallaxItemsHolderBase {
    PLATFORM_CLASS(MPGuideContentViewController, platform::ViewController)

public:
    // Reads "titleText", "message" (or "message1" and "message2"),
    // "demoRequiredDeviceInterfaceID" and "parallaxItems"; builds the
    // pictures and labels, which loads the view.
    [[nodiscard]] static std::shared_ptr<MPGuideContentViewController> createWithDictionary(const platform::Value& record);
    ~MPGuideContentViewController() override;

    const std::optional<std::string>& titleText() const { return m_titleText; }
    const std::optional<std::string>& message() const { return m_message; }
    const std::optional<std::string>& demoRequiredDeviceInterfaceID() const { return m_demoRequiredDeviceInterfaceID; }
    const std::vector<std::shared_ptr<MPParallaxItem>>& parallaxItems() const { return m_parallaxItems; }
    // Labels used only to measure the texts.
    platform::Label& titleLabel();
    platform::Label& messageLabel();
    // Null when there is no text.
    std::shared_ptr<MPParallaxItem> titleParallaxItem();
    std::shared_ptr<MPParallaxItem> messageParallaxItem();

    void addParallaxItem(const std::shared_ptr<MPParallaxItem>& item);
    void updateWithContentOffset(platform::Point contentOffset) override;
    platform::Rect parallaxSceneRegion() const override;

    // The two labels' frames in the page view.
    [[nodiscard]] platform::Rect titleFrame();
    [[nodiscard]] platform::Rect messageFrame();
    void layoutSubviews();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void setupWithDictionary(const platform::Value& record);
    void updateTitleParallaxItem();
    void updateMessageParallaxItem();

    std::optional<std::string> m_titleText;
    std::optional<std::string> m_message;
    std::optional<std::string> m_demoRequiredDeviceInterfaceID;
    std::shared_ptr<platform::Label> m_titleLabel;
    std::shared_ptr<platform::Label> m_messageLabel;
    std::vector<std::shared_ptr<MPParallaxItem>> m_parallaxItems;
    std::shared_ptr<MPParallaxItem> m_titleParallaxItem;
    std::shared_ptr<MPParallaxItem> m_messageParallaxItem;
};

// The font the tour's texts use, from the default theme builder.
[[nodiscard]] platform::Font MPGuideRegularFont(double size);
[[nodiscard]] platform::Font MPGuideLightFont(double size);
