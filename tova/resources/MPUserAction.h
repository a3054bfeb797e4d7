#pragma once
// A user action answering a printer alert: its wire name, title (a
// localisation key) and type. Made only as the data-model action
// (MPTOVAUserAction). Equal when the types are equal.
// Values: made on any thread and not changed afterwards.

#include <optional>
#include <string>

#include "platform/foundation/Object.h"

class MPUserAction : public platform::Object {
    PLATFORM_CLASS(MPUserAction, platform::Object)
public:
    const std::optional<std::string>& name() const { return m_name; }
    const std::optional<std::string>& title() const { return m_title; }
    int type() const { return m_type; }
    // The main bundle's text for the title; empty without a title.
    std::string localizedTitle() const;

    bool isEqual(const MPUserAction& other) const { return m_type == other.m_type; }
    bool operator==(const MPUserAction& other) const { return isEqual(other); }
    std::string description() const override;

protected:
    MPUserAction() = default;

    std::optional<std::string> m_name;
    std::optional<std::string> m_title;
    int m_type { 0 };
};
