/*
 * Plays a cloud print service whose print jobs, render jobs and printers live in memory and are
 * served as XML. The HTTPS server passes requests to handle(), which checks path, account and
 * client headers in that order, then routes on the path segments; render jobs and printers have
 * functions of their own. A test sets up the state and scripts the job states beforehand, and the
 * client's status requests then step through the scripts. One mutex guards the state: the public
 * setters and getters take it, while the XML and reply builders run under the lock handle() holds
 * and must not take it again.
 */
#include "tests/support/cloud-print-simulator/CloudPrintSimulator.h"
#include "tests/support/cloud-print-simulator/OAuthWire.h"
#include "tests/support/cloud-print-simulator/SimulatorReply.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <tuple>
#include <cctype>
#include <algorithm>

#include <libxml/parser.h>
#include <libxml/tree.h>

namespace testsupport {

namespace cloud_print_simulator {

const char* const kSchema = "http://cloudprint.example.com/schemas/imaging/con/cloud/onramp/2009/12/20";
const char* const kRoot = "/onramp/";
const char* const kMediaPrefix = "application/com.vq.wendra.common.";

// Apostrophes stay as they are, which is enough because attribute values here are written in
// double quotes.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The content goes in unescaped, so it must already be XML. Plain values such as names belong in
// text(), which escapes them first.
std::string element(const std::string& name, const std::string& content)
{
    return "<ns1:" + name + ">" + content + "</ns1:" + name + ">";
}

// Now as an XML date-time in UTC.
std::string nowText()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm {};
    // gmtime_r fills the caller's own structure instead of shared static storage, so a parallel
    // call elsewhere cannot change it halfway.
    gmtime_r(&now, &tm);
    // The text takes 20 characters, as in "2026-12-15T08:00:00Z", plus the terminating zero.
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buffer;
}

std::string text(const std::string& name, const std::string& value)
{
    return element(name, escaped(value));
}

// Leaves the element open: the caller appends the content and the matching end tag. `root`
// declares the ns1 prefix and belongs on the outermost element, or the document does not parse as
// namespaced XML. The version attribute is on unless switched off.
std::string opening(const std::string& name, bool root, bool version = true)
{
    std::string head = "<ns1:" + name;
    if (root)
        head += std::string(" xmlns:ns1=\"") + kSchema + "\"";
    if (version)
        head += " ns1:version=\"1.04\"";
    return head + ">";
}

// Callers pass paths that start below the service root, such as "/jobs/printjobs/3/". A client has
// to put the root's "/onramp" in front, as handle() answers 404 to paths without it.
std::string link(const std::string& href)
{
    return opening("Link", false) + text("href", href) + "</ns1:Link>";
}

std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body;
}

// Empty parts are dropped, so "jobs/printjobs/3" and "jobs/printjobs/3/" give the same three parts
// and a trailing slash makes no difference to the routing.
std::vector<std::string> split(const std::string& path)
{
    std::vector<std::string> parts;
    std::stringstream stream(path);
    std::string part;
    while (std::getline(stream, part, '/'))
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

PrinterSimulator::ScriptedAnswer xmlReply(int status, const std::string& body)
{
    return simulatorReply(status, { { "Content-Type", "application/xml" } }, document(body));
}

PrinterSimulator::ScriptedAnswer plainReply(int status, const std::string& body)
{
    return simulatorReply(status, { { "Content-Type", "text/plain" } }, body);
}

// The element names of a posted document: its root's local name and how
// many elements of `name` it holds, and the text of the first `textOf`.
struct PostedDocument {
    std::string root;
    std::string rootPrefix;
    int count { 0 };
    std::string firstText;
};

// Visits `node`, its following siblings and their descendants in document order, and counts
// matches at any depth. Names are compared without prefix or namespace. An empty `textOf` element
// does not fix the text: the next one with content still supplies it.
void walk(xmlNode* node, const std::string& name, const std::string& textOf, PostedDocument& posted)
{
    for (xmlNode* child = node; child; child = child->next) {
        if (child->type != XML_ELEMENT_NODE)
            continue;
        const std::string local = reinterpret_cast<const char*>(child->name);
        if (local == name)
            ++posted.count;
        if (local == textOf && posted.firstText.empty()) {
            xmlChar* content = xmlNodeGetContent(child);
            posted.firstText = content ? reinterpret_cast<const char*>(content) : "";
            xmlFree(content);
        }
        walk(child->children, name, textOf, posted);
    }
}

// Returns nothing when the body is not XML; a readable document of the wrong kind comes back with
// its root name for the caller to judge. The root itself is not counted, since the walk starts at
// its children.
std::optional<PostedDocument> parsePosted(const std::string& body, const std::string& name, const std::string& textOf)
{
    xmlDoc* doc = xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr, XML_PARSE_NONET);
    if (!doc)
        return std::nullopt;
    PostedDocument posted;
    xmlNode* root = xmlDocGetRootElement(doc);
    if (root) {
        posted.root = reinterpret_cast<const char*>(root->name);
        posted.rootPrefix = root->ns && root->ns->prefix ? reinterpret_cast<const char*>(root->ns->prefix) : "";
        const bool inSchema = root->ns && root->ns->href && std::strcmp(reinterpret_cast<const char*>(root->ns->href), kSchema) == 0;
        // An "ns1" prefix bound to another namespace is cleared, so the callers' one comparison
        // with "ns1" checks prefix and schema together.
        if (!inSchema)
            posted.rootPrefix.clear();
        walk(root->children, name, textOf, posted);
    }
    xmlFreeDoc(doc);
    return posted;
}

// A PDF of `pages` pages (none: an empty page tree), each with a line of
// text, written out by hand so its offsets are right.
std::string pagesPDF(const std::string& line, int pages)
{
    // Entry i becomes object i + 1: the catalogue is 1, the page tree 2 and the font 3. The page
    // tree stays blank until the pages are numbered, as it has to list them.
    std::vector<std::string> objects {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string kids;
    for (int page = 0; page < pages; ++page) {
        // Each page takes two objects, the page and its content stream: 4 and 5 for the first
        // page, 6 and 7 for the second. The page refers to its stream as pageObject + 1, so the
        // two must be appended in this order.
        const std::size_t pageObject = objects.size() + 1;
        const std::string stream = "BT /F1 24 Tf 72 700 Td (" + line + " " + std::to_string(page + 1) + ") Tj ET";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " + std::to_string(pageObject + 1)
            + " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        // Length counts the stream's own bytes, without the line breaks that set it off from the
        // keywords.
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
        if (!kids.empty())
            kids += ' ';
        kids += std::to_string(pageObject);
        kids += " 0 R";
    }
    // One page gives the list "4 0 R" and a count of 1; no pages give an empty list and 0, which
    // is what the ZeroPages output relies on.
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>";
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Noted before the object is appended, so it is the byte position of its first character.
        // The header line takes 9 bytes, so object 1 starts at 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table starts with the entry for object 0, the head of the free list, hence one more than
    // the objects written: a one-page file has 5 objects and a table of 6.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char entry[24];
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, the letter, a space and the line feed.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string smallPDF(const std::string& line)
{
    // pagesPDF() adds the page number to the line, so "document 1" is printed as "document 1 1".
    return pagesPDF(line, 1);
}

std::string requestHeader(const PrinterSimulator::Request& request, const char* name)
{
    auto found = request.headers.find(name);
    return found == request.headers.end() ? std::string() : found->second;
}

// A typed request names its media type behind "application/xml".
bool typedRequest(const PrinterSimulator::Request& request, const std::string& type)
{
    // Both headers must equal this whole text, even on a GET without a body. For "RenderJob" it is
    // "application/xml,application/com.vq.wendra.common.RenderJob+xml".
    const std::string expected = "application/xml," + std::string(kMediaPrefix) + type + "+xml";
    return requestHeader(request, "accept") == expected && requestHeader(request, "content-type") == expected;
}

} // namespace cloud_print_simulator

using namespace cloud_print_simulator;
using namespace oauth_wire;

CloudPrintSimulator::CloudPrintSimulator(std::string address)
    : m_address(std::move(address))
{
    PrinterSimulator::Options options;
    options.address = m_address;
    // No documents of its own: every answer comes from the handler.
    options.documentsFolder = PrinterSimulator::defaultDocumentsFolder();
    // The handler keeps a pointer to this object, so the simulator has to stay where it is while
    // the server runs.
    m_server = makeHTTPSSimulator(options, [this](const PrinterSimulator::Request& request) { return handle(request); });
}

CloudPrintSimulator::~CloudPrintSimulator()
{
    // Ends the serving while the state that handle() works on still exists.
    m_server->stop();
}

bool CloudPrintSimulator::start()
{
    return m_server->start();
}

// Takes no lock, because jobReply() and handleRenderJobs() call it while handle() holds the mutex.
std::string CloudPrintSimulator::rootURL() const
{
    return "https://" + m_address + ":" + std::to_string(m_server->port()) + kRoot;
}

// The bearer, the predicate and the OAuth 1 credentials stand side by side: setting one does not
// switch off the others, and a request needs to satisfy just one.
void CloudPrintSimulator::acceptBearer(std::string token)
{
    std::lock_guard lock(m_mutex);
    m_bearer = std::move(token);
}

// checkAccount() calls the predicate with the mutex held and passes the token without "Bearer ".
// The predicate should therefore not call back into this simulator's locking methods.
void CloudPrintSimulator::acceptBearerWhen(std::function<bool(const std::string&)> valid)
{
    std::lock_guard lock(m_mutex);
    m_bearerValid = std::move(valid);
}

void CloudPrintSimulator::acceptOAuth1(std::string consumerKey, std::string consumerSecret, std::string token,
    std::string tokenSecret)
{
    std::lock_guard lock(m_mutex);
    // checkAccount() takes the four values out by position, so the order here must stay key,
    // secret, token, token secret.
    m_oauth1 = std::vector<std::string> { std::move(consumerKey), std::move(consumerSecret), std::move(token),
        std::move(tokenSecret) };
}

// The flag is not tied to a particular token: credentials accepted after this call are answered as
// expired too.
void CloudPrintSimulator::expireTokens()
{
    std::lock_guard lock(m_mutex);
    m_expired = true;
}

void CloudPrintSimulator::addPrinter(Printer printer)
{
    std::lock_guard lock(m_mutex);
    m_printers.push_back(std::move(printer));
}

// Draws its number from the same counter as posted jobs. The job has no documents and ignores the
// script for new jobs, so it keeps the given state until it is scripted, printed or cancelled.
int CloudPrintSimulator::addJob(const std::string& name, const std::string& state, const std::string& created)
{
    std::lock_guard lock(m_mutex);
    Job job;
    job.id = m_nextJob++;
    job.name = name;
    job.user = "user@example.com";
    job.state = state;
    job.created = created;
    m_jobs[job.id] = job;
    return job.id;
}

// Each status request takes the next state and the last one stays: with "Processing", "Completed"
// the first request reports Processing and all later ones Completed. The id must belong to a job
// already there, since [] adds an entry for an unknown one.
void CloudPrintSimulator::scriptJobStates(int id, std::vector<std::string> states)
{
    std::lock_guard lock(m_mutex);
    auto& script = m_jobs[id].script;
    script.assign(states.begin(), states.end());
}

void CloudPrintSimulator::scriptPreviewStates(int job, int document, std::vector<std::string> states)
{
    std::lock_guard lock(m_mutex);
    auto& documents = m_jobs[job].documents;
    // Documents are numbered from 1 as in the URLs, so document 1 is at index 0. A number out of
    // range changes nothing.
    if (document >= 1 && document <= static_cast<int>(documents.size()))
        documents[document - 1].previewScript.assign(states.begin(), states.end());
}

void CloudPrintSimulator::failCancels(bool fail)
{
    std::lock_guard lock(m_mutex);
    m_failCancels = fail;
}

// Gives the state as last reported or set. Asking does not step the script on, which only the
// client's status requests do.
std::optional<std::string> CloudPrintSimulator::jobState(int id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_jobs.find(id);
    return found == m_jobs.end() ? std::nullopt : std::optional<std::string>(found->second.state);
}

// Empty for an unknown job, a document number out of range and a document without an upload alike.
// An upload of zero bytes gives an empty string instead.
std::optional<std::string> CloudPrintSimulator::uploadedData(int job, int document) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_jobs.find(job);
    if (found == m_jobs.end() || document < 1 || document > static_cast<int>(found->second.documents.size()))
        return std::nullopt;
    return found->second.documents[document - 1].data;
}

// Counts the 401 answers of checkAccount(); requests turned down for other reasons are not in it.
std::size_t CloudPrintSimulator::refusedRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_refused;
}

// Called with the lock held.
std::optional<PrinterSimulator::ScriptedAnswer> CloudPrintSimulator::checkAccount(const PrinterSimulator::Request& request)
{
    // An empty result lets the request through; otherwise it is the 401 to send. A missing header
    // leads to the same refusal as wrong credentials.
    auto header = request.headers.find("authorization");
    bool accepted = false;
    if (header != request.headers.end()) {
        if (m_bearer && header->second == "Bearer " + *m_bearer)
            accepted = true;
        // The rfind from position 0 tests for the prefix, and 7 is the length of "Bearer " with
        // its space.
        if (m_bearerValid && header->second.rfind("Bearer ", 0) == 0 && m_bearerValid(header->second.substr(7)))
            accepted = true;
        if (m_oauth1) {
            auto parameters = oauthParameters(header->second);
            const auto& [key, secret, token, tokenSecret] = std::tie((*m_oauth1)[0], (*m_oauth1)[1], (*m_oauth1)[2], (*m_oauth1)[3]);
            // The PLAINTEXT signature is both encoded secrets joined by "&", so "cs" and "ts" must
            // arrive as "cs&ts". Nonce and timestamp need only be present; repeats are not
            // tracked. Missing parameters read as empty through [].
            if (parameters && (*parameters)["oauth_signature_method"] == "PLAINTEXT"
                && (*parameters)["oauth_consumer_key"] == key && (*parameters)["oauth_token"] == token
                && (*parameters)["oauth_signature"] == percentEncoded(secret) + "&" + percentEncoded(tokenSecret)
                && !(*parameters)["oauth_nonce"].empty() && !(*parameters)["oauth_timestamp"].empty())
                accepted = true;
        }
    }
    // Expiry is reported only for credentials that would otherwise pass, so a client can tell a
    // token to renew from one that was never right.
    if (accepted && !m_expired)
        return std::nullopt;
    ++m_refused;
    return plainReply(401, accepted ? "Expired token" : "Invalid token");
}

// Serves two places: as a document of its own for the status resource (root) and nested in
// jobXML(), where the outer element already declares the namespace.
std::string CloudPrintSimulator::statusXML(const Job& job, bool root) const
{
    const std::string base = "/jobs/printjobs/" + std::to_string(job.id) + "/";
    // A job that ended has the time it ended: a job added as ended, its
    // creation time.
    static const std::set<std::string> ended { "Completed", "Cancelled", "Aborted", "CompletedWithError", "Error" };
    const std::string completed = !ended.count(job.state) ? std::string()
        : job.completed.empty()                            ? job.created
                                                           : job.completed;
    return opening("PrintJobStatus", root) + link(base + "status/")
        + (completed.empty() ? std::string() : text("DateTimeAtCompleted", completed)) + text("DateTimeAtCreation", job.created)
        + text("NoOfDocuments", std::to_string(job.documents.size())) + text("JobState", job.state)
        + "</ns1:PrintJobStatus>";
}

std::string CloudPrintSimulator::jobXML(const Job& job, bool root) const
{
    const std::string base = "/jobs/printjobs/" + std::to_string(job.id) + "/";
    std::string documents;
    // Document numbers in the links start at 1, and handle() subtracts 1 again when it looks a
    // document up. The state turns to Uploaded once there is data, even if the upload was empty.
    for (std::size_t i = 0; i < job.documents.size(); ++i) {
        const std::string at = base + "documents/" + std::to_string(i + 1) + "/";
        const Document& doc = job.documents[i];
        documents += opening("PrintJobDocument", false) + link(at)
            + opening("PrintJobDocumentDescription", false, false) + link(at) + text("Name", doc.name)
            + text("DocumentFormat", doc.format) + text("DataSinkURI", at + "data") + text("OutputURI", at + "output")
            + text("PreviewURI", at + "preview") + "</ns1:PrintJobDocumentDescription>"
            + opening("PrintJobDocumentProcessingElements", false) + link(at + "processingelements/")
            + "</ns1:PrintJobDocumentProcessingElements>" + opening("PrintJobDocumentStatus", false) + text("DocumentState", doc.data ? "Uploaded" : "Pending")
            + "</ns1:PrintJobDocumentStatus></ns1:PrintJobDocument>";
    }
    return opening("PrintJob", root) + link(base)
        + opening("PrintJobDescription", false, false) + text("Name", job.name)
        + text("JobOriginatingUserName", job.user) + "</ns1:PrintJobDescription>"
        + opening("PrintJobDocuments", false) + documents + "</ns1:PrintJobDocuments>" + statusXML(job, false)
        + text("PrintURI", base + "print") + text("CancelURI", base + "cancel") + "</ns1:PrintJob>";
}

// A 201 also carries the new job's address as a full URL in Location, whereas the links inside the
// XML are paths below the service root.
PrinterSimulator::ScriptedAnswer CloudPrintSimulator::jobReply(const Job& job, int status) const
{
    auto reply = xmlReply(status, jobXML(job, true));
    if (status == 201)
        reply.headers.emplace_back("Location", rootURL() + "jobs/printjobs/" + std::to_string(job.id) + "/");
    return reply;
}

std::optional<PrinterSimulator::ScriptedAnswer> CloudPrintSimulator::handle(const PrinterSimulator::Request& request)
{
    // Held to the end of the request, since the code below keeps references into the job map and
    // changes jobs through them.
    std::lock_guard lock(m_mutex);
    // Comes before the account check, so a request outside the service root gets 404 and does not
    // count as refused.
    if (request.path.rfind(kRoot, 0) != 0)
        return plainReply(404, "");
    if (auto refused = checkAccount(request))
        return refused;
    auto header = [&](const char* name) {
        auto found = request.headers.find(name);
        return found == request.headers.end() ? std::string() : found->second;
    };
    // Checked before any routing: without these headers even an unknown resource answers 400
    // rather than 404.
    if (header("user-agent") != "Torvane" || header("x-wendra-client-api-version") != "1.04")
        return plainReply(400, "Missing client headers");
    // A typed request names its media type behind "application/xml".
    auto typed = [&](const std::string& type) {
        const std::string expected = "application/xml," + std::string(kMediaPrefix) + type + "+xml";
        return header("accept") == expected && header("content-type") == expected;
    };
    // Starting a print job and creating a preview want this bare type instead of a typed request.
    const bool plainXML = header("accept") == "application/xml";

    // The root's length includes its final slash. "/onramp/jobs/printjobs/3/documents/1/data"
    // gives six parts, with the job number at index 2, the document number at 4 and the action at
    // 5.
    const std::vector<std::string> parts = split(request.path.substr(std::strlen(kRoot)));
    const std::string& method = request.method;

    // Split off only after the account and header checks, so those hold for render jobs as well.
    if (parts.size() >= 2 && parts[0] == "jobs" && parts[1] == "renderjobs")
        return handleRenderJobs(request, parts);

    // jobs/printjobs/
    if (parts.size() == 2 && parts[0] == "jobs" && parts[1] == "printjobs") {
        if (method == "POST") {
            if (!typed("PrintJob"))
                return plainReply(415, "");
            // Counts the documents and takes the first non-empty Name as the job's name. The job
            // description therefore has to stand ahead of the documents, or a document's name
            // would be taken.
            auto posted = parsePosted(request.body, "PrintJobDocument", "Name");
            if (!posted || posted->root != "PrintJob" || posted->rootPrefix != "ns1")
                return xmlReply(400, opening("Errors", true) + opening("Error", false) + text("Code", "400")
                        + text("Text", "Not a print job") + "</ns1:Error></ns1:Errors>");
            Job job;
            job.id = m_nextJob++;
            job.name = posted->firstText;
            job.user = "user@example.com";
            job.created = "2026-12-15T08:00:00Z";
            // The first document keeps the format it was posted with.
            const auto format = parsePosted(request.body, "DocumentFormat", "DocumentFormat");
            // Documents get names of their own by number, not the posted ones. Without data each
            // counts as pending, and the print request is refused until it is uploaded.
            for (int i = 0; i < posted->count; ++i)
                job.documents.push_back({ "document " + std::to_string(i + 1),
                    i == 0 && format && format->count ? format->firstText : "application/pdf", std::nullopt });
            // Each posted job gets its own copy, so stepping through one job's states leaves the
            // script whole for the next job.
            job.script.assign(m_newJobScript.begin(), m_newJobScript.end());
            m_jobs[job.id] = job;
            return jobReply(m_jobs[job.id], 201);
        }
        if (method == "GET") {
            if (!typed("PrintJobs"))
                return plainReply(415, "");
            auto query = queryItems(request.query);
            // Text that is no number reads as 0, and the lower bound of 1 turns that and negative
            // values into the first page. The same bound on the page size keeps the division below
            // from dividing by zero.
            const int page = query.count("Page") ? std::max(1, std::atoi(query["Page"].c_str())) : 1;
            const int perPage = query.count("ResultsPerPage") ? std::max(1, std::atoi(query["ResultsPerPage"].c_str())) : 10;
            std::vector<const Job*> newestFirst;
            // Newest means the highest job number, not the latest creation date: a job added with
            // an old date still comes first if it was added last.
            for (auto it = m_jobs.rbegin(); it != m_jobs.rend(); ++it)
                newestFirst.push_back(&it->second);
            // Rounds up: 11 jobs at 10 a page give (11 + 9) / 10 = 2. No jobs would give 0, which
            // is raised to one empty page.
            const int pages = std::max(1, static_cast<int>((newestFirst.size() + perPage - 1) / perPage));
            std::string references;
            // Page 2 with 10 a page covers indexes 10 to 19. A page past the end yields a list
            // without references, not an error.
            for (std::size_t i = std::size_t(page - 1) * perPage; i < newestFirst.size() && i < std::size_t(page) * perPage; ++i) {
                const Job& job = *newestFirst[i];
                references += opening("JobReference", false) + link("/jobs/printjobs/" + std::to_string(job.id) + "/")
                    + text("Name", job.name) + text("DateTimeAtCreation", job.created)
                    + text("JobOriginatingUserName", job.user) + text("JobState", job.state) + "</ns1:JobReference>";
            }
            return xmlReply(200, opening("PrintJobs", true) + text("PageNumber", std::to_string(page))
                    + text("ResultsPerPage", std::to_string(perPage)) + text("NumberOfPages", std::to_string(pages))
                    + references + "</ns1:PrintJobs>");
        }
        return plainReply(405, "");
    }

    // jobs/printjobs/N/...
    if (parts.size() >= 3 && parts[0] == "jobs" && parts[1] == "printjobs") {
        auto found = m_jobs.find(std::atoi(parts[2].c_str()));
        if (found == m_jobs.end())
            return plainReply(404, "");
        Job& job = found->second;
        if (parts.size() == 3 && method == "GET")
            return typed("PrintJob") ? jobReply(job, 200) : plainReply(415, "");
        if (parts.size() == 4 && parts[3] == "status" && method == "GET") {
            if (!typed("PrintJobStatus"))
                return plainReply(415, "");
            // Steps the script on by one state for each status request. The time is taken whenever
            // the state changes, but statusXML() shows it only once the job has ended. Repeating
            // the last state changes nothing, so the completion time stays put on later requests.
            if (!job.script.empty()) {
                if (job.state != job.script.front())
                    job.completed = nowText();
                job.state = job.script.front();
                // The last state is kept, so further requests go on reporting it.
                if (job.script.size() > 1)
                    job.script.pop_front();
            }
            return xmlReply(200, statusXML(job, true));
        }
        if (parts.size() == 4 && parts[3] == "print" && method == "POST") {
            if (!plainXML)
                return plainReply(415, "");
            // Printing needs data for each document; one missing upload gives 409 and leaves the
            // job's state alone. A job without documents passes.
            for (const auto& doc : job.documents)
                if (!doc.data)
                    return plainReply(409, "Documents not uploaded");
            // A script is left in place, so the next status request moves the job on from Pending
            // to the script's front state.
            job.state = "Pending";
            return plainReply(200, "");
        }
        if (parts.size() == 4 && parts[3] == "cancel" && method == "PUT") {
            // The job and its script stay untouched, so the client goes on seeing the states it
            // would have seen without the cancel.
            if (m_failCancels)
                return plainReply(500, "");
            job.state = "Cancelled";
            job.completed = nowText();
            // Without this the next status request would replace Cancelled with the script's front
            // state.
            job.script.clear();
            return plainReply(200, "");
        }
        if (parts.size() >= 5 && parts[3] == "documents") {
            // Text that is no number reads as 0 and falls out of the range check with a 404, as
            // does a number above the document count.
            const int index = std::atoi(parts[4].c_str());
            if (index < 1 || index > static_cast<int>(job.documents.size()))
                return plainReply(404, "");
            Document& doc = job.documents[index - 1];
            if (parts.size() == 6 && parts[5] == "data" && method == "PUT") {
                // The declared length must match the bytes received. A request without the header
                // compares an empty string and is refused as well.
                if (header("content-length") != std::to_string(request.body.size()))
                    return plainReply(411, "");
                doc.data = request.body;
                // Each accepted upload is listed, so a repeated one appears twice although the
                // document keeps only the latest data.
                m_dataUploads.push_back({ request.path, request.body.size() });
                return plainReply(200, "");
            }
            // The converted output: the document itself when it came as a PDF.
            if (parts.size() == 6 && parts[5] == "output" && method == "GET")
                return simulatorReply(200, { { "Content-Type", "application/pdf" } },
                    doc.data && doc.data->rfind("%PDF-", 0) == 0 ? *doc.data : smallPDF(doc.name));
            // Built from the segments of the request itself; the links in the preview answers
            // below share this base.
            const std::string at = "/jobs/printjobs/" + parts[2] + "/documents/" + parts[4] + "/preview/";
            auto previewStatus = [&](bool root) {
                return opening("PreviewStatus", root, false) + link(at + "file") + text("PreviewState", doc.previewState)
                    + "</ns1:PreviewStatus>";
            };
            // Creates the preview, which the resources below it need. The body must hold exactly
            // one PreviewProcessingElements and its first non-empty Type must be PDF.
            if (parts.size() == 6 && parts[5] == "preview" && method == "POST") {
                auto posted = parsePosted(request.body, "PreviewProcessingElements", "Type");
                if (!plainXML || !posted || posted->root != "PrintPreview" || posted->rootPrefix != "ns1"
                    || posted->count != 1 || posted->firstText != "PDF")
                    return plainReply(400, "Not a preview request");
                // Posting again sets the state back to Pending but leaves the script where it is,
                // so the next status request goes on from its front state.
                doc.previewCreated = true;
                doc.previewState = "Pending";
                return xmlReply(201, opening("PrintPreview", true, false) + opening("PreviewProcessingElements", false, false)
                        + text("PreviewImageShortEdgeWidth", "Large") + text("Type", "PDF") + "</ns1:PreviewProcessingElements>"
                        + previewStatus(false) + text("PreviewStatusURI", at + "status/")
                        + text("PreviewProcessingElementsURI", at + "processingelements/") + "</ns1:PrintPreview>");
            }
            // Status, settings and file do not exist until a preview was posted for this document.
            // The test comes before their branches so that they need not repeat it.
            if (parts.size() >= 7 && parts[5] == "preview" && !doc.previewCreated)
                return plainReply(404, "");
            if (parts.size() == 7 && parts[5] == "preview" && parts[6] == "status" && method == "GET") {
                // Steps like the job script: one state for each request, with the last one kept.
                // Without a script the preview stays Pending.
                if (!doc.previewScript.empty()) {
                    doc.previewState = doc.previewScript.front();
                    if (doc.previewScript.size() > 1)
                        doc.previewScript.pop_front();
                }
                return xmlReply(200, previewStatus(true));
            }
            if (parts.size() == 7 && parts[5] == "preview" && parts[6] == "processingelements" && method == "PUT") {
                auto posted = parsePosted(request.body, "Type", "Type");
                if (!posted || posted->root != "PreviewProcessingElements" || posted->rootPrefix != "ns1")
                    return plainReply(400, "Not preview settings");
                // New settings mean a new preview, so the client has to ask for the status again.
                // The settings themselves are sent back as they came and not stored.
                doc.previewState = "Pending";
                return simulatorReply(200, { { "Content-Type", "application/xml" } }, request.body);
            }
            if (parts.size() == 7 && parts[5] == "preview" && parts[6] == "file" && method == "GET")
                return simulatorReply(200, { { "Content-Type", "application/pdf" } }, smallPDF("Preview of " + doc.name));
            if (parts.size() == 6 && parts[5] == "processingelements" && method == "PUT") {
                if (!typed("PrintJobDocumentProcessingElements"))
                    return plainReply(415, "");
                return simulatorReply(200, { { "Content-Type", "application/xml" } }, request.body);
            }
        }
        // Reached by whatever fits no branch above for a job that exists, so an unknown resource
        // below it answers 405 too, not 404.
        return plainReply(405, "");
    }

    // devices/printers/
    if (parts.size() >= 2 && parts[0] == "devices" && parts[1] == "printers" && method == "GET")
        return printersReply(parts, queryItems(request.query), typed);
    return plainReply(404, "");
}

// ---- Printers

void CloudPrintSimulator::setPrinterConnected(int printer, bool connected)
{
    std::lock_guard lock(m_mutex);
    // Printers are numbered from 1 in the order they were added, as in their links. An unknown
    // number changes nothing.
    if (printer >= 1 && printer <= static_cast<int>(m_printers.size()))
        m_printers[printer - 1].connected = connected;
}

void CloudPrintSimulator::failPrinterResource(int printer, const std::string& component, bool fail)
{
    std::lock_guard lock(m_mutex);
    // Must match the key printersReply() builds: "2/status" is the status of printer 2, and "2/"
    // with an empty component is the printer itself.
    const std::string key = std::to_string(printer) + "/" + component;
    if (fail)
        m_failingPrinterResources.insert(key);
    else
        m_failingPrinterResources.erase(key);
}

std::string CloudPrintSimulator::printerXML(int index) const
{
    // The index counts from 1 and is used unchecked; printersReply() tests the range before it
    // calls this.
    const Printer& printer = m_printers[index - 1];
    const std::string self = "/devices/printers/" + std::to_string(index);
    // Leaves the element out when there is no value. Name, model number, serial number and e-mail
    // address are written even when empty.
    auto optional = [](const char* name, const std::string& value) { return value.empty() ? std::string() : text(name, value); };
    std::string location;
    if (!printer.city.empty())
        location = opening("PrinterLocation", false) + text("City", printer.city) + "</ns1:PrinterLocation>";
    return opening("Printer", true) + link(self) + opening("PrinterEmailAddress", false) + link(self + "/emailaddress/")
        + text("EmailAddress", printer.email) + "</ns1:PrinterEmailAddress>" + location
        + optional("PrinterMakeAndModel", printer.makeAndModel) + text("PrinterName", printer.name)
        + text("PrinterModelNumber", printer.modelNumber) + text("PrinterSerialNumber", printer.serialNumber)
        + optional("PrinterId", printer.printerID) + text("ConnectionState", printer.connected ? "Online" : "Offline")
        + "</ns1:Printer>";
}

std::string CloudPrintSimulator::processingElementsXML(const Printer& printer) const
{
    auto list = [](const char* name, const char* elementName, const std::vector<std::string>& values) {
        if (values.empty())
            return std::string();
        std::string body = opening(name, false, false);
        for (const auto& value : values)
            body += text(elementName, value);
        return body + "</ns1:" + name + ">";
    };
    // A list whose first value is its default.
    auto defaulted = [](const char* name, const char* elementName, const std::vector<std::string>& values) {
        if (values.empty())
            return std::string();
        // Written by hand, as opening() cannot add the Default attribute. With "A4" and "Letter"
        // the attribute says A4 and the list still names both.
        std::string body = "<ns1:" + std::string(name) + " Default=\"" + escaped(values.front()) + "\">";
        for (const auto& value : values)
            body += text(elementName, value);
        return body + "</ns1:" + name + ">";
    };
    std::string bins;
    for (const InputBin& bin : printer.inputBins) {
        bins += opening("InputBin", false, false) + (bin.type.empty() ? "" : text("InputBinType", bin.type))
            + (bin.plex.empty() ? "" : text("Plex", bin.plex)) + (bin.name.empty() ? "" : text("Name", bin.name))
            + defaulted("MediaSizeNamesSupported", "Name", bin.mediaSizes)
            + defaulted("MediaTypesSupported", "Type", bin.mediaTypes) + "</ns1:InputBin>";
    }
    // The wrapper appears only with bins in it; like the empty lists, it is otherwise missing from
    // the answer rather than present and empty.
    if (!bins.empty())
        bins = opening("InputBins", false, false) + bins + "</ns1:InputBins>";
    return opening("PrinterSupportedProcessingElements", true) + bins + list("Margins", "Margin", printer.margins)
        + list("PrintQualities", "PQ", printer.qualities) + list("Colors", "Color", printer.colors)
        + "</ns1:PrinterSupportedProcessingElements>";
}

void CloudPrintSimulator::setWhiteList(std::vector<WhiteListEntry> entries)
{
    std::lock_guard lock(m_mutex);
    // From now on the list without an e-mail filter shows these entries in place of the added
    // printers. An empty vector still counts as set and gives an empty list. Entries need not
    // match any added printer.
    m_whiteList = std::move(entries);
}

void CloudPrintSimulator::failWhiteList(bool fail)
{
    std::lock_guard lock(m_mutex);
    // Affects the unfiltered printer list alone; a search by e-mail address and the single
    // printers still answer.
    m_failWhiteList = fail;
}

std::optional<PrinterSimulator::ScriptedAnswer> CloudPrintSimulator::printersReply(const std::vector<std::string>& parts,
    const std::map<std::string, std::string>& query, const std::function<bool(const std::string&)>& typed) const
{
    if (parts.size() == 2) {
        if (!typed("Printers"))
            return plainReply(415, "");
        // With "emailid" the search runs over the added printers and passes by both the white list
        // and its scripted failure. The address must match exactly, and no match gives an empty
        // list with 200.
        auto email = query.find("emailid");
        std::string references;
        if (email == query.end() && m_failWhiteList)
            return plainReply(500, "");
        if (email == query.end() && m_whiteList) {
            for (const WhiteListEntry& entry : *m_whiteList)
                references += opening("PrinterReference", false) + (entry.link.empty() ? std::string() : link(entry.link))
                    + text("PrinterName", entry.name) + text("PrinterModelNumber", entry.modelNumber)
                    + text("PrinterSerialNumber", entry.serialNumber) + "</ns1:PrinterReference>";
            return xmlReply(200, opening("Printers", true) + references + "</ns1:Printers>");
        }
        for (std::size_t i = 0; i < m_printers.size(); ++i) {
            const Printer& printer = m_printers[i];
            if (email != query.end() && email->second != printer.email)
                continue;
            // The link uses the printer's place among all printers, so a filtered result still
            // leads to the right one: the third printer stays number 3 even as the only hit.
            references += opening("PrinterReference", false) + link("/devices/printers/" + std::to_string(i + 1))
                + text("PrinterName", printer.name) + text("PrinterModelNumber", printer.modelNumber)
                + text("PrinterSerialNumber", printer.serialNumber) + "</ns1:PrinterReference>";
        }
        return xmlReply(200, opening("Printers", true) + references + "</ns1:Printers>");
    }
    const int index = std::atoi(parts[2].c_str());
    if (index < 1 || index > static_cast<int>(m_printers.size()) || parts.size() > 4)
        return plainReply(404, "");
    const std::string component = parts.size() == 4 ? parts[3] : "";
    // Tested ahead of the media type, so a resource scripted to fail answers 500 whatever the
    // request's headers say.
    if (m_failingPrinterResources.count(parts[2] + "/" + component))
        return plainReply(500, "");
    const Printer& printer = m_printers[index - 1];
    if (component.empty()) {
        if (!typed("Printer"))
            return plainReply(415, "");
        return xmlReply(200, printerXML(index));
    }
    if (component == "status") {
        if (!typed("PrinterStatus"))
            return plainReply(415, "");
        // The connection flag drives both the connection state and whether jobs are accepted,
        // while PrinterState is reported as the test set it. An offline printer can thus still
        // carry an idle or other state.
        return xmlReply(200, opening("PrinterStatus", true) + text("PrinterState", printer.state)
                + text("ConnectionState", printer.connected ? "Online" : "Offline")
                + text("PrinterIsAcceptingJobs", printer.connected ? "true" : "false") + "</ns1:PrinterStatus>");
    }
    if (component == "supportedprocessingelements") {
        if (!typed("PrinterSupportedProcessingElements"))
            return plainReply(415, "");
        return xmlReply(200, processingElementsXML(printer));
    }
    if (component == "emailaddress") {
        if (!typed("PrinterEmailAddress"))
            return plainReply(415, "");
        return xmlReply(200, opening("PrinterEmailAddress", true) + link("/devices/printers/" + parts[2] + "/emailaddress/")
                + text("EmailAddress", printer.email) + "</ns1:PrinterEmailAddress>");
    }
    return plainReply(404, "");
}

// ---- Print job flows

std::vector<CloudPrintSimulator::DataUpload> CloudPrintSimulator::dataUploads() const
{
    std::lock_guard lock(m_mutex);
    // A copy, with uploads to print jobs and render jobs in one list in the order they came.
    return m_dataUploads;
}

void CloudPrintSimulator::scriptNewJobStates(std::vector<std::string> states)
{
    std::lock_guard lock(m_mutex);
    // Applies to print jobs posted from now on and stays in force until it is set again. Jobs
    // already there keep their own scripts.
    m_newJobScript = std::move(states);
}

// ---- Render job flows

void CloudPrintSimulator::setRenderOutput(RenderOutput output, int pages)
{
    std::lock_guard lock(m_mutex);
    // A render job copies these values when it is posted, so changing them does not affect jobs
    // already created. The page count matters only for RenderOutput::Pages.
    m_renderOutput = output;
    m_renderPages = pages;
}

void CloudPrintSimulator::setRenderDocumentState(std::string state)
{
    std::lock_guard lock(m_mutex);
    // Also copied when a job is posted; an upload does not change it afterwards.
    m_renderDocumentState = std::move(state);
}

void CloudPrintSimulator::scriptRenderStates(int id, std::vector<std::string> states)
{
    std::lock_guard lock(m_mutex);
    auto found = m_renderJobs.find(id);
    // An unknown id is ignored, so the script can be set only after the client has posted the job.
    if (found != m_renderJobs.end())
        found->second.script.assign(states.begin(), states.end());
}

std::optional<std::string> CloudPrintSimulator::renderJobState(int id) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_renderJobs.find(id);
    return found == m_renderJobs.end() ? std::nullopt : std::optional<std::string>(found->second.state);
}

int CloudPrintSimulator::renderJobCount() const
{
    std::lock_guard lock(m_mutex);
    // Cancelled jobs are included, since cancelling changes the state and keeps the entry.
    return static_cast<int>(m_renderJobs.size());
}

std::string CloudPrintSimulator::renderStatusXML(const RenderJob& job, bool root) const
{
    // The count can be fixed at 1 because handleRenderJobs() turns down a posted job with any
    // other number of documents.
    return opening("RenderJobStatus", root) + link("/jobs/renderjobs/" + std::to_string(job.id) + "/status/")
        + text("DateTimeAtCreation", "2026-12-15T08:00:00Z") + text("NoOfDocuments", "1") + text("JobState", job.state)
        + "</ns1:RenderJobStatus>";
}

std::string CloudPrintSimulator::renderJobXML(const RenderJob& job, bool root) const
{
    const std::string base = "/jobs/renderjobs/" + std::to_string(job.id) + "/";
    const std::string at = base + "documents/1/";
    // Only document 1 exists in a render job, so its links are fixed. They must agree with the
    // segments handleRenderJobs() compares.
    const std::string document = opening("RenderJobDocument", false)
        + opening("RenderJobDocumentProcessingElements", false) + link(at + "processingelements/")
        + "</ns1:RenderJobDocumentProcessingElements>" + opening("RenderJobDocumentStatus", false)
        + text("DocumentState", job.documentState) + "</ns1:RenderJobDocumentStatus>"
        + opening("RenderJobDocumentDescription", false, false) + link(at) + text("Name", job.name)
        + text("DocumentFormat", job.format) + text("DataSinkURI", at + "data") + text("OutputURI", at + "output")
        + "</ns1:RenderJobDocumentDescription></ns1:RenderJobDocument>";
    return opening("RenderJob", root) + link(base) + opening("RenderJobDescription", false, false) + text("Name", job.name)
        + text("JobOriginatingUserName", job.user) + "</ns1:RenderJobDescription>" + opening("RenderJobDocuments", false)
        + document + "</ns1:RenderJobDocuments>" + renderStatusXML(job, false) + text("RenderURI", base + "render")
        + text("CancelURI", base + "cancel") + "</ns1:RenderJob>";
}

PrinterSimulator::ScriptedAnswer CloudPrintSimulator::handleRenderJobs(const PrinterSimulator::Request& request,
    const std::vector<std::string>& parts)
{
    // Runs under handle()'s lock, after its account and header checks, and with the first two
    // segments already matched.
    const std::string& method = request.method;
    if (parts.size() == 2) {
        if (method != "POST")
            return plainReply(405, "");
        if (!typedRequest(request, "RenderJob"))
            return plainReply(415, "");
        auto posted = parsePosted(request.body, "RenderJobDocument", "DocumentFormat");
        if (!posted || posted->root != "RenderJob" || posted->rootPrefix != "ns1" || posted->count != 1)
            return xmlReply(400, opening("Errors", true) + opening("Error", false) + text("Code", "400")
                    + text("Text", "Not a render job") + "</ns1:Error></ns1:Errors>");
        RenderJob job;
        job.id = m_nextRenderJob++;
        // The same body was parsed just above, so this second pass has a document to read. It
        // takes the first non-empty Name, wherever it stands.
        job.name = parsePosted(request.body, "Name", "Name")->firstText;
        job.user = "user@example.com";
        job.format = posted->firstText;
        job.documentState = m_renderDocumentState;
        // Output kind and page count are fixed here, so a test can prepare the next job
        // differently while this one is still being fetched.
        job.output = m_renderOutput;
        job.pages = m_renderPages;
        m_renderJobs[job.id] = job;
        auto reply = xmlReply(201, renderJobXML(job, true));
        reply.headers.emplace_back("Location", rootURL() + "jobs/renderjobs/" + std::to_string(job.id) + "/");
        return reply;
    }
    auto found = m_renderJobs.find(std::atoi(parts[2].c_str()));
    if (found == m_renderJobs.end())
        return plainReply(404, "");
    RenderJob& job = found->second;
    if (parts.size() == 3 && method == "GET")
        return typedRequest(request, "RenderJob") ? xmlReply(200, renderJobXML(job, true)) : plainReply(415, "");
    if (parts.size() == 4 && parts[3] == "status" && method == "GET") {
        if (!typedRequest(request, "RenderJobStatus"))
            return plainReply(415, "");
        // The same stepping as for print jobs: the front state is reported, and dropped only while
        // another follows it.
        if (!job.script.empty()) {
            job.state = job.script.front();
            if (job.script.size() > 1)
                job.script.pop_front();
        }
        return xmlReply(200, renderStatusXML(job, true));
    }
    if (parts.size() == 4 && parts[3] == "cancel" && method == "PUT") {
        job.state = "Cancelled";
        // A script of this one state makes later status requests report Cancelled again instead of
        // going on with the old states. failCancels() has no effect here.
        job.script = { "Cancelled" };
        return plainReply(200, "");
    }
    const bool firstDocument = parts.size() == 6 && parts[3] == "documents" && parts[4] == "1";
    if (firstDocument && parts[5] == "data" && method == "PUT") {
        // As with print jobs, a missing or different length is refused before anything is stored.
        if (requestHeader(request, "content-length") != std::to_string(request.body.size()))
            return plainReply(411, "");
        job.data = request.body;
        m_dataUploads.push_back({ request.path, request.body.size() });
        return plainReply(200, "");
    }
    if (firstDocument && parts[5] == "output" && method == "GET") {
        // Depends on the upload alone and not on the job's state, so waiting for the job to end is
        // up to the client.
        if (!job.data)
            return plainReply(409, "Nothing uploaded");
        // All four kinds answer 200 with a PDF media type, so a client finds out from the body
        // alone that an output is empty, no PDF or without pages.
        switch (job.output) {
        case RenderOutput::Empty:
            return simulatorReply(200, { { "Content-Type", "application/pdf" } }, "");
        case RenderOutput::NotPDF:
            return simulatorReply(200, { { "Content-Type", "application/pdf" } }, "This is not a PDF document.\n");
        case RenderOutput::ZeroPages:
            // A well-formed file whose page tree is empty, in contrast to the two cases above,
            // which no PDF reader can open.
            return simulatorReply(200, { { "Content-Type", "application/pdf" } }, pagesPDF(job.name, 0));
        case RenderOutput::Pages:
            break;
        }
        return simulatorReply(200, { { "Content-Type", "application/pdf" } }, pagesPDF("Rendered " + job.name, job.pages));
    }
    return plainReply(405, "");
}

} // namespace testsupport
