/*
 * Runs two screens in turn for the owner. start() presents the instruction page, whose finish
 * message leads to startSetupDeviceWorkflow() and the printer selection flow; the end of that flow
 * goes to the owner as a finish or a failure. The screens report back through weak references, so
 * this object must be held by a shared_ptr before start() is called.
 */
#include "setup/zizur/MPBriefWSOWWorkflowController.h"

#include "devices/MPDevicesManager.h"
#include "discovery/screens/MPSelectionScreensSupport.h"
#include "setup/zizur/MPZIZURPageSupport.h"

MPBriefWSOWWorkflowController::~MPBriefWSOWWorkflowController()
{
    if (m_connectViewController)
        m_connectViewController->setDelegate({});
    if (m_connectDeviceViewController)
        m_connectDeviceViewController->setConnectDelegate({});
}

void MPBriefWSOWWorkflowController::start()
{
    m_thread.check();
    m_connectViewController = std::make_shared<MPMOOBEConnectViewController>();
    m_connectViewController->setDelegate(weak_from_this());
    // The page is stored and has its delegate before the owner gets it, so a message sent during
    // presentation already arrives here.
    if (auto owner = delegate())
        owner->WSOWWorkflowControllerWantsPresentViewController(*this, m_connectViewController, {});
}

void MPBriefWSOWWorkflowController::startSetupDeviceWorkflow()
{
    m_thread.check();
    m_connectDeviceViewController = std::make_shared<MPConnectDeviceViewController>();
    m_connectDeviceViewController->setConnectDelegate(weak_from_this());
    m_connectDeviceViewController->setFirstLaunchSetupWorkflow(true);
    if (auto owner = delegate())
        owner->WSOWWorkflowControllerWantsPresentViewController(*this, m_connectDeviceViewController, {});
}

void MPBriefWSOWWorkflowController::connectDeviceControllerShouldDismiss(MPConnectDeviceViewController&)
{
    // The flow passes no printer along, so the current device is read at the moment of dismissal.
    if (auto owner = delegate())
        owner->WSOWWorkflowControllerDidFinish(*this, selection_screens::devicesManager()->currentDevice());
}

void MPBriefWSOWWorkflowController::connectDeviceControllerDidFail(MPConnectDeviceViewController&)
{
    if (auto owner = delegate())
        owner->WSOWWorkflowControllerDidFail(*this);
}

void MPBriefWSOWWorkflowController::ZIZURContentViewControllerDidFinish(platform::ViewController&)
{
    startSetupDeviceWorkflow();
}

platform::BarButtonItemRef MPBriefWSOWWorkflowController::leftBarButtonItemForZIZURContentViewController(platform::ViewController&)
{
    return zizur_pages::logoBarButtonItem();
}
