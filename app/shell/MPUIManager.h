#pragma once
// The theme manager: one builder per screen class (by class name), and the
// default builder the root controller installs. Installed at load time as
// the shared components' MPUIManaging. Main thread only.

#include <map>
#include <memory>
#include <string>

#include "ui/shell/MPUIScreenBuilding.h"

class MPUIManager : public MPUIManaging {
public:
    [[nodiscard]] static std::shared_ptr<MPUIManager> sharedManager();

    // The builder registered under the class's name; else (also for a null class) the default one.
    [[nodiscard]] std::shared_ptr<MPUIScreenBuilding> UIBuilderForClass(const platform::ClassObject* cls) const override;
    // Does nothing when either is null.
    void setUIBuilder(std::shared_ptr<MPUIScreenBuilding> builder, const platform::ClassObject* cls);
    [[nodiscard]] std::shared_ptr<MPUIScreenBuilding> defaultUIBuilder() const override { return m_defaultUIBuilder; }
    void setDefaultUIBuilder(std::shared_ptr<MPUIScreenBuilding> builder) { m_defaultUIBuilder = std::move(builder); }

private:
    std::map<std::string, std::shared_ptr<MPUIScreenBuilding>> m_buildersMap;
    std::shared_ptr<MPUIScreenBuilding> m_defaultUIBuilder;
};
