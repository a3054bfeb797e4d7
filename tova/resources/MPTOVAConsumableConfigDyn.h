#pragma once
// The printer's consumables configuration (ConsumableConfigDyn, listed
// directly in the discovery tree): one entry per installed cartridge or
// toner with its label code, type, level, life state and the actions the
// printer offers, the consumables it supports and its alignment mode.
// Written back with a single entry to answer a consumable question; only
// the label code and the chosen action travel.
// Decoded on the data-model thread and handed whole to the sender's
// thread; the one written is made and sent on its caller's thread.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/xml/MPXMLCoding.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "tova/MPTOVATree.h"

class IMPMarkerColor;

// Element ConsumableLifeState; read only.
class MPTOVAConsumableLifeState : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAConsumableLifeState, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;

    const std::optional<std::string>& brand() const { return m_brand; }
    const std::optional<std::string>& measuredQuantityState() const { return m_measuredQuantityState; }
    const std::optional<std::string>& consumableState() const { return m_consumableState; }
    // "true" in any case or "1": yes; other text: no; no element: nothing.
    const std::optional<bool>& isTrial() const { return m_trial; }
    const std::optional<bool>& isSetup() const { return m_isSetup; }

private:
    std::optional<std::string> m_brand;
    std::optional<std::string> m_measuredQuantityState;
    std::optional<std::string> m_consumableState;
    std::optional<bool> m_trial;
    std::optional<bool> m_isSetup;
};

// Element ConsumableStateAvailableActions: what the printer offers, or,
// made with a selected action, the answer that is written back.
class MPTOVAConsumableStateAvailableActions : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAConsumableStateAvailableActions, platform::Object)
public:
    MPTOVAConsumableStateAvailableActions() = default;
    // Nothing for a missing or empty action.
    static std::shared_ptr<MPTOVAConsumableStateAvailableActions> initWithSelectedAction(
        const std::optional<std::string>& action);

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // ConsumableState, then SelectedAction; missing ones left out.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::optional<std::string>& defaultAction() const { return m_defaultAction; }
    const std::optional<std::string>& consumableState() const { return m_consumableState; }
    void setConsumableState(std::optional<std::string> state) { m_consumableState = std::move(state); }
    const std::vector<std::string>& availableActions() const { return m_availableActions; }
    const std::optional<std::string>& selectedAction() const { return m_selectedAction; }

private:
    std::optional<std::string> m_defaultAction;
    std::optional<std::string> m_consumableState;
    std::vector<std::string> m_availableActions;
    std::optional<std::string> m_selectedAction;
};

// Element ConsumableInfo. An entry without a label code is not made.
class MPTOVAConsumableInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVAConsumableInfo, platform::Object)
public:
    MPTOVAConsumableInfo() = default;
    // Nothing for a missing or empty code.
    static std::shared_ptr<MPTOVAConsumableInfo> initWithLabelCode(const std::optional<std::string>& labelCode);

    // False (no entry) without a label code.
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    // The label code, then the available actions; nothing else.
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    const std::optional<std::string>& labelCode() const { return m_labelCode; }
    const std::optional<std::string>& type() const { return m_type; }
    const std::optional<std::string>& selectibilityNumber() const { return m_selectibilityNumber; }
    const std::optional<std::string>& productNumber() const { return m_productNumber; }
    // A number, or null when absent or not numeric.
    const platform::Value& percentageLevelRemaining() const { return m_percentageLevelRemaining; }
    const std::shared_ptr<MPTOVAConsumableLifeState>& consumableLifeState() const { return m_consumableLifeState; }
    const std::shared_ptr<MPTOVAConsumableStateAvailableActions>& availableActions() const { return m_availableActions; }
    void setAvailableActions(std::shared_ptr<MPTOVAConsumableStateAvailableActions> actions)
    {
        m_availableActions = std::move(actions);
    }

private:
    std::optional<std::string> m_labelCode;
    std::optional<std::string> m_type;
    std::optional<std::string> m_selectibilityNumber;
    std::optional<std::string> m_productNumber;
    platform::Value m_percentageLevelRemaining;
    std::shared_ptr<MPTOVAConsumableLifeState> m_consumableLifeState;
    std::shared_ptr<MPTOVAConsumableStateAvailableActions> m_availableActions;
};

// Element SupportedConsumableInfo; read only.
class MPTOVASupportedConsumableInfo : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVASupportedConsumableInfo, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& selectibilityNumber() const { return m_selectibilityNumber; }

private:
    std::optional<std::string> m_selectibilityNumber;
};

// Element SupportedConsumable; read only.
class MPTOVASupportedConsumable : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVASupportedConsumable, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::optional<std::string>& type() const { return m_type; }
    const std::optional<std::string>& labelCode() const { return m_labelCode; }
    const std::vector<std::shared_ptr<MPTOVASupportedConsumableInfo>>& supportedConsumableInfo() const
    {
        return m_supportedConsumableInfo;
    }

private:
    std::optional<std::string> m_type;
    std::optional<std::string> m_labelCode;
    std::vector<std::shared_ptr<MPTOVASupportedConsumableInfo>> m_supportedConsumableInfo;
};

// Element SupportedConsumables; read only.
class MPTOVASupportedConsumables : public platform::Object, public MPXMLCoding {
    PLATFORM_CLASS(MPTOVASupportedConsumables, platform::Object)
public:
    bool initWithXMLCoder(MPXMLCoder& coder) override;
    const std::vector<std::shared_ptr<MPTOVASupportedConsumable>>& supportedConsumables() const
    {
        return m_supportedConsumables;
    }

private:
    std::vector<std::shared_ptr<MPTOVASupportedConsumable>> m_supportedConsumables;
};

class MPTOVAConsumableConfigDyn : public platform::Object, public MPXMLCoding, public MPTOVATree {
    PLATFORM_CLASS(MPTOVAConsumableConfigDyn, platform::Object)
public:
    MPTOVAConsumableConfigDyn() = default;
    explicit MPTOVAConsumableConfigDyn(std::vector<std::shared_ptr<MPTOVAConsumableInfo>> consumableInfos)
        : m_consumableInfos(std::move(consumableInfos))
    {
    }

    bool initWithXMLCoder(MPXMLCoder& coder) override;
    void encodeWithXMLCoder(MPXMLCoder& coder) const override;

    std::optional<std::string> manifestResourceType() const override { return std::nullopt; }
    std::optional<std::string> resourceType() const override { return "tova:vqTovaConsumableConfigDyn"; }
    std::optional<std::string> name() const override { return "ConsumableConfigDyn"; }

    const std::vector<std::shared_ptr<MPTOVAConsumableInfo>>& consumableInfos() const { return m_consumableInfos; }
    const std::shared_ptr<MPTOVASupportedConsumables>& supportedConsumables() const { return m_supportedConsumables; }
    const std::optional<std::string>& alignmentMode() const { return m_alignmentMode; }

    // The last entry, in document order, whose label code is the colour's
    // (ignoring case and diacritics); nothing for a colour without a code.
    std::shared_ptr<MPTOVAConsumableInfo> consumableInfoForMarkerColor(const IMPMarkerColor* color) const;

private:
    std::vector<std::shared_ptr<MPTOVAConsumableInfo>> m_consumableInfos;
    std::shared_ptr<MPTOVASupportedConsumables> m_supportedConsumables;
    std::optional<std::string> m_alignmentMode;
};
