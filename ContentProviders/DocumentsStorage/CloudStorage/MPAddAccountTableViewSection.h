#pragma once
// The accounts list's add-account row ("cAddAccountEllipsis"): it opens a
// provider picker for every kind of provider. Lives on the main thread.

#include <memory>

#include "ui/MPDefaultStyleTableViewCell.h"
#include "ui/MPTableViewSection.h"

class MPAddAccountTableViewSection : public MPTableViewSection {
    PLATFORM_CLASS(MPAddAccountTableViewSection, MPTableViewSection)

public:
    static constexpr const char* kCellIdentifier = "addAccountCellIdentifier";

    MPAddAccountTableViewSection();

    const std::shared_ptr<MPDefaultStyleTableViewCell>& addAccountCell();
    void update() override;
    // Row 0: a new picker of every type, presenting sign-ins in the current context.
    std::shared_ptr<platform::ViewController> contentViewControllerForRowAtIndex(std::size_t row) override;

private:
    std::shared_ptr<MPDefaultStyleTableViewCell> m_addAccountCell;
};
