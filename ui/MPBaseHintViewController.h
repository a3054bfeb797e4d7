#pragma once
// The base of the how-do-I-do-this hint screens: the bubble's content on a
// tablet (340 points wide, clear), a full screen with a title, a close
// button and a scrolling content view on a phone. Main thread only.

#include <memory>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class MPBaseHintViewController;

class MPBaseHintViewControllerDelegate {
public:
    virtual ~MPBaseHintViewControllerDelegate() = default;
    virtual void hintViewControllerWantsToDismiss(MPBaseHintViewController& controller) = 0;
};

class MPBaseHintViewController : public platform::ViewController {
    PLATFORM_CLASS(MPBaseHintViewController, platform::ViewController)
public:
    std::shared_ptr<MPBaseHintViewControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPBaseHintViewControllerDelegate> d) { m_delegate = std::move(d); }

    // Also makes the view's frame size the preferred content size.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    unsigned supportedInterfaceOrientations() const override;

    void closeView();
    std::shared_ptr<platform::BarButtonItem> closeButton();
    std::shared_ptr<platform::ScrollView> scrollView();
    // The view itself on a tablet.
    std::shared_ptr<platform::View> contentView();

    // A page may override it (a wider hint on a tablet).
    [[nodiscard]] virtual double frameWidth();
    [[nodiscard]] static double messageLabelFontSize();
    [[nodiscard]] static double titleLabelFontSize();
    [[nodiscard]] static double labelMargin();
    [[nodiscard]] static std::string dismissButtonTitle();
    [[nodiscard]] static platform::Color colorText();
    [[nodiscard]] static std::shared_ptr<platform::Label> labelWithText(const std::string& text, const platform::Font& font);

private:
    std::weak_ptr<MPBaseHintViewControllerDelegate> m_delegate;
    std::shared_ptr<platform::BarButtonItem> m_closeButton;
    std::shared_ptr<platform::ScrollView> m_scrollView;
    std::shared_ptr<platform::View> m_contentView;
};
