#pragma once
// A screen of the account settings (the accounts list, the settings'
// provider picker) and the settings item that decides which screen follows
// it. Both operations of the delegate are optional. Main thread only.

#include <memory>

class IMPAccountsHolder;

class IMPAccountsHolderDelegate {
public:
    virtual ~IMPAccountsHolderDelegate() = default;
    virtual void accountsHolderWantsToFinish(IMPAccountsHolder&) { }
    virtual void accountsHolderWantsToPresentNewHolder(IMPAccountsHolder&) { }
    [[nodiscard]] virtual bool implementsWantsToFinish() const { return false; }
    [[nodiscard]] virtual bool implementsWantsToPresentNewHolder() const { return false; }
};

class IMPAccountsHolder {
public:
    virtual ~IMPAccountsHolder() = default;
    // Not retained.
    [[nodiscard]] virtual std::shared_ptr<IMPAccountsHolderDelegate> accountsHolderDelegate() const = 0;
    virtual void setAccountsHolderDelegate(std::weak_ptr<IMPAccountsHolderDelegate> delegate) = 0;
};
