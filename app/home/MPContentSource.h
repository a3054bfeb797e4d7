#pragma once
// One entry that opens a screen: a tile of the home toolbar or a row of the
// application settings list. It supplies the entry's title and images, makes
// or returns the screen, says how the screen is presented, whether the entry
// is usable without a printer and whether it takes an incoming URL. The base
// answers the neutral values; subclasses compute the rest.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Object.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ViewController.h"
#include "ui/shell/MPURLHandler.h"

class MPContentSource;

class MPContentSourceDelegate {
public:
    virtual ~MPContentSourceDelegate() = default;
    // Asks the presenter to close the content.
    virtual void contentSourceShouldDismiss(MPContentSource&) { }
    // The entry's look or availability changed.
    virtual void contentSourceStateDidChange(MPContentSource&) { }
};

// How presenters show the content: Push onto the root navigation, FullScreen
// modal; any other value (the default 0) a form sheet in a navigation controller.
enum MPContentPresentationStyle : int {
    MPContentPresentationStyleFormSheet = 0,
    MPContentPresentationStylePush = 1,
    MPContentPresentationStyleFullScreen = 3,
};

// As the settings list reads them: 0 usable, 1 left out, anything else shown disabled.
enum MPContentInteractionState : unsigned {
    MPContentInteractionStateUsable = 0,
    MPContentInteractionStateHidden = 1,
    MPContentInteractionStateDisabled = 2,
};

class MPContentSource : public platform::Object, public MPURLHandler {
    PLATFORM_CLASS(MPContentSource, platform::Object)
public:
    using ImageRef = std::shared_ptr<platform::Image>;

    [[nodiscard]] virtual std::optional<std::string> name() const { return std::nullopt; }
    [[nodiscard]] virtual std::optional<std::string> title() const { return std::nullopt; }
    [[nodiscard]] virtual ImageRef icon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef highlightedIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef disabledIcon() const { return nullptr; }
    [[nodiscard]] virtual ImageRef footerImage() const { return nullptr; }
    [[nodiscard]] virtual platform::ViewControllerRef contentViewController() { return nullptr; }
    [[nodiscard]] bool canHandleURL(const platform::URL&) override { return false; }
    // Abstract: presenters call it only after canHandleURL said yes, which the base never does.
    bool handleURL(const platform::URL& url) override;
    [[nodiscard]] virtual bool isAlwaysAvailable() const { return true; }
    [[nodiscard]] virtual unsigned interactionState() const { return MPContentInteractionStateUsable; }
    virtual void contentSourceDidDismiss() { }
    [[nodiscard]] virtual std::optional<std::string> identifier() const { return std::nullopt; }
    // The analytics name; none: the entry sends no tap event.
    [[nodiscard]] virtual std::optional<std::string> GANName() const { return std::nullopt; }

    [[nodiscard]] std::shared_ptr<MPContentSourceDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPContentSourceDelegate> delegate) { m_delegate = std::move(delegate); }
    [[nodiscard]] virtual int presentationStyle() const { return m_presentationStyle; }
    void setPresentationStyle(int style) { m_presentationStyle = style; }

private:
    std::weak_ptr<MPContentSourceDelegate> m_delegate;
    int m_presentationStyle { 0 };
};
