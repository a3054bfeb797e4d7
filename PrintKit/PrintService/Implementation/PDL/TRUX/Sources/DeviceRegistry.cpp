/*
 * Chooses a device index for a printer and turns that index into a printer object. The selection
 * methods store their choice in m_deviceIndex, and BuildPrinter later uses it to look up a name
 * and then a proxy that creates the printer, so a selection must come first. SelectFromModel may
 * talk to the device and wait for its pens, while SelectFromDeviceID works from the text alone.
 * SelectFromDeviceIDText parses the text and hands over to SelectFromModel.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceRegistry.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrinterProxy.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace trux {

namespace {

// The position is the device index, so entries must not move: the selection code below uses
// literal numbers such as 9 for "KTWillowVIP", 18 for "LDLDevice" and 24 for "PostScript". The
// blank entries at the end are valid indexes that BuildPrinter refuses.
const char kDeviceNameTable[DeviceRegistry::kDeviceNames][14] = {
    "KTLarchOld", "KTHolly", "KTBirch", "KTRowan", "KTRowanPhoto", "KTPoplar", "KTHazelM", "KTHazelN",
    "KTWillow", "KTWillowVIP", "KTCedar", "CVWalnut", "CVTeak", "CVSpruce", "KTAsh", "KTPine",
    "NBAlder", "NBYew", "LDLDevice", "GenericVIP", "KTOak", "YMProHolly", "Mono Laser", "ColorLaser",
    "PostScript", "KTMagnolia", "KTSequoia", "KTCypress", "KTHemlock", "KTLinden", "KTSumac", "KTAlderX",
    "KTFirOld", "KTMapleOld", "KTBeech", "Basalt", "", "", "", "", ""
};

std::string Upper(std::string s)
{
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// The command set after "CMD:" or "COMMAND SET:", up to ";" or the end.
bool CommandSet(const std::string& id, std::string& out)
{
    size_t at = id.find("CMD:");
    size_t skip = 4;
    if (at == std::string::npos) {
        at = id.find("COMMAND SET:");
        skip = 12;
    }
    if (at == std::string::npos)
        return false;
    size_t b = at + skip;
    size_t e = id.find(';', b);
    // "CMD:PCL3,PJL;" gives "PCL3,PJL".
    out = id.substr(b, (e == std::string::npos ? id.size() : e) - b);
    return true;
}

} // namespace

const char* DeviceRegistry::DeviceName(int32_t index)
{
    // Answering an empty string instead of null lets BuildPrinter test the first character
    // directly.
    if (index < 0 || index >= kDeviceNames)
        return "";
    return kDeviceNameTable[index];
}

Result DeviceRegistry::SetDeviceIndex(int32_t index)
{
    if (index > kDeviceNames)
        return kNotSupported;
    m_deviceIndex = index;
    return kOK;
}

Result DeviceRegistry::RefreshDeviceID(std::string& model, int32_t& level, std::string& status, SystemServices* services)
{
    unsigned char buffer[512];
    Result r = services->GetDeviceID(buffer, sizeof buffer, true);
    if (r != kOK)
        return r;
    ParsedDeviceID parsed;
    r = ParseDeviceID(DeviceIDText(buffer, sizeof buffer), parsed);
    if (r != kOK)
        return r;
    // The caller's values change only after both the read and the parse succeed, so a failure
    // leaves the earlier ones in place.
    model = parsed.model;
    level = parsed.level;
    status = parsed.status;
    return kOK;
}

Result DeviceRegistry::SelectFromModel(const char* modelText, int32_t level, const char* statusText, SystemServices* services)
{
    std::string model = modelText ? modelText : "";
    std::string status = statusText ? statusText : "";
    // A proxy that recognises the model settles the matter before the level is looked at or the
    // device is queried.
    if (PrinterProxy* proxy = ProxyList::FindProxy(model.c_str())) {
        m_deviceIndex = proxy->PrinterTypeNumber();
        return kOK;
    }
    if (level == 1) {
        m_deviceIndex = 9;
        return kOK;
    }
    if (level >= 2) {
        m_deviceIndex = 19;
        return kOK;
    }
    unsigned char buffer[512];
    Result r = services->GetDeviceID(buffer, sizeof buffer, false);
    if (r != kOK)
        return r;
    std::string id = DeviceIDText(buffer, sizeof buffer);
    // LDL is tested before PostScript, so a device that lists both gets index 18.
    bool ldl = id.find("CMD:LDL") != std::string::npos;
    std::string commands;
    if (ldl) {
        m_deviceIndex = 18;
    } else if (CommandSet(id, commands) && (commands.find("POSTSCRIPT") != std::string::npos || commands.find("PostScript") != std::string::npos
                                               || commands.find("Postscript") != std::string::npos || commands.find("postscript") != std::string::npos)) {
        m_deviceIndex = 24;
    } else {
        // Starting from -1 makes an unrecognised status end as kNotSupported at the bottom of the
        // method.
        m_deviceIndex = -1;
        if (!status.empty()) {
            // An 'X' in second place, as in "$X", makes the code send a power-on command, reset
            // the channel, wait, and read the ID again, so that the pen checks below work on a
            // fresh status.
            if (status.size() > 1 && status[1] == 'X') {
                static const char powerOn[] = "\033%Puifp.power 1;udw.quit;\033%-12345X";
                // The terminating NUL is not sent.
                size_t count = sizeof powerOn - 1;
                services->ToDevice(reinterpret_cast<const unsigned char*>(powerOn), count);
                services->ResetChannel();
                if (services->BusyWait(1000))
                    return kCancelled;
                r = RefreshDeviceID(model, level, status, services);
                if (r != kOK)
                    return r;
            }
            char c1 = 0, c2 = 0;
            // c1 and c2 are the characters after the first and second '$': "$HB0$FC0" gives 'H'
            // and 'F'. While either is 'A', the loop shows a status, waits and reads the ID again.
            // It ends when neither is 'A', on a cancel or a failed read, or early with index 15
            // for certain pairs, such as 'A' with 'F'.
            while (!status.empty() && status[0] == '$') {
                c1 = status.size() > 1 ? status[1] : 0;
                size_t next = status.find('$', 1);
                c2 = (next != std::string::npos && next + 1 < status.size()) ? status[next + 1] : 0;
                if (c1 != 'A' && c2 != 'A')
                    break;
                if (c1 == 'A') {
                    if (c2 == 'A') {
                        services->DisplayStatus(13);
                    } else if (c2 == 'F') {
                        m_deviceIndex = 15;
                        return kOK;
                    } else {
                        // With 'A' in the first place, 10 is shown if there is no second field and
                        // 12 if there is one with another letter; 13 above is for 'A' in both.
                        services->DisplayStatus(c2 ? 12 : 10);
                    }
                } else {
                    if (c1 == 'H' || c1 == 'L' || c1 == 'Z') {
                        m_deviceIndex = 15;
                        return kOK;
                    }
                    services->DisplayStatus(11);
                }
                if (services->BusyWait(500))
                    return kCancelled;
                r = RefreshDeviceID(model, level, status, services);
                if (r != kOK)
                    return r;
            }
            // The second field refines the choice. For 'C' its mere presence selects 3 over 2. For
            // 'H', 'L' and 'Z', an 'M' is tested before the model name, and the model name before
            // 'N', so a "VQ Inkdesk " model with 'N' gets 7, not 8.
            if (c1 == 'C')
                m_deviceIndex = c2 ? 3 : 2;
            else if (c1 == 'H' || c1 == 'L' || c1 == 'Z')
                m_deviceIndex = c2 == 'M' ? 6 : model.rfind("VQ Inkdesk ", 0) == 0 ? 7 : c2 == 'N' ? 8 : 5;
            else if (c1 == 'M')
                m_deviceIndex = 4;
        }
    }
    // Selections that returned early above, by proxy, level or index 15, do not get here. The
    // names are compared as prefixes, so longer model names that begin with one of them match too.
    if (services->channelFlag()) {
        static const char* const firstGroup[] = { "VQ Inkdesk 100", "VQ Inkdesk 110", "VQ Inkdesk 120", "VQ Inkdesk 130" };
        static const char* const secondGroup[] = { "VQ Inkdesk 200", "VQ Inkdesk 210" };
        for (const char* m : firstGroup)
            if (model.rfind(m, 0) == 0)
                services->setDeviceCapabilities(0, 0);
        for (const char* m : secondGroup)
            if (model.rfind(m, 0) == 0)
                services->setDeviceCapabilities(services->deviceIDCapable(), 0);
    }
    return m_deviceIndex == -1 ? kNotSupported : kOK;
}

Result DeviceRegistry::SelectFromDeviceID(const char* deviceID)
{
    // The length test also keeps out an empty ID.
    if (!deviceID || strlen(deviceID) <= 3)
        return kNotSupported;
    std::string id(deviceID);
    std::string commands;
    bool hasCommands = CommandSet(id, commands);
    // LDL is refused here, whereas SelectFromModel gives it index 18.
    if (hasCommands && Upper(commands).find("LDL") != std::string::npos)
        return kNotSupported;
    ParsedDeviceID parsed;
    if (ParseDeviceID(id, parsed) != kOK)
        return kNotSupported;
    // The level decides before the command set is needed, so an ID without one can still be
    // selected by level.
    if (parsed.level == 1) {
        m_deviceIndex = 9;
        return kOK;
    }
    if (parsed.level >= 2) {
        m_deviceIndex = 19;
        return kOK;
    }
    if (!hasCommands)
        return kNotSupported;
    if (Upper(commands).find("POSTSCRIPT") != std::string::npos) {
        m_deviceIndex = 24;
        return kOK;
    }
    size_t start = 0;
    while (start <= commands.size()) {
        size_t end = commands.find(',', start);
        std::string entry = commands.substr(start, (end == std::string::npos ? commands.size() : end) - start);
        // Accepts PCL followed by no letters: "PCL3" passes, "PCLXL" and "PCL5e" do not. The
        // prefix test comes first, which guarantees the three characters that begin() + 3 steps
        // over.
        if (Upper(entry).rfind("PCL", 0) == 0 && std::none_of(entry.begin() + 3, entry.end(), [](char c) { return isalpha(static_cast<unsigned char>(c)); })) {
            std::string upperModel = Upper(parsed.model);
            // The colour test must precede the plain "Rowlite" test, which would also match colour
            // models and give them index 22.
            if ((upperModel.find("ROWLITE") != std::string::npos && upperModel.find("COLOR") != std::string::npos)
                || parsed.model.find("Rowlite C") != std::string::npos) {
                m_deviceIndex = 23;
                return kOK;
            }
            if (parsed.model.find("Rowlite") != std::string::npos) {
                m_deviceIndex = 22;
                return kOK;
            }
            // The first plain PCL entry decides; later entries are not tried.
            return kNotSupported;
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return kNotSupported;
}

Result DeviceRegistry::SelectFromDeviceIDText(const char* deviceID, SystemServices* services)
{
    ParsedDeviceID parsed;
    if (!deviceID || ParseDeviceID(deviceID, parsed) != kOK)
        return kNotSupported;
    return SelectFromModel(parsed.model.c_str(), parsed.level, parsed.status.c_str(), services);
}

Result DeviceRegistry::BuildPrinter(Printer*& printer, SystemServices* services)
{
    const char* name = nullptr;
    return BuildPrinter(printer, services, name);
}

Result DeviceRegistry::BuildPrinter(Printer*& printer, SystemServices* services, const char*& familyName)
{
    // Both outputs are cleared first, so they are null when no proxy is found.
    printer = nullptr;
    familyName = nullptr;
    const char* name = DeviceName(m_deviceIndex);
    PrinterProxy* proxy = *name ? ProxyList::FindProxy(name) : nullptr;
    if (!proxy)
        return kNotSupported;
    printer = proxy->NewPrinter(services);
    if (!printer)
        return kOutOfMemory;
    familyName = proxy->familyName();
    // A printer whose own result is an error is still handed back, so the caller must look at the
    // pointer as well as the result.
    return printer->result();
}

} // namespace trux
