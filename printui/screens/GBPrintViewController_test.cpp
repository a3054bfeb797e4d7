// Which documents the print screens take: by document type, with web
// pages and office documents only while the user is signed in.

#include <gtest/gtest.h>

#include "PrintKit/PrintService/WebArchive/MPCloudPrintServices.h"
#include "printui/screens/GBPrintViewController.h"

namespace print_view_controller_test {

struct SignIn : MPCloudPrintSignInSeam {
    // The test flips this between the two checks of a row to stand for signing out and in.
    bool authorized { false };
    bool isAuthorized() const override { return authorized; }
};

// Overrides nothing, so the seam's own isAvailable() gives the answer and the sign-in double can
// steer it.
struct CloudPrint : MPCloudPrintServiceSeam { };

struct Case {
    const char* MIMEType;
    bool signedOut;
    bool signedIn;
};

TEST(GBPrintViewController, PrintableDocumentTypesFollowTheSignIn)
{
    // Rows that read false then true are the types that need the cloud service. The two PDF rows
    // differ only in letter case and must give the same answer.
    const Case cases[] = {
        { "image/jpeg", true, true },
        { "application/pdf", true, true },
        { "APPLICATION/PDF", true, true },
        { "text/plain", true, true },
        { "text/html", false, true },
        { "application/maff", false, true },
        { "application/msword", false, true },
        { "application/vnd.ms-excel", false, true },
        { "application/vnd.ms-powerpoint", false, true },
        { "application/x-unknown", false, false },
        { "", false, false },
    };
    auto center = std::make_shared<SignIn>();
    // Both seams are shared statics, so the doubles go in before the first check and are replaced
    // by null before the test ends.
    MPCloudPrintSignInSeam::setDefaultCenter(center);
    MPCloudPrintServiceSeam::setSharedServiceManager(std::make_shared<CloudPrint>());
    for (const auto& c : cases) {
        center->authorized = false;
        EXPECT_EQ(GBPrintViewController::canPrintDocumentWithMIMEType(c.MIMEType), c.signedOut) << c.MIMEType;
        center->authorized = true;
        EXPECT_EQ(GBPrintViewController::canPrintDocumentWithMIMEType(c.MIMEType), c.signedIn) << c.MIMEType;
    }
    // Without a cloud print client nothing that needs it is printable.
    MPCloudPrintServiceSeam::setSharedServiceManager(nullptr);
    // The last pass of the loop left the sign-in authorized, so this refusal comes from the
    // missing manager and not from a signed-out user.
    EXPECT_FALSE(GBPrintViewController::canPrintDocumentWithMIMEType("text/html"));
    EXPECT_TRUE(GBPrintViewController::canPrintDocumentWithMIMEType("application/pdf"));
    MPCloudPrintSignInSeam::setDefaultCenter(nullptr);
}

} // namespace print_view_controller_test
