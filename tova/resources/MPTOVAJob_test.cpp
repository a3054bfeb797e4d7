/*
 * Checks the job records from both sides: texts are decoded and compared with expected values, and
 * objects are encoded and compared with expected XML. The cases fix the numbers behind the
 * category and state texts, the order and prefixes of written elements, and which fields are left
 * out when not set.
 */
#include <gtest/gtest.h>

#include "tova/resources/MPTOVAJob.h"
#include "tova/testing/TOVAResourceCoding.h"

using tovatest::decodeResource;
using tovatest::encodeResource;
using tovatest::schema;

TEST(MPTOVAJob, CategoriesAndStatesFromTheirTables)
{
    // Expected values are plain numbers, not enum names, so renumbering the enums makes the test
    // fail.
    const struct {
        const char* category;
        int categoryValue;
        const char* state;
        int stateValue;
    } cases[] = {
        { "Copy", 4, "Canceled", 5 },
        { "copy", 0, "canceled", 0 },
        { "Print", 1, "ProcessingError", 2 },
        { "RemoteScan", 18, "Stored", 8 },
        { "FaxDownload", 17, "Blocked", 3 },
        { "", 0, "", 0 },
    };
    // Covers exact matches, the wrong case and empty elements; the last two must give 0 for both
    // fields.
    for (const auto& c : cases) {
        auto job = decodeResource<MPTOVAJob>(std::string("<j:Job xmlns:j=\"j\"><j:JobCategory>") + c.category
            + "</j:JobCategory><j:JobState>" + c.state + "</j:JobState></j:Job>");
        ASSERT_TRUE(job);
        EXPECT_EQ(job->category(), c.categoryValue) << c.category;
        EXPECT_EQ(job->state(), c.stateValue) << c.state;
    }
    // Has no prefixes at all, while the cases above use j:, so element names must be found either
    // way. Category and state are absent here.
    auto full = decodeResource<MPTOVAJob>("<Job><JobUrl>/Jobs/JobList/7</JobUrl><ProductStatusAlertID>cartridgeMissing</ProductStatusAlertID>"
                                          "<StringId>65809</StringId></Job>");
    EXPECT_EQ(full->URL(), "/Jobs/JobList/7");
    EXPECT_EQ(full->alertID(), "cartridgeMissing");
    EXPECT_EQ(full->stringID(), 65809);
    EXPECT_EQ(decodeResource<MPTOVAJob>("<Job/>")->stringID(), 0);
}

TEST(MPTOVAJob, WritesPrefixedJobFieldsAndBareAlertFields)
{
    MPTOVAJob canceled(std::string("/Jobs/JobList/3"), MPDeviceJobCategoryPrint, MPDeviceJobStateCanceled,
        std::string("jobPrinting"), 0);
    MPXMLCoder coder;
    // The namespace is passed in because MPTOVAJob does not declare the j prefix when it encodes
    // itself.
    auto body = coder.serializeRootObject(canceled, "j:Job",
        { { "xmlns:j", schema("/schemas/imaging/con/tova/jobs/2009/04/30") } });
    ASSERT_TRUE(body);
    std::string text = platform::stringFromData(*body);
    // One continuous string, so it fixes the order of the elements as well as their content, and
    // shows the alert ID without a prefix.
    EXPECT_NE(text.find("<j:JobUrl>/Jobs/JobList/3</j:JobUrl><j:JobCategory>Print</j:JobCategory><j:JobState>Canceled</j:JobState>"
                        "<ProductStatusAlertID>jobPrinting</ProductStatusAlertID></j:Job>"),
        std::string::npos)
        << text;
    // The job was made with string ID 0, which counts as not set.
    EXPECT_EQ(text.find("StringId"), std::string::npos);

    // The reverse case: category and state 0 must leave no element, while the non-zero string ID
    // must be written.
    MPTOVAJob unknown(std::string("/x"), 0, 0, std::nullopt, 42);
    std::string other = platform::stringFromData(*MPXMLCoder().serializeRootObject(unknown, "j:Job"));
    EXPECT_EQ(other.find("JobCategory"), std::string::npos);
    EXPECT_EQ(other.find("JobState"), std::string::npos);
    EXPECT_NE(other.find("<StringId>42</StringId>"), std::string::npos) << other;

    // The copy is made through the IMPJob interface and must report the same values as its source.
    auto copied = MPDeviceJob::deviceJobWithJob(canceled);
    EXPECT_EQ(copied->URL(), canceled.URL());
    EXPECT_EQ(copied->category(), canceled.category());
    EXPECT_EQ(copied->state(), canceled.state());
    EXPECT_EQ(copied->alertID(), canceled.alertID());
}

TEST(MPTOVAJobInfo, TextsStayAsReadAndOnlySetFieldsAreWritten)
{
    // "Calibration" is no category MPTOVAJob knows, yet it must survive as text. The calibration
    // state is read from its nested, unprefixed path.
    auto info = decodeResource<MPTOVACalibrationJobInfo>(R"(<j:Job xmlns:j="j"><j:JobUrl>/Jobs/JobList/9</j:JobUrl>
        <j:JobCategory>Calibration</j:JobCategory><j:JobState>Processing</j:JobState>
        <CalibrationStateAccess><CalibrationState>ScanRequested</CalibrationState></CalibrationStateAccess></j:Job>)");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->jobCategory(), "Calibration");
    EXPECT_EQ(info->jobState(), "Processing");
    EXPECT_EQ(info->calibrationState(), "ScanRequested");

    MPTOVAJobInfo cancel;
    cancel.setJobState("Canceled");
    // Compares the whole document, so any element written for one of the three unset fields would
    // fail the test.
    EXPECT_EQ(encodeResource(cancel),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><j:Job xmlns:j=\"" + schema("/schemas/imaging/con/tova/jobs/2009/04/30")
            + "\"><j:JobState>Canceled</j:JobState></j:Job>");
}

