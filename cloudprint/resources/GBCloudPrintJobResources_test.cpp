/*
 * Checks how print and render jobs are read from XML, written to it and compared, working on
 * objects and text built in memory. Several tests pin down differences between the two kinds:
 * print jobs compare their links and render jobs do not, and render documents are written in an
 * order of their own. Each test makes its own objects, so they can run in any order.
 */
#include "cloudprint/resources/GBCloudPrintJobResources.h"
#include "cloudprint/resources/GBCloudPrintRenderJob.h"

#include <gtest/gtest.h>

namespace cloud_print_job_resources_test {

// Makes a new link object on each call. Two jobs given the same href therefore hold different
// objects, and a test that finds them equal shows that the content is compared, not the pointer.
std::shared_ptr<GBCloudPrintLink> linkTo(const std::string& href)
{
    auto link = std::make_shared<GBCloudPrintLink>();
    link->href = href;
    return link;
}

// Takes a view, so the text has to outlive the call. A string joined in the argument list does:
// the temporary lives until the end of the whole expression, decoding included.
platform::Data bytes(std::string_view text)
{
    return platform::dataFromString(text);
}

TEST(GBCloudPrintJobResources, StartImmediatelyReadsOnlyTrueAndFalse)
{
    struct Case {
        const char* text;
        std::optional<bool> expected;
    };
    for (const Case& c : std::initializer_list<Case> {
             { "true", true }, { "false", false }, { "TRUE", std::nullopt }, { "1", std::nullopt }, { "", std::nullopt } }) {
        auto elements = std::make_shared<GBCloudPrintPrintJobProcessingElements>();
        // Starts from true so that the clearing shows. If decoding skipped text such as "TRUE" or
        // "1", the old value would remain and the comparison with an unset field would fail.
        elements->startImmediately = true;
        // Unknown text is not a decoding failure: the call still succeeds and the field alone ends
        // up unset. The root is named P here, so the root's name is not checked either.
        ASSERT_TRUE(elements->setupWithXMLData(bytes(std::string("<P><StartImmediately>") + c.text + "</StartImmediately></P>")));
        EXPECT_EQ(elements->startImmediately, c.expected) << c.text;
    }
}

TEST(GBCloudPrintJobResources, CompletedStates)
{
    struct Case {
        std::optional<std::string> state;
        bool completed;
        const char* key;
    };
    // "Error" is the odd row: it counts as completed but has no key of its own, so the lookup
    // gives the state back unchanged.
    for (const Case& c : std::initializer_list<Case> {
             { "Opened", false, "cOpened" }, { "TimedOut", false, "cTimedOut" }, { "Pending", false, "cPending" },
             { "Processing", false, "cProcessing" }, { "Canceling", false, "cCanceling" },
             { "Completed", true, "cCompleted" }, { "Cancelled", true, "cCancelled" }, { "Aborted", true, "cAborted" },
             { "CompletedWithError", true, "cCompletedWithError" }, { "Error", true, "Error" },
             { std::nullopt, false, "" } }) {
        auto job = std::make_shared<GBCloudPrintPrintJob>();
        auto render = std::make_shared<GBCloudPrintRenderJob>();
        auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
        status->state = c.state;
        job->setStatus(status);
        auto renderStatus = std::make_shared<GBCloudPrintRenderJobStatus>();
        renderStatus->state = c.state;
        render->setStatus(renderStatus);
        EXPECT_EQ(job->isCompleted(), c.completed) << c.state.value_or("none");
        EXPECT_EQ(render->isCompleted(), c.completed) << c.state.value_or("none");
        EXPECT_EQ(GBCloudPrintJobStatus::localizationKeyForState(c.state.value_or("")), c.key);
    }
    // Differs from the last row of the table, where a status exists without a state. Here there is
    // no status at all, and asking must not fail on the null pointer.
    EXPECT_FALSE(std::make_shared<GBCloudPrintPrintJob>()->isCompleted());
}

TEST(GBCloudPrintJobResources, DocumentLinkIsItsDescriptions)
{
    auto document = std::make_shared<GBCloudPrintPrintJobDocument>();
    auto link = linkTo("/jobs/printjobs/7/documents/1/");
    document->setLink(link);
    ASSERT_NE(document->documentDescription(), nullptr);
    // Compares pointers: the description holds the very link that was passed in.
    EXPECT_EQ(document->documentDescription()->link(), link);
    EXPECT_EQ(document->entryPoint(), "/jobs/printjobs/7/documents/1/");
    const std::string text = document->XMLString().value_or("");
    // Written as its own link and inside its description.
    EXPECT_NE(text.find("<ns1:Link ns1:version=\"1.04\"><ns1:href>/jobs/printjobs/7/documents/1/</ns1:href></ns1:Link>"
                        "<ns1:PrintJobDocumentDescription><ns1:Link"),
        std::string::npos)
        << text;

    // Read from inside the description alone.
    auto decoded = std::make_shared<GBCloudPrintPrintJobDocument>();
    // These names have no prefix or namespace, while the text written above uses ns1. Reading
    // accepts both forms.
    ASSERT_TRUE(decoded->setupWithXMLData(bytes("<PrintJobDocument><PrintJobDocumentDescription><Link><href>/d/2/</href></Link>"
                                                "</PrintJobDocumentDescription></PrintJobDocument>")));
    ASSERT_NE(decoded->link(), nullptr);
    EXPECT_EQ(decoded->link()->href, "/d/2/");
    EXPECT_EQ(decoded->entryPoint(), "/d/2/");
    EXPECT_EQ(decoded->documentDescription()->entryPoint(), std::nullopt);
}

TEST(GBCloudPrintJobResources, RenderDocumentsWriteProcessingElementsFirst)
{
    // The parts are set in a different order from the one expected in the text, and they are left
    // empty, so the test also shows that an empty part is still written.
    auto document = std::make_shared<GBCloudPrintRenderJobDocument>();
    document->setDocumentDescription(std::make_shared<GBCloudPrintRenderJobDocumentDescription>());
    document->setProcessingElements(std::make_shared<GBCloudPrintRenderJobDocumentProcessingElements>());
    document->setStatus(std::make_shared<GBCloudPrintRenderJobDocumentStatus>());
    const std::string text = document->XMLString().value_or("");
    const auto elements = text.find("RenderJobDocumentProcessingElements");
    const auto status = text.find("RenderJobDocumentStatus");
    const auto description = text.find("RenderJobDocumentDescription");
    EXPECT_LT(elements, status);
    EXPECT_LT(status, description);
    // Needed because find gives npos, the largest possible value, for a missing name, and the two
    // order checks would pass with it. Once the description is known to be there, both smaller
    // positions are real ones too.
    EXPECT_NE(description, std::string::npos);

    // The order matters for writing but not for reading: the same two elements are decoded in both
    // orders with the same result.
    for (const char* order : { "<D><RenderJobDocumentDescription><Name>n</Name></RenderJobDocumentDescription>"
                               "<RenderJobDocumentProcessingElements><MediaSizeName>A4</MediaSizeName></RenderJobDocumentProcessingElements></D>",
             "<D><RenderJobDocumentProcessingElements><MediaSizeName>A4</MediaSizeName></RenderJobDocumentProcessingElements>"
             "<RenderJobDocumentDescription><Name>n</Name></RenderJobDocumentDescription></D>" }) {
        auto decoded = std::make_shared<GBCloudPrintRenderJobDocument>();
        ASSERT_TRUE(decoded->setupWithXMLData(bytes(order)));
        EXPECT_EQ(decoded->documentDescription()->documentName, "n");
        EXPECT_EQ(decoded->processingElements()->mediaSize, "A4");
    }
    auto list = std::make_shared<GBCloudPrintRenderJobs>();
    // With no page or page size set, the path comes without a query.
    EXPECT_EQ(list->entryPoint(), "/jobs/renderjobs/");
}

TEST(GBCloudPrintJobResources, Equality)
{
    auto printJob = [](const char* href, const char* printURI) {
        auto job = std::make_shared<GBCloudPrintPrintJob>();
        job->setLink(linkTo(href));
        auto print = std::make_shared<GBCloudPrintPOSTAction>();
        print->URI = printURI;
        job->setPrint(print);
        return job;
    };
    EXPECT_FALSE(printJob("/jobs/printjobs/1/", "/p")->isEqual(*printJob("/jobs/printjobs/2/", "/p")));
    // Actions compare by class alone.
    EXPECT_TRUE(printJob("/jobs/printjobs/1/", "/p")->isEqual(*printJob("/jobs/printjobs/1/", "/q")));

    auto renderJob = [](const char* href, const char* name) {
        auto job = std::make_shared<GBCloudPrintRenderJob>();
        job->setLink(linkTo(href));
        auto description = std::make_shared<GBCloudPrintRenderJobDescription>();
        description->jobName = name;
        job->setJobDescription(description);
        return job;
    };
    // Render jobs ignore the link, so /a/ and /b/ are equal as long as the names match. The print
    // jobs above differ by link alone.
    EXPECT_TRUE(renderJob("/a/", "n")->isEqual(*renderJob("/b/", "n")));
    EXPECT_FALSE(renderJob("/a/", "n")->isEqual(*renderJob("/a/", "m")));

    auto elementsA = std::make_shared<GBCloudPrintRenderJobProcessingElements>();
    auto elementsB = std::make_shared<GBCloudPrintRenderJobProcessingElements>();
    elementsA->outputDevice = "pdf";
    // One side has an output device and the other has none, yet they are equal: the field takes no
    // part in the comparison.
    EXPECT_TRUE(elementsA->isEqual(*elementsB));

    auto statusA = std::make_shared<GBCloudPrintPrintJobDocumentStatus>();
    auto statusB = std::make_shared<GBCloudPrintPrintJobDocumentStatus>();
    statusA->state = "Pending";
    statusB->state = "Completed";
    EXPECT_TRUE(statusA->isEqual(*statusB));
    statusB->accessError = "x";
    EXPECT_FALSE(statusA->isEqual(*statusB));

    // A subclass is never equal to its base.
    EXPECT_FALSE(std::make_shared<GBCloudPrintJobStatus>()->isEqual(*std::make_shared<GBCloudPrintPrintJobStatus>()));

    // Descriptions compare without their preview.
    auto descriptionA = std::make_shared<GBCloudPrintPrintJobDocumentDescription>();
    auto descriptionB = std::make_shared<GBCloudPrintPrintJobDocumentDescription>();
    descriptionA->setPreview(std::make_shared<GBCloudPrintPOSTAction>());
    EXPECT_TRUE(descriptionA->isEqual(*descriptionB));
}

TEST(GBCloudPrintJobResources, JobFromReferenceAndJobList)
{
    auto list = std::make_shared<GBCloudPrintPrintJobs>();
    ASSERT_TRUE(list->setupWithXMLData(bytes(
        "<ns1:PrintJobs xmlns:ns1=\"urn:x\" ns1:version=\"1.04\"><ns1:PageNumber>2</ns1:PageNumber>"
        "<ns1:ResultsPerPage>10</ns1:ResultsPerPage><ns1:NumberOfPages>3</ns1:NumberOfPages>"
        "<ns1:JobReference><ns1:Link><ns1:href>/jobs/printjobs/42/</ns1:href></ns1:Link><ns1:Name>Letter</ns1:Name>"
        "<ns1:DateTimeAtCreation>2026-12-01T10:00:00Z</ns1:DateTimeAtCreation>"
        "<ns1:JobOriginatingUserName>user@example.com</ns1:JobOriginatingUserName><ns1:JobState>Processing</ns1:JobState>"
        "</ns1:JobReference><ns1:JobReference><ns1:Name>Other</ns1:Name></ns1:JobReference></ns1:PrintJobs>")));
    EXPECT_EQ(list->numberOfPages, 3);
    ASSERT_EQ(list->jobReferences().size(), 2u);
    // The second entry of the page has a name but no link, user or state, and it still counts as a
    // reference. The first has all of them, so it serves for the job below.
    auto reference = list->jobReferences()[0];
    EXPECT_EQ(reference->parent(), list);

    auto job = GBCloudPrintPrintJob::jobWithReference(reference);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->jobDescription()->jobName, "Letter");
    EXPECT_EQ(job->jobDescription()->jobOriginatingUserName, "user@example.com");
    EXPECT_EQ(job->status()->state, "Processing");
    EXPECT_EQ(job->status()->dateTimeAtCreation, "2026-12-01T10:00:00Z");
    // The link object is handed over, not copied. An object has one parent, so the link now
    // reports the job as its parent, no longer the reference.
    EXPECT_EQ(job->link(), reference->link());
    EXPECT_EQ(job->link()->parent(), job);
    EXPECT_EQ(job->processingElements(), nullptr);
    EXPECT_EQ(job->documents(), nullptr);
    EXPECT_EQ(job->print(), nullptr);
    // Taken from /jobs/printjobs/42/: the closing slash does not produce an empty last component.
    EXPECT_EQ(job->jobID(), "42");
    EXPECT_EQ(GBCloudPrintPrintJob::jobWithReference(nullptr), nullptr);
    EXPECT_EQ(std::make_shared<GBCloudPrintPrintJob>()->jobID(), std::nullopt);
}

TEST(GBCloudPrintJobResources, PrintJobRoundTrip)
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
    description->jobName = "Photo";
    job->setJobDescription(description);
    auto elements = std::make_shared<GBCloudPrintPrintJobProcessingElements>();
    // False on purpose: the text below must contain it, which would not happen if a false value
    // were treated as unset.
    elements->startImmediately = false;
    elements->deviceEmailID = "printer@mail.example.com";
    elements->numberOfCopies = 1;
    job->setProcessingElements(elements);
    auto document = std::make_shared<GBCloudPrintPrintJobDocument>();
    auto documentElements = std::make_shared<GBCloudPrintPrintJobDocumentProcessingElements>();
    documentElements->mediaSize = "na_letter";
    // Differs from the job's count of 1, so a mix-up between JobCopies and Copies would show in
    // the text.
    documentElements->numberOfCopies = 2;
    documentElements->paperMediaType = "Plain";
    documentElements->color = "Color";
    document->setProcessingElements(documentElements);
    auto documents = std::make_shared<GBCloudPrintPrintJobDocuments>();
    documents->setObjects({ document });
    job->setDocuments(documents);

    const std::string text = job->XMLString().value_or("");
    EXPECT_NE(text.find("<ns1:PrintJobProcessingElements ns1:version=\"1.04\"><ns1:StartImmediately>false</ns1:StartImmediately>"
                        "<ns1:DeviceEmailId>printer@mail.example.com</ns1:DeviceEmailId><ns1:JobCopies>1</ns1:JobCopies>"),
        std::string::npos)
        << text;
    // PrintQuality is unset and leaves no gap between Copies and MediaType; the same goes for the
    // unset fields between MediaType and Color.
    EXPECT_NE(text.find("<ns1:MediaSizeName>na_letter</ns1:MediaSizeName><ns1:Copies>2</ns1:Copies>"
                        "<ns1:MediaType>Plain</ns1:MediaType><ns1:Color>Color</ns1:Color>"),
        std::string::npos)
        << text;

    auto decoded = GBCloudPrintObject::fromXMLData<GBCloudPrintPrintJob>(bytes(text));
    ASSERT_NE(decoded, nullptr);
    // Equality leaves some fields out, so this check alone would not prove that the text is
    // complete; the searches in the text above cover the exact elements.
    EXPECT_TRUE(decoded->isEqual(*job));
}

} // namespace
