#pragma once
// The supplies report: one HTML 4.01 document with the printer model, the
// date and time, a table of the cartridges (name, estimated level, product
// number, cartridges that fit) and a note on the estimates. Made from an
// answered supplies holder; saved among the documents and mailed as an
// attachment. Every text put into the markup is escaped, the printer's
// words as much as ours.
// Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"

class MPDeviceSuppliesInfo;

class MPHTMLSupplyInfoProvider {
public:
    // What the report says beside the cartridges.
    struct ReportFacts {
        std::string modelName;
        // The maker's laser line: toner wording.
        bool laser { false };
        platform::Date date;
    };

    explicit MPHTMLSupplyInfoProvider(std::weak_ptr<MPDeviceSuppliesInfo> deviceSuppliesInfo);

    // The model name of the current printer looked up as a localisation
    // key (the name itself when the table has none), its line and now.
    [[nodiscard]] static ReportFacts currentReportFacts();

    // UTF-8; with no list the table has its header row only.
    [[nodiscard]] platform::Data generateSupplyInfoAsHTML() const;
    [[nodiscard]] std::string supplyInfoHTML(const ReportFacts& facts) const;

    // "VQ" (the maker's brand only), number, colour text, type and the
    // word for cartridge, each when present, joined by spaces. Not escaped.
    [[nodiscard]] static std::string supplyNameForBrand(const std::optional<std::string>& brand,
        const std::optional<std::string>& selectibilityNumber, const std::optional<std::string>& colorText,
        const std::optional<std::string>& type);

private:
    std::weak_ptr<MPDeviceSuppliesInfo> m_deviceSuppliesInfo;
};
