/*
 * Gives the base name matcher its own tray table, in which each tray setting lists the cloud bin
 * names that stand for it.
 */
#include "cloudprint/printers/GBCPRowliteNameMatcher.h"

PLATFORM_DEFINE_CLASS(GBCPRowliteNameMatcher);

// The table comes from a static function because it is needed before the base is built.
GBCPRowliteNameMatcher::GBCPRowliteNameMatcher()
    : GBCPNameMatcherBase(rowliteInputBinMatch())
{
}

GBCPNameMatcherBase::ValueTable GBCPRowliteNameMatcher::rowliteInputBinMatch()
{
    return {
        { "auto-tray-selection", { "AutoSelect" } },
        { "photo-tray", { "Tray1", "AlternateTray" } },
        { "main-tray", { "MainTray", "Tray2" } },
    };
}
