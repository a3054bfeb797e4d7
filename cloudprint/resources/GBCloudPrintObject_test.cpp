/*
 * Checks the resource classes from outside, mostly by building small trees of print jobs,
 * documents and actions and then encoding, decoding or addressing them. Decoding tests feed
 * documents to setupWithXMLData and compare both values and object pointers, because updating held
 * children in place is part of what callers depend on. Encoding tests compare text from XMLString,
 * which needs the schema namespace; a global environment registers that setting before the first
 * test runs. Each test makes its own resources, so that setting is the only state they share.
 */
#include "cloudprint/resources/GBCloudPrintJobResources.h"

#include <gtest/gtest.h>

#include "platform/foundation/UserDefaults.h"

namespace cloud_print_object_test {

const char* const kSchema = "http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20";

// The schema namespace is a setting; the tests register the application's.
struct SchemaDefaults : ::testing::Environment {
    void SetUp() override
    {
        platform::UserDefaults::standardUserDefaults()->registerDefaults(platform::Value::dictionary({
            { GBCloudPrintSchema::kNamespaceDefaultsKey, platform::Value(kSchema) },
        }));
    }
};
// The call runs while globals are initialized, as the environment has to be added before the tests
// are started. The test framework takes ownership of the object, so nothing here may delete it.
const auto* const kSchemaDefaults = ::testing::AddGlobalTestEnvironment(new SchemaDefaults);

std::shared_ptr<GBCloudPrintLink> linkTo(const std::string& href)
{
    // Each caller gets its own link, since a link has a single parent and sharing one would move
    // that reference to the last resource that took it.
    auto link = std::make_shared<GBCloudPrintLink>();
    link->href = href;
    return link;
}

platform::Data bytes(std::string_view text)
{
    return platform::dataFromString(text);
}

TEST(GBCloudPrintObject, WritesTheRootWithTheSchemaPrefixLinkAndVersion)
{
    // Resources must be made with make_shared, or setLink and the other setters could not hand the
    // children a reference to their holder.
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    job->setLink(linkTo("/jobs/printjobs/77/"));
    auto description = std::make_shared<GBCloudPrintPrintJobDescription>();
    description->jobName = "Report";
    job->setJobDescription(description);
    auto print = std::make_shared<GBCloudPrintPOSTAction>();
    print->URI = "/jobs/printjobs/77/print";
    job->setPrint(print);

    // The whole text is compared, so the order of elements counts as well: the link from the base
    // class comes first, then the job's own fields. Link carries a version because it keeps the
    // default one, while the description and the print address show none.
    const std::string expected = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")
        + "<ns1:PrintJob xmlns:ns1=\"" + kSchema + "\" ns1:version=\"1.04\">"
        + "<ns1:Link ns1:version=\"1.04\"><ns1:href>/jobs/printjobs/77/</ns1:href></ns1:Link>"
        + "<ns1:PrintJobDescription><ns1:Name>Report</ns1:Name></ns1:PrintJobDescription>"
        + "<ns1:PrintURI>/jobs/printjobs/77/print</ns1:PrintURI>"
        + "</ns1:PrintJob>";
    EXPECT_EQ(job->XMLString().value_or(""), expected);
}

TEST(GBCloudPrintObject, ANestedResourceDoesNotDeclareTheNamespaceButOneWithoutHolderDoes)
{
    auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
    status->state = "Pending";
    // At this point the status has no holder, so it is written as a root that declares the prefix.
    const std::string alone = status->XMLString().value_or("");
    EXPECT_NE(alone.find(std::string("<ns1:PrintJobStatus xmlns:ns1=\"") + kSchema + "\""), std::string::npos) << alone;

    auto job = std::make_shared<GBCloudPrintPrintJob>();
    // From here the status has a parent, and the same object now leaves the declaration to the
    // job.
    job->setStatus(status);
    const std::string nested = job->XMLString().value_or("");
    // The first and last places of the text coincide, so the prefix is declared no more than once
    // in the document.
    EXPECT_EQ(nested.find("xmlns:ns1"), nested.rfind("xmlns:ns1")) << nested;
    EXPECT_NE(nested.find("<ns1:PrintJobStatus ns1:version=\"1.04\"><ns1:JobState>Pending</ns1:JobState>"),
        std::string::npos)
        << nested;
}

TEST(GBCloudPrintObject, EntryPoints)
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    // No link is set yet, so the answer is the fixed path of the class.
    EXPECT_EQ(job->entryPoint(), "/jobs/printjobs/");
    job->setLink(linkTo("/jobs/printjobs/77/"));
    auto status = std::make_shared<GBCloudPrintPrintJobStatus>();
    job->setStatus(status);
    auto elements = std::make_shared<GBCloudPrintPrintJobProcessingElements>();
    job->setProcessingElements(elements);
    auto documents = std::make_shared<GBCloudPrintPrintJobDocuments>();
    job->setDocuments(documents);

    // With the link in place the job's address includes 77, and each child below joins its own
    // path segment to it, although the children were given no link.
    EXPECT_EQ(job->entryPoint(), "/jobs/printjobs/77/");
    EXPECT_EQ(status->entryPoint(), "/jobs/printjobs/77/status/");
    EXPECT_EQ(elements->entryPoint(), "/jobs/printjobs/77/processingelements/");
    EXPECT_EQ(documents->entryPoint(), "/jobs/printjobs/77/documents/");

    // A fixed class entry point gives way to a link.
    auto linked = std::make_shared<GBCloudPrintPrintJob>();
    // The href is returned as it stands, scheme and host included, with nothing joined to it.
    linked->setLink(linkTo("https://cloud.example.com/onramp/jobs/printjobs/9/"));
    EXPECT_EQ(linked->entryPoint(), "https://cloud.example.com/onramp/jobs/printjobs/9/");

    // Nothing to go by: no address, and no address below it either.
    auto loose = std::make_shared<GBCloudPrintJobDocumentStatus>();
    EXPECT_EQ(loose->entryPoint(), std::nullopt);
    // This holder exists but has no address of its own, so the status below it gets none, even
    // though it has a path segment to add.
    auto orphanHolder = std::make_shared<GBCloudPrintPrintJobDocument>();
    auto orphanStatus = std::make_shared<GBCloudPrintPrintJobDocumentStatus>();
    orphanHolder->setStatus(orphanStatus);
    EXPECT_EQ(orphanStatus->entryPoint(), std::nullopt);
    // Neither side has an address, and two missing addresses must not pass for the same resource.
    EXPECT_FALSE(loose->isEqualResource(*orphanStatus));
    EXPECT_TRUE(job->isEqualResource(*job));

    // Job references and document descriptions are never addressed.
    auto reference = std::make_shared<GBCloudPrintJobReference>();
    // The link alone would be enough under the base rule, so this shows that the class answers for
    // itself through the virtual entryPoint.
    reference->setLink(linkTo("/jobs/printjobs/3/"));
    EXPECT_EQ(reference->entryPoint(), std::nullopt);
}

TEST(GBCloudPrintObject, JobListAddresses)
{
    struct Case {
        std::optional<std::int64_t> page, perPage;
        const char* expected;
    };
    // The four rows cover each combination of page and page size. Page comes first when both are
    // present, and without either the address has no query at all.
    for (const Case& c : std::initializer_list<Case> {
             { std::nullopt, std::nullopt, "/jobs/printjobs/" },
             { std::nullopt, 10, "/jobs/printjobs/?ResultsPerPage=10" },
             { 2, 10, "/jobs/printjobs/?Page=2&ResultsPerPage=10" },
             { 3, std::nullopt, "/jobs/printjobs/?Page=3" },
         }) {
        auto list = std::make_shared<GBCloudPrintPrintJobs>();
        list->pageNumber = c.page;
        list->resultsPerPage = c.perPage;
        // Under the base rule this link would win. The expected addresses leave it out, so a job
        // list builds its address from the class path and its paging fields only.
        list->setLink(linkTo("/elsewhere/"));
        EXPECT_EQ(list->entryPoint(), c.expected);
    }
}

TEST(GBCloudPrintObject, NumbersThatAreNoneOrRepeated)
{
    // A page list held with page 7: a text that is no number, or none that
    // fits a whole number, leaves it; of repeated elements the last counts.
    struct Case {
        const char* pageNumber; // the elements inside the list
        std::int64_t expected;
    };
    // The text 2.0 is a real and is cast to 2. 1e300 is finite but beyond 2^63, about 9.22e18, and
    // so is the run of twenty nines, so both are refused. 9223372036854775807 has to arrive as an
    // integer, because as a double it would round to 2^63 and be refused too. In the last row the
    // final element decides and is no number, so the 1 before it is not used either.
    for (const Case& c : std::initializer_list<Case> {
             { "<PageNumber>3</PageNumber>", 3 },
             { "<PageNumber> 4 </PageNumber>", 4 },
             { "<PageNumber>2.0</PageNumber>", 2 },
             { "<PageNumber>three</PageNumber>", 7 },
             { "<PageNumber>12x</PageNumber>", 7 },
             { "<PageNumber></PageNumber>", 7 },
             { "<PageNumber>0x10</PageNumber>", 7 },
             { "<PageNumber>inf</PageNumber>", 7 },
             { "<PageNumber>1e300</PageNumber>", 7 },
             { "<PageNumber>-1e300</PageNumber>", 7 },
             { "<PageNumber>99999999999999999999</PageNumber>", 7 },
             { "<PageNumber>9223372036854775807</PageNumber>", INT64_MAX },
             { "<PageNumber>1</PageNumber><PageNumber>5</PageNumber>", 5 },
             { "<PageNumber>1</PageNumber><PageNumber>five</PageNumber>", 7 },
         }) {
        auto list = std::make_shared<GBCloudPrintPrintJobs>();
        // None of the readable rows gives 7, so finding 7 afterwards means the field was left
        // alone.
        list->pageNumber = 7;
        ASSERT_TRUE(list->setupWithXMLData(bytes(std::string("<PrintJobs>") + c.pageNumber + "</PrintJobs>"))) << c.pageNumber;
        EXPECT_EQ(list->pageNumber, c.expected) << c.pageNumber;
    }
}

TEST(GBCloudPrintObject, DecodingMergesIntoHeldObjects)
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    // The prefix is bound here to another namespace than the schema's, and the later documents use
    // no prefix at all; the elements are found in both cases.
    ASSERT_TRUE(job->setupWithXMLData(bytes("<ns1:PrintJob xmlns:ns1=\"urn:x\"><ns1:Link><ns1:href>/jobs/printjobs/5/</ns1:href></ns1:Link>"
                                            "<ns1:PrintJobStatus><ns1:JobState>Pending</ns1:JobState><ns1:ErrorCounts>2</ns1:ErrorCounts></ns1:PrintJobStatus>"
                                            "<ns1:PrintJobDocuments><ns1:PrintJobDocument/><ns1:PrintJobDocument/></ns1:PrintJobDocuments>"
                                            "</ns1:PrintJob>")));
    // Keeping these pointers also keeps the objects alive, so an object made later cannot reuse an
    // address and look like the old one.
    auto link = job->link();
    auto status = job->status();
    auto documents = job->documents()->documents();
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(status->parent(), job);
    // A document's parent is the list that holds it, not the job; the job is one step further up.
    EXPECT_EQ(documents[0]->parent(), job->documents());

    // Same number of documents, no link, a number that is none.
    ASSERT_TRUE(job->setupWithXMLData(bytes("<PrintJob><PrintJobStatus><JobState>Processing</JobState><ErrorCounts>many</ErrorCounts></PrintJobStatus>"
                                            "<PrintJobDocuments><PrintJobDocument/><PrintJobDocument/></PrintJobDocuments></PrintJob>")));
    // The second document has no Link element, so both the link object and its href must survive.
    EXPECT_EQ(job->link(), link);
    EXPECT_EQ(job->link()->href, "/jobs/printjobs/5/");
    EXPECT_EQ(job->status(), status);
    EXPECT_EQ(status->state, "Processing");
    // The text "many" is no number, so the 2 from the first document stays.
    EXPECT_EQ(status->numberOfErrors, 2);
    // Comparing the vectors compares pointers, so this holds only if the same two objects are
    // still in the list.
    EXPECT_EQ(job->documents()->documents(), documents);

    // A link present updates the held link object; another count replaces
    // the documents.
    ASSERT_TRUE(job->setupWithXMLData(bytes("<PrintJob><Link><href>/jobs/printjobs/6/</href></Link>"
                                            "<PrintJobDocuments><PrintJobDocument/></PrintJobDocuments></PrintJob>")));
    EXPECT_EQ(job->link(), link);
    // The href is read through the pointer taken before the update, which shows that the held
    // object itself was filled.
    EXPECT_EQ(link->href, "/jobs/printjobs/6/");
    ASSERT_EQ(job->documents()->documents().size(), 1u);
    // Two documents were held and one element came, so the list could not be updated in place and
    // holds a new object.
    EXPECT_NE(job->documents()->documents()[0], documents[0]);

    // No elements at all clears a list of resources.
    ASSERT_TRUE(job->setupWithXMLData(bytes("<PrintJob><PrintJobDocuments/></PrintJob>")));
    // The list resource itself stays in the job; only its entries are gone.
    EXPECT_TRUE(job->documents()->documents().empty());
}

TEST(GBCloudPrintObject, HostileOrCutDocumentsChangeNothing)
{
    const std::string huge(10 * 1024 * 1024, 'a');
    // The rows are an empty text, a document cut off inside an element, an entity that names a
    // local file, nested entities and a text of 10 MiB. The nested ones expand to 10 x 10 x 10 =
    // 1000 characters. The parser may accept or refuse any of them, and the checks below cover
    // both outcomes.
    for (const std::string& text : std::initializer_list<std::string> {
             "",
             "<PrintJob><PrintJobStatus><JobState>Pend",
             "<!DOCTYPE PrintJob [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><PrintJob><PrintJobStatus><JobState>&e;</JobState></PrintJobStatus></PrintJob>",
             "<!DOCTYPE a [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]><PrintJob><PrintJobStatus><JobState>&c;</JobState></PrintJobStatus></PrintJob>",
             "<PrintJob><PrintJobStatus><JobState>" + huge + "</JobState></PrintJobStatus></PrintJob>",
         }) {
        // A new job for each text starts without a status, so a status found later can only come
        // from that text.
        auto job = std::make_shared<GBCloudPrintPrintJob>();
        const bool parsed = job->setupWithXMLData(bytes(text));
        // Whatever the parser made of it, no entity text came through.
        if (parsed && job->status() && job->status()->state)
            EXPECT_EQ(job->status()->state->find("root:"), std::string::npos);
        // A refused document must not leave a half-filled job behind, not even for the one that
        // breaks off after its status has begun.
        if (!parsed)
            EXPECT_EQ(job->status(), nullptr);
    }
}

TEST(GBCloudPrintObject, AncestorOfClassFindsTheHolder)
{
    auto job = std::make_shared<GBCloudPrintPrintJob>();
    auto documents = std::make_shared<GBCloudPrintPrintJobDocuments>();
    auto document = std::make_shared<GBCloudPrintPrintJobDocument>();
    auto description = std::make_shared<GBCloudPrintPrintJobDocumentDescription>();
    auto upload = std::make_shared<GBCloudPrintPUTAction>();
    auto print = std::make_shared<GBCloudPrintPOSTAction>();
    // The setters build the chain from the bottom up: upload, description, document, document
    // list, job. Each call only sets the parent of the child it is given, so the order of these
    // calls does not matter.
    description->setUpload(upload);
    document->setDocumentDescription(description);
    documents->setObjects({ document });
    job->setDocuments(documents);
    job->setPrint(print);

    EXPECT_EQ(upload->ancestorOfClass<GBCloudPrintPrintJobDocument>(), document);
    // The search passes the description, the document and the list before it reaches the job.
    EXPECT_EQ(upload->ancestorOfClass<GBCloudPrintPrintJob>(), job);
    EXPECT_EQ(print->ancestorOfClass<GBCloudPrintPrintJob>(), job);
    // The print action hangs directly below the job, so the climb never meets a document and ends
    // with null.
    EXPECT_EQ(print->ancestorOfClass<GBCloudPrintPrintJobDocument>(), nullptr);

    // Replacing a child lets go of the old one; a holder that goes away
    // leaves its children without one.
    auto other = std::make_shared<GBCloudPrintPOSTAction>();
    // The replaced action is still held by the test, which is how its cleared parent can be
    // checked.
    job->setPrint(other);
    EXPECT_EQ(print->parent(), nullptr);
    // This variable is the only owner of the job, as children refer to it weakly. The reset
    // therefore destroys it, and the parent of the remaining action expires.
    job.reset();
    EXPECT_EQ(other->parent(), nullptr);
}

TEST(GBCloudPrintObject, ActionsWriteOnlyTheirAddress)
{
    auto description = std::make_shared<GBCloudPrintPrintJobDocumentDescription>();
    description->documentName = "a.pdf";
    description->format = "application/pdf";
    auto upload = std::make_shared<GBCloudPrintPUTAction>();
    upload->URI = "/up";
    description->setUpload(upload);
    // This action has no URI, which is the case behind the empty OutputURI element expected below.
    description->setDownload(std::make_shared<GBCloudPrintGETAction>());
    auto preview = std::make_shared<GBCloudPrintPOSTAction>();
    preview->URI = "/pre";
    description->setPreview(preview);
    const std::string text = description->XMLString().value_or("");
    // One unbroken piece of text is searched for, so the order of the five elements is checked
    // along with their content.
    EXPECT_NE(text.find("<ns1:Name>a.pdf</ns1:Name><ns1:DocumentFormat>application/pdf</ns1:DocumentFormat>"
                        "<ns1:DataSinkURI>/up</ns1:DataSinkURI><ns1:OutputURI></ns1:OutputURI><ns1:PreviewURI>/pre</ns1:PreviewURI>"),
        std::string::npos)
        << text;
    // The description is the root here, so this covers its own element as well as the three
    // actions.
    EXPECT_EQ(text.find("ns1:version"), std::string::npos) << text;

    // Empty text leaves the address as it was.
    ASSERT_TRUE(description->setupWithXMLData(bytes("<D><DataSinkURI></DataSinkURI><PreviewURI>/again</PreviewURI></D>")));
    EXPECT_EQ(upload->URI, "/up");
    // The preview keeps its object while its address changes, so it was updated in place and not
    // replaced.
    EXPECT_EQ(description->preview(), preview);
    EXPECT_EQ(preview->URI, "/again");
}

TEST(GBCloudPrintObject, ErrorListsUpdateInPlace)
{
    // The three errors carry different fields; the last has no Code, which must not keep it out of
    // the list.
    const auto answer = bytes("<Errors><Error><Code>4</Code><Text>a</Text></Error><Error><Code>5</Code></Error>"
                              "<Error><Severity>High</Severity></Error></Errors>");
    auto errors = std::make_shared<GBCloudPrintErrors>();
    ASSERT_TRUE(errors->setupWithXMLData(answer));
    auto held = errors->objects();
    ASSERT_EQ(held.size(), 3u);
    EXPECT_EQ(held[0]->parent(), errors);
    // The elements come back as base pointers. The cast fits because the list names
    // GBCloudPrintError as the class of its elements.
    EXPECT_EQ(std::static_pointer_cast<GBCloudPrintError>(held[1])->code, platform::Value(5));
    ASSERT_TRUE(errors->setupWithXMLData(answer));
    // Three errors are held and three elements arrive, so the second pass must fill the same
    // objects.
    EXPECT_EQ(errors->objects(), held);

    // A list of texts without elements is empty; of resources, none.
    auto strings = std::make_shared<GBCloudPrintCompositeObject>();
    // The list class is used directly here: by default its elements are texts. The one set now
    // must not outlive a document that has no elements.
    strings->setStrings({ "x" });
    ASSERT_TRUE(strings->setupWithXMLData(bytes("<L/>")));
    EXPECT_TRUE(strings->strings().empty());
    ASSERT_TRUE(errors->setupWithXMLData(bytes("<Errors/>")));
    // Three errors are held and no elements come, so the in-place update does not apply and the
    // list is replaced by an empty one.
    EXPECT_TRUE(errors->objects().empty());
}

} // namespace
