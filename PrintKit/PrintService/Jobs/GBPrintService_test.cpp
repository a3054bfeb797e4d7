// The print service interface: discovery values and fixed answers.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/Printer/GBPrintService.h"
#include "PrintKit/PrintService/testing/PrintJobTestDoubles.h"

namespace gb_print_service_test {

using printservice_testing::ManualPrintService;
using printservice_testing::NamedRawService;

// Makes a service named "Office", the name the tests expect when discovery gives no better one,
// and then fills in its discovery values. The static cast relies on ManualPrintService::make using
// a NamedRawService.
std::shared_ptr<ManualPrintService> serviceWith(DiscoveryInfo info)
{
    auto service = ManualPrintService::make("Office");
    std::static_pointer_cast<NamedRawService>(service->rawService())->info = std::move(info);
    return service;
}

struct MakeAndModelCase {
    DiscoveryInfo info;
    std::optional<std::string> expected;
};

// The product value loses its outer parentheses: "(Inkdesk 100)" gives "Inkdesk 100". When "()"
// leaves nothing, "ty" is used, and without "ty" the service name. A closing parenthesis goes even
// when the value does not open with one, so "Inkdesk (A)" gives "Inkdesk (A".
TEST(PrintService, MakeAndModelNameFromTheProductValue)
{
    const MakeAndModelCase cases[] = {
        { { { "product", "(Inkdesk 100)" }, { "ty", "Inkdesk 100 series" } }, "Inkdesk 100" },
        { { { "product", "()" }, { "ty", "Inkdesk 100 series" } }, "Inkdesk 100 series" },
        { { { "product", "()" } }, "Office" },
        { { { "product", "Inkdesk (A)" } }, "Inkdesk (A" },
        { {}, "Office" },
    };
    for (const auto& item : cases)
        EXPECT_EQ(serviceWith(item.info)->makeAndModelName(), item.expected);
}

TEST(PrintService, DiscoveryValues)
{
    auto service = serviceWith({ { "pdl", "application/pdf,image/jpeg" }, { "note", "Hall" }, { "adminurl", "http://printer.example.com/" } });
    // The comma-separated value is split into types in their given order.
    EXPECT_EQ(service->supportedPDLMimeTypes(), (std::vector<std::string> { "application/pdf", "image/jpeg" }));
    EXPECT_EQ(service->note(), "Hall");
    ASSERT_TRUE(service->adminURL());
    EXPECT_EQ(service->humanReadableName(), "Office");
    auto bare = serviceWith({});
    // Absent keys must read as no value, which callers can tell from an empty list or text.
    EXPECT_FALSE(bare->supportedPDLMimeTypes());
    EXPECT_FALSE(bare->adminURL());
    EXPECT_FALSE(bare->note());
}

TEST(PrintService, FixedAnswers)
{
    auto service = serviceWith({});
    platform::EdgeInsets margins = service->flexibleSizeMargins();
    EXPECT_FLOAT_EQ(static_cast<float>(margins.top), 14.173228f);
    // Together these three comparisons tie all four sides to the one number checked above.
    EXPECT_EQ(margins.top, margins.left);
    EXPECT_EQ(margins.bottom, margins.right);
    EXPECT_EQ(margins.top, margins.bottom);
    EXPECT_FALSE(service->isNumericProgressReportingSupported());
    EXPECT_FALSE(service->isPageSizeSelectionSupported());
    EXPECT_TRUE(service->canPrintDocuments());
    EXPECT_TRUE(service->canPrintProtectedDocuments());
    EXPECT_FALSE(service->WendraCapable());
    EXPECT_FALSE(service->email());
    EXPECT_FALSE(service->implementsRefreshPresetMarginWithTrayType());
}

TEST(PrintService, AnImageWithoutBitmapIsNotPassedOn)
{
    auto service = serviceWith({});
    // A null image must be stopped before it becomes a job, so startJob is not reached.
    EXPECT_FALSE(service->submitJobWithImage(nullptr, nullptr));
    EXPECT_TRUE(service->started.empty());
}

} // namespace gb_print_service_test
