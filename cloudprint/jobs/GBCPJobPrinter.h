#pragma once
// What the cloud jobs read of the cloud printer they print on when they
// make their ticket: its identifier at the cloud print service ("ID"), its
// e-mail address, the supported processing elements of its attributes
// ("processingElements": input bins, qualities, colours, margin types) and
// its name matcher. The cloud print service hands these over; the jobs
// keep nothing of the printer.
// A plain value: copy it to any thread.

#include <memory>
#include <optional>
#include <string>

#include "cloudprint/printers/GBCPNameMatcher.h"
#include "platform/foundation/Value.h"

class GBCPPrintService;

struct GBCPJobPrinter {
    // What the service knows now: its "ID", e-mail address and
    // "processingElements" (read from one locked copy of its attributes)
    // and its name matcher.
    [[nodiscard]] static GBCPJobPrinter forPrintService(const GBCPPrintService& service);

    std::optional<std::string> printerID;
    std::optional<std::string> email;
    // A dictionary; null when the printer has not told them.
    platform::Value processingElements;
    // The default matcher when none is given.
    std::shared_ptr<const GBCPNameMatcher> nameMatcher;
};
