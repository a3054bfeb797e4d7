/*
 * Keeps each maker in a function-local static, which starts empty and is returned by reference so
 * that callers can both install and read it. Being built on first call, it can be filled from
 * another source file's static initialiser, whatever order those run in.
 */
#include "app/settings/MPSettingsSeams.h"

MPSettingsSeams::SectionMaker& MPSettingsSeams::accountSectionMaker()
{
    static SectionMaker maker;
    return maker;
}

MPSettingsSeams::SectionMaker& MPSettingsSeams::emailPrintingSectionMaker()
{
    static SectionMaker maker;
    return maker;
}

MPSettingsSeams::ControllerMaker& MPSettingsSeams::sharingConfigurationMaker()
{
    static ControllerMaker maker;
    return maker;
}

MPSettingsSeams::EntryMaker& MPSettingsSeams::sharePrinterEntryMaker()
{
    static EntryMaker maker;
    return maker;
}

MPSettingsSeams::EntryMaker& MPSettingsSeams::tourEntryMaker()
{
    static EntryMaker maker;
    return maker;
}

MPSettingsSeams::EntryMaker& MPSettingsSeams::resourceHubEntryMaker()
{
    static EntryMaker maker;
    return maker;
}

MPSettingsSeams::EntryMaker& MPSettingsSeams::aboutEntryMaker()
{
    static EntryMaker maker;
    return maker;
}
