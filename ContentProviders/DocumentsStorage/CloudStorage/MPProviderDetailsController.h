#pragma once
// A form of an account's attributes: one editable row per attribute
// present (name, account, user name, password, server address, in that
// order), the typed values kept in a copy of the attributes and each change
// told to the delegate. The WebDAV configuration screen is built on it.
// Lives on the main thread.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"
#include "platform/ui/TableViewController.h"
#include "ui/MPEditControlCell.h"
#include "ui/shell/MPUIScreenBuilding.h"

// Attribute keys; also the rows' reuse identifiers.
inline constexpr const char* kMPProviderAttributeName = "kMPProviderAttributeName";
inline constexpr const char* kMPProviderAttributeIdentifier = "kMPProviderAttributeIdentifier";
// A dictionary holding user name and password.
inline constexpr const char* kMPProviderAttributeCredentials = "kMPProviderAttributeCredentials";
inline constexpr const char* kMPProviderAttributeUsername = "kMPProviderAttributeUsername";
inline constexpr const char* kMPProviderAttributePassword = "kMPProviderAttributePassword";
inline constexpr const char* kMPProviderAttributeServerURL = "kMPProviderAttributeServerURL";
// The server address row's placeholder: a sample address, as its own key.
inline constexpr const char* kMPProviderServerURLPlaceholderKey = "http://dav.example.com/files";

class MPProviderDetailsControllerDelegate {
public:
    virtual ~MPProviderDetailsControllerDelegate() = default;
    virtual void providerDetailsControllerDidUpdateAttribute(const std::string& /*key*/, const std::string& /*value*/) { }
};

class MPProviderDetailsController : public platform::TableViewController, public MPEditControlCellDelegate {
    PLATFORM_CLASS(MPProviderDetailsController, platform::TableViewController)

public:
    explicit MPProviderDetailsController(platform::Value attributes = platform::Value::dictionary());

    // Priority to attribute key; rows appear in ascending priority.
    [[nodiscard]] static const std::map<int, std::string>& attributePriorities();

    const platform::Value& initialAttributes() const { return m_initialAttributes; }
    // The current values.
    const platform::Value& attributes() const { return m_mutableAttributes; }
    const std::vector<std::shared_ptr<MPEditControlCell>>& cells() const { return m_cells; }
    bool isEditingEnabled() const { return m_editingEnabled; }
    void setEditingEnabled(bool enabled);
    std::shared_ptr<MPProviderDetailsControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<MPProviderDetailsControllerDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::shared_ptr<MPUIScreenBuilding>& interfaceBuilder() const { return m_interfaceBuilder; }
    void setInterfaceBuilder(std::shared_ptr<MPUIScreenBuilding> builder) { m_interfaceBuilder = std::move(builder); }

    // The first row takes the focus when editing is on and no row has text.
    void activateFirstResponder();
    // Back to the initial values; the rows keep the text they show.
    void reset();
    // All value fields start at the same distance from the left.
    void alignValueTextFields();
    // The row for a key, or none for a key the form does not know.
    [[nodiscard]] std::shared_ptr<MPEditControlCell> tableViewCellForAttributeName(const std::string& key, const std::string& value);
    virtual void onDidUpdateAttribute(const std::string& key, const std::string& value);

    void viewDidLoad() override;
    bool shouldAutorotate() const override { return true; }
    unsigned supportedInterfaceOrientations() const override;

    int numberOfRows(platform::TableView&, int) override { return static_cast<int>(m_cells.size()); }
    platform::TableViewCellRef cellForRow(platform::TableView&, const platform::IndexPath& path) override;
    void willDisplayCell(platform::TableView& table, platform::TableViewCell& cell, const platform::IndexPath& path) override;

    bool editControlCellShouldChangeValue(MPEditControlCell& cell, const std::string& proposed, const std::string& old) override;
    bool implementsShouldChangeValue() const override { return true; }

private:
    void buildCells();
    [[nodiscard]] std::shared_ptr<MPUIScreenBuilding> builder() const;

    platform::Value m_initialAttributes;
    platform::Value m_mutableAttributes;
    std::vector<std::shared_ptr<MPEditControlCell>> m_cells;
    bool m_editingEnabled { false };
    std::weak_ptr<MPProviderDetailsControllerDelegate> m_delegate;
    std::shared_ptr<MPUIScreenBuilding> m_interfaceBuilder;
    std::map<const platform::View*, platform::LayoutConstraintRef> m_titleWidths;
};
