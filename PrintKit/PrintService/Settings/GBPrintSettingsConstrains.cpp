/*
 * Hands out one shared constraint-free object, made on first call and alive until exit.
 */
#include "PrintKit/PrintService/Settings/GBPrintSettingsConstrains.h"

PLATFORM_DEFINE_CLASS(GBPrintSettingsConstrains);

std::shared_ptr<GBPrintSettingsConstrains> GBPrintSettingsConstrains::emptyConstrains()
{
    static const auto shared = std::make_shared<GBPrintSettingsConstrains>();
    return shared;
}
