#include "discovery/screens/MPConnectBaseViewController.h"

#include "platform/ui/NavigationItem.h"

PLATFORM_DEFINE_CLASS(MPConnectBaseViewController);

void MPConnectBaseViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    navigationItem().setRightBarButtonItem(m_finishButton);
}

void MPConnectBaseViewController::setFinishButton(std::shared_ptr<platform::BarButtonItem> item)
{
    if (item == m_finishButton)
        return;
    m_finishButton = std::move(item);
    navigationItem().setRightBarButtonItem(m_finishButton);
}
