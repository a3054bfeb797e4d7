/*
 * Holds the slots through which neighbours hand their makers and services to the home screen. Each
 * accessor returns a reference to its own static, so the same call serves to install, read and
 * clear. A slot starts empty and must be tested before it is called. As each is created on first
 * use, a neighbour may fill it during static initialisation, whatever the order of the source
 * files.
 */
#include "app/home/MPHomeScreenSeams.h"

MPHomeScreenSeams::TappableControllerMaker& MPHomeScreenSeams::deviceInfoViewControllerMaker()
{
    static TappableControllerMaker maker;
    return maker;
}

MPHomeScreenSeams::TappableControllerMaker& MPHomeScreenSeams::briefDeviceInfoViewControllerMaker()
{
    static TappableControllerMaker maker;
    return maker;
}

MPHomeScreenSeams::ControllerMaker& MPHomeScreenSeams::printerConnectionViewControllerMaker()
{
    static ControllerMaker maker;
    return maker;
}

MPHomeScreenSeams::PrinterListBinder& MPHomeScreenSeams::printerListBinder()
{
    static PrinterListBinder binder;
    return binder;
}

MPHomeScreenSeams::ConnectDeviceMaker& MPHomeScreenSeams::connectDeviceViewControllerMaker()
{
    static ConnectDeviceMaker maker;
    return maker;
}

MPHomeScreenSeams::ControllerMaker& MPHomeScreenSeams::connectionDetailedViewControllerMaker()
{
    static ControllerMaker maker;
    return maker;
}

MPHomeScreenSeams::ControllerMaker& MPHomeScreenSeams::phoneConnectionsViewControllerMaker()
{
    static ControllerMaker maker;
    return maker;
}

MPHomeScreenSeams::ControllerMaker& MPHomeScreenSeams::settingsViewControllerMaker()
{
    static ControllerMaker maker;
    return maker;
}

// The slot shares ownership, so the controller lives at least until the slot is reset or replaced.
std::shared_ptr<IMPDeviceNotificationsController>& MPHomeScreenSeams::notificationsController()
{
    static std::shared_ptr<IMPDeviceNotificationsController> controller;
    return controller;
}

MPHomeScreenSeams::NetworkSchemeProvider& MPHomeScreenSeams::networkSchemeProvider()
{
    static NetworkSchemeProvider provider;
    return provider;
}
