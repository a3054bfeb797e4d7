// Stand-ins until the print settings land: no print info selects no page
// and no service constraint is replaced.

#include "PrintKit/PrintService/Printer/GBPrinter.h"

bool GBPrinter::selectsNoPage(const GBPrintInfo&)
{
    return false;
}

std::shared_ptr<GBPrintSettingsConstrains> GBPrinter::printSettingsConstrainsForPrintInfo(const GBPrintInfo& info)
{
    auto service = currentPrintService();
    return service ? service->printSettingsConstrainsForPrintInfo(info) : nullptr;
}

std::shared_ptr<GBPrintSettingsConstrains> GBPrinter::printModesConstrainsForPrintInfo(const GBPrintInfo& info)
{
    auto service = currentPrintService();
    return service ? service->printModesConstrainsForPrintInfo(info) : nullptr;
}
