/*
 * Declares a table controller that plays two more parts: issuer of a provider's sign-in and a
 * modal activity that can be interrupted. The base class holds the list, the chosen provider and
 * the finish path, and leaves dismiss() and the footer measures virtual. The settings class
 * overrides those and the progress callbacks, so that the base code calls into it without knowing
 * of it. Both are used through shared ownership, since their callbacks and the issuer handed out
 * come from selfRef() and shared_from_this().
 */
#pragma once
// The add-account screen: one row per account provider that can still be
// configured (a named service's logo, or "cOther" for a new WebDAV server).
// A chosen row starts that provider's sign-in with the picker as issuer;
// a successful sign-in closes the picker. The settings variant hands its
// closing to the accounts holder. Lives on the main thread.

#include <memory>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/MPAccountsHolder.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPCloudStorage.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/MPModalOperationIssuer.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPHeaderFooterTableView.h"
#include "ui/shell/MPModalActivityTask.h"

class MPAccountProviderPickerViewController : public platform::TableViewController,
                                              public MPModalOperationIssuer,
                                              public MPModalActivityTask {
    PLATFORM_CLASS(MPAccountProviderPickerViewController, platform::TableViewController)

public:
    static constexpr const char* kCellIdentifier = "AccountProviderCellIdentifier";

    // The type is a bit mask, fixed for the life of the picker. The default argument makes this
    // the default constructor too.
    explicit MPAccountProviderPickerViewController(unsigned providerType = MPAccountProvider::kProviderTypeAny);
    ~MPAccountProviderPickerViewController() override;

    // The registered providers sharing a bit with the type that are neither
    // configured nor unsupported, in the registry's order.
    [[nodiscard]] static std::vector<std::shared_ptr<MPCloudStorage>> configurableAccountProvidersOfType(unsigned type);
    // Computed afresh on each call, with the same filter that fills the rows, so a true answer
    // means a picker opened now would have at least one row.
    [[nodiscard]] static bool canPickAccountProviderOfType(unsigned type);
    [[nodiscard]] static bool canPickAccountProvider() { return canPickAccountProviderOfType(MPAccountProvider::kProviderTypeAny); }

    unsigned providerType() const { return m_providerType; }
    platform::ModalPresentationStyle accountsPresentationStyle() const { return m_accountsPresentationStyle; }
    void setAccountsPresentationStyle(platform::ModalPresentationStyle style) { m_accountsPresentationStyle = style; }
    // The snapshot of the last reload(), empty before the first one; a provider configured since
    // then may still be in it.
    const std::vector<std::shared_ptr<MPCloudStorage>>& notConfiguredProviders() const { return m_notConfiguredProviders; }
    const std::shared_ptr<MPCloudStorage>& currentProvider() const { return m_currentProvider; }
    bool staticDismiss() const { return m_staticDismiss; }
    const std::shared_ptr<MPHeaderFooterTableView>& footerView();

    // Takes a new snapshot, and redraws the table only when the view is loaded.
    void reload();
    // Pops the picker, only while it is the top of its navigation stack.
    virtual void dismiss();
    // Read through the virtual call when footerView() first builds the footer, not on each layout.
    [[nodiscard]] virtual double footerWidth() const;
    [[nodiscard]] virtual platform::EdgeInsets footerInsets() const;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    bool shouldAutorotate() const override;
    unsigned supportedInterfaceOrientations() const override;

    int numberOfRows(platform::TableView&, int section) override;
    platform::TableViewCellRef cellForRow(platform::TableView& table, const platform::IndexPath& path) override;
    // A blank title, so the header leaves a gap of the height below and shows no words.
    std::optional<std::string> titleForHeader(platform::TableView&, int) override { return std::string(" "); }
    double heightForHeader(platform::TableView&, int) override { return 30; }
    std::shared_ptr<platform::View> viewForFooter(platform::TableView&, int section) override;
    double heightForFooter(platform::TableView&, int section) override;
    // One height for logo and text rows alike; the cell centres its content within it.
    double heightForRow(platform::TableView&, const platform::IndexPath&) override { return 60; }
    void didSelectRow(platform::TableView& table, const platform::IndexPath& path) override;

    // Issuer of a provider's sign-in.
    std::shared_ptr<platform::ViewController> rootViewControllerForModalOperationInterface() override { return selfRef(); }
    // Always has a value here, although the interface allows none;
    // configureFavouriteProvidersOfType() copies the style of its own issuer into it, so the
    // choice is passed on to the provider's sign-in.
    std::optional<platform::ModalPresentationStyle> modalPresentationStyle() const override { return m_accountsPresentationStyle; }
    bool modalOperationShouldDismissOnFinish() override { return true; }
    // Goes through the virtual dismiss(), so in the settings variant a finished sign-in reaches
    // the accounts holder.
    void modalOperationDidFinish() override { dismiss(); }
    bool modalOperationShouldDismissOnCancel() override;

    // Modal activity: an incoming URL cancels the running sign-in.
    bool hasModalActivity() const override { return presentedViewController() != nullptr; }
    bool implementsCanInterruptModalActivity() const override { return true; }
    // Unconditional: a running sign-in is given up in whatever state it is.
    bool canInterruptModalActivity() const override { return true; }
    bool implementsInterruptModalActivity() const override { return true; }
    void interruptModalActivity() override;

protected:
    [[nodiscard]] bool isPad() const;

private:
    unsigned m_providerType;
    platform::ModalPresentationStyle m_accountsPresentationStyle { platform::ModalPresentationStyle::FullScreen };
    // Rows are indexes into this vector, so a change to it has to be followed by a table reload,
    // as reload() does.
    std::vector<std::shared_ptr<MPCloudStorage>> m_notConfiguredProviders;
    // Set by a tap and cleared only by an interruption, so it still names the last chosen provider
    // after a sign-in has ended.
    std::shared_ptr<MPCloudStorage> m_currentProvider;
    // True only inside interruptModalActivity().
    bool m_staticDismiss { false };
    // Whether the constructor found a manager; the destructor removes the task only then.
    bool m_registered { false };
    std::shared_ptr<MPHeaderFooterTableView> m_footerView;
    // Set from viewWillAppear() until viewDidDisappear(), empty otherwise.
    platform::NotificationCenter::ObserverToken m_successObserver;
};

// The picker inside the application settings.
class MPSettingsAccountProviderPickerViewController : public MPAccountProviderPickerViewController, public IMPAccountsHolder {
    PLATFORM_CLASS(MPSettingsAccountProviderPickerViewController, MPAccountProviderPickerViewController)

public:
    using MPAccountProviderPickerViewController::MPAccountProviderPickerViewController;
    // Inherited constructors leave out the default one, so it is spelled out here.
    MPSettingsAccountProviderPickerViewController() : MPAccountProviderPickerViewController(MPAccountProvider::kProviderTypeAny) { }
    ~MPSettingsAccountProviderPickerViewController() override;

    // Null once the delegate has gone, in which case dismiss() falls back to popping.
    std::shared_ptr<IMPAccountsHolderDelegate> accountsHolderDelegate() const override { return m_accountsHolderDelegate.lock(); }
    void setAccountsHolderDelegate(std::weak_ptr<IMPAccountsHolderDelegate> delegate) override { m_accountsHolderDelegate = std::move(delegate); }
    const std::shared_ptr<platform::BarButtonItem>& backButton();
    // The back button takes the same way out as a finished sign-in, so the holder is asked first
    // here too.
    void backButtonDidTap() { dismiss(); }
    void enableUserInteraction();

    void viewDidLoad() override;
    void dismiss() override;
    double footerWidth() const override;
    platform::EdgeInsets footerInsets() const override;

    void modalOperationWillStart() override;
    void modalOperationWillContinue() override;
    void modalOperationDidCancel() override;
    void modalOperationDidPause() override;

private:
    // Does nothing before the view is loaded.
    void setTableInteraction(bool enabled);

    // Weak, so that the picker does not keep its delegate alive.
    std::weak_ptr<IMPAccountsHolderDelegate> m_accountsHolderDelegate;
    std::shared_ptr<platform::BarButtonItem> m_backButton;
};
