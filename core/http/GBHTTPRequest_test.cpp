/*
 * Checks which hosts are exempt from certificate evaluation, how requests are filled and copied,
 * and which record class collects the answer to each kind of request. Two small subclasses stand
 * in for a download, showing that the choice of class goes through the virtual call and that body
 * bytes reach the override. The host table is shared by the tests and outlives each of them, so
 * they end by refusing or releasing the hosts they allowed.
 */
#include "core/http/GBHTTPRequest.h"

#include <gtest/gtest.h>

#include "core/http/GBHTTPResponse.h"
#include "core/http/NSHTTPURLResponse+MPURLResponceCompatibility.h"
#include "core/http/NSURLRequest+MPRequestCompatibility.h"
#include "platform/net/Stream.h"

using namespace platform;
namespace compat = NSURLRequest_MPRequestCompatibility;
namespace records = NSHTTPURLResponse_MPURLResponceCompatibility;

namespace httprecords_test {

// Counts the bytes instead of keeping them, so a changed count proves that this override was
// reached and not the in-memory one.
class FileWritingResponse : public GBHTTPResponse {
    PLATFORM_CLASS(FileWritingResponse, GBHTTPResponse)
public:
    std::size_t written { 0 };
    void appendData(const std::optional<Data>& chunk) override { written += chunk ? chunk->size() : 0; }
};

// Differs from its base only in the class it names, which is enough to change the record built for
// its answer.
class DownloadRequest : public GBHTTPRequest {
    PLATFORM_CLASS(DownloadRequest, GBHTTPRequest)
public:
    const ClassObject& prefferedResponseClass() const override { return FileWritingResponse::staticClass(); }
};

} // namespace httprecords_test

using httprecords_test::DownloadRequest;
using httprecords_test::FileWritingResponse;
// The names are given unqualified outside their namespace, so the using declarations above must
// come first.
PLATFORM_DEFINE_CLASS(FileWritingResponse);
PLATFORM_DEFINE_CLASS(DownloadRequest);

namespace {

TEST(CertificateHostTable, HostsCompareInLowerCaseAndKeepRefusals)
{
    // Mixed case goes in and two other spellings are looked up below, so both storing and asking
    // must fold case. The empty name must be dropped, not stored.
    compat::setAllowsAnyHTTPSCertificates(true, { "Printer.Local", "", "10.0.0.9" });
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("printer.local"));
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("PRINTER.LOCAL"));
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost(""));
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("other.local"));
    EXPECT_EQ(compat::allowedHosts().count(""), 0u);

    // Spelled differently from the first call on purpose: it must overwrite the entry
    // "printer.local", not add a second one.
    compat::setAllowsAnyHTTPSCertificates(false, { "PRINTER.local" });
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("printer.local"));
    // A refusal stays in the table as false instead of being erased. The assertion ends the test
    // here if the entry is missing, before at() would throw.
    ASSERT_EQ(compat::allowedHosts().count("printer.local"), 1u);
    EXPECT_FALSE(compat::allowedHosts().at("printer.local"));
    // Refusing one host leaves the others from the earlier call as they were.
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("10.0.0.9"));
    compat::setAllowsAnyHTTPSCertificates(false, { "10.0.0.9" });
}

TEST(CertificateHostTable, ExemptionsLastAsLongAsTheyAreHeldAndAddUp)
{
    auto first = compat::exemptFromHTTPSCertificateEvaluation({ "192.0.2.77", "Printer-77.local", "" });
    auto second = compat::exemptFromHTTPSCertificateEvaluation({ "192.0.2.77" });
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("192.0.2.77"));
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("printer-77.local"));
    EXPECT_TRUE(compat::allowedHosts().at("192.0.2.77"));
    first.reset();
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("192.0.2.77")) << "still held by the second";
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("printer-77.local"));
    second.reset();
    EXPECT_FALSE(compat::allowsAnyHTTPSCertificatesForHost("192.0.2.77"));
    // Unlike a stored refusal, an exemption that has ended leaves no entry behind.
    EXPECT_EQ(compat::allowedHosts().count("192.0.2.77"), 0u);

    // A stored answer outlives an exemption of the same host.
    compat::setAllowsAnyHTTPSCertificates(true, { "192.0.2.78" });
    // The returned handle is released in the same statement, so the exemption starts and ends at
    // once; the stored true must still be there afterwards.
    compat::exemptFromHTTPSCertificateEvaluation({ "192.0.2.78" }).reset();
    EXPECT_TRUE(compat::allowsAnyHTTPSCertificatesForHost("192.0.2.78"));
    compat::setAllowsAnyHTTPSCertificates(false, { "192.0.2.78" });
}

TEST(GBHTTPRequest, InitialisersSetPolicyTimeoutAndOriginalURL)
{
    auto request = GBHTTPRequest::requestWithURL(URL::parse("http://10.0.0.2/DevMgmt/ProductConfigDyn.xml"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->httpMethod(), "GET");
    EXPECT_EQ(request->timeoutInterval(), 120.0);
    EXPECT_EQ(request->cachePolicy(), URLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_TRUE(request->httpShouldHandleCookies());
    EXPECT_EQ(request->originalURL(), URL::parse("http://10.0.0.2/DevMgmt/ProductConfigDyn.xml"));
    // Compares addresses, so it must be the very same class object.
    EXPECT_EQ(&request->prefferedResponseClass(), &GBHTTPResponse::staticClass());
    EXPECT_FALSE(request->TOVARequest());

    EXPECT_FALSE(GBHTTPRequest::requestWithURL(std::nullopt));
    EXPECT_FALSE(GBHTTPRequest::requestWithURL(URL::parse("http://a/"), ""));
    EXPECT_EQ(GBHTTPRequest::requestWithURL(URL::parse("http://a/"), "PUT", 5)->timeoutInterval(), 5.0);

    // Moves the current URL as a redirection would; requestedURL must go on answering the first
    // address.
    request->setURL(URL::parse("http://10.0.0.2/moved"));
    EXPECT_EQ(request->requestedURL(), URL::parse("http://10.0.0.2/DevMgmt/ProductConfigDyn.xml"));
    // The cast shows that copy() keeps the GBHTTPRequest type behind the base pointer, and the
    // copy must remember the first address, not "/moved".
    auto copied = std::dynamic_pointer_cast<GBHTTPRequest>(request->copy());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->requestedURL(), request->requestedURL());
}

TEST(GBHTTPRequest, CopyOfAnyRequestTakesEveryField)
{
    // The values differ from what requestWithURL would set (7 seconds against 120, POST against
    // GET, cookies off against on), so a field left at those defaults would show.
    auto source = std::make_shared<URLRequest>(URL::parse("http://h/a"), URLRequestCachePolicy::ReturnCacheDataElseLoad, 7);
    source->setHTTPMethod("POST");
    source->setMainDocumentURL(URL::parse("http://h/"));
    source->setValue("text/xml", "Content-Type");
    source->setValue("1", "X-One");
    source->setHTTPShouldHandleCookies(false);
    source->setHTTPBody(Data { 1, 2, 3 });
    auto copy = GBHTTPRequest::requestWithRequest(source);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isEqual(*source));
    EXPECT_EQ(copy->mainDocumentURL(), URL::parse("http://h/"));
    EXPECT_FALSE(copy->httpShouldHandleCookies());
    EXPECT_EQ(copy->originalURL(), URL::parse("http://h/a"));
    EXPECT_EQ(copy->headerFieldList(), source->headerFieldList());

    // Needs a source of its own, because a stream and body bytes are copied by separate branches.
    auto streamed = std::make_shared<URLRequest>(URL::parse("http://h/b"));
    streamed->setHTTPBodyStream(InputStream::withData(Data { 9 }));
    EXPECT_EQ(GBHTTPRequest::requestWithRequest(streamed)->httpBodyStream(), streamed->httpBodyStream());
    EXPECT_FALSE(GBHTTPRequest::requestWithRequest(nullptr));
}

TEST(ResponseRecords, RequestsChooseTheirRecordClass)
{
    // One answer feeds all the records below. Its Content-Type must split into the MIME type
    // "text/xml" and the encoding "utf-8", its Content-Length "12" must become the number 12, and
    // 404 is easy to tell from the base status 0.
    auto answer = std::make_shared<HTTPURLResponse>(URL::parse("http://h/x"), 404,
        "HTTP/1.1", Value::dictionary({ { "Content-Type", "text/xml; charset=utf-8" }, { "Content-Length", "12" } }));

    URLRequest plain(URL::parse("http://h/x"));
    EXPECT_EQ(compat::requestedURL(plain), URL::parse("http://h/x"));
    auto plainRecord = records::responseWithOriginalResponse(compat::prefferedResponseClass(plain), answer);
    EXPECT_EQ(plainRecord, answer) << "a plain request's record is the platform response itself";
    // A plain record has no body at all, whereas a GBHTTPResponse that received nothing answers
    // with empty data.
    EXPECT_FALSE(records::body(*plainRecord));

    auto own = records::responseWithOriginalResponse(GBHTTPRequest().prefferedResponseClass(), answer);
    auto record = std::dynamic_pointer_cast<GBHTTPResponse>(own);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->statusCode(), 404);
    EXPECT_EQ(record->url(), URL::parse("http://h/x"));
    EXPECT_EQ(record->mimeType(), "text/xml");
    EXPECT_EQ(record->expectedContentLength(), 12);
    EXPECT_EQ(record->textEncodingName(), "utf-8");
    EXPECT_EQ(record->allHeaderFields(), answer->allHeaderFields());
    EXPECT_EQ(record->originalResponse(), answer);

    EXPECT_EQ(record->body(), Data()) << "empty, never nothing";
    EXPECT_FALSE(record->mutableData());
    // Neither a missing nor an empty chunk may create the buffer, so mutableData() still holds
    // nothing after both calls.
    record->appendData(std::nullopt);
    record->appendData(Data {});
    EXPECT_FALSE(record->mutableData());
    // One chunk goes in through the method and the next through the free function; both must land
    // in the same buffer, in order.
    record->appendData(Data { 'a', 'b' });
    records::appendData(*record, Data { 'c' });
    EXPECT_EQ(record->body(), (Data { 'a', 'b', 'c' }));

    auto sub = records::responseWithOriginalResponse(DownloadRequest().prefferedResponseClass(), answer);
    ASSERT_TRUE(std::dynamic_pointer_cast<FileWritingResponse>(sub));
    records::appendData(*sub, Data { 1, 2, 3, 4 });
    EXPECT_EQ(std::dynamic_pointer_cast<FileWritingResponse>(sub)->written, 4u);

    EXPECT_EQ(GBHTTPResponse().statusCode(), 0) << "without an original response the base value";
}

} // namespace
