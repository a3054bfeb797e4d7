#pragma once
// A stand-in for the user's registered cloud printers: the e-mail address
// registered for each printer serial number, set by the test. Used on the
// test's main thread.

#include <map>
#include <optional>
#include <string>

#include "devices/MPPrintInterface.h"

namespace devices_testing {

class RegisteredEmailFavorites : public MPCloudPrintFavorites {
public:
    bool isPrinterRegisteredWithSerialNumber(const std::string& serial) const override { return emails.contains(serial); }
    std::optional<std::string> registeredEmailForPrinterSerialNumber(const std::string& serial) const override
    {
        auto found = emails.find(serial);
        return found == emails.end() ? std::nullopt : std::optional<std::string>(found->second);
    }
    std::map<std::string, std::string> emails;
};

} // namespace devices_testing
