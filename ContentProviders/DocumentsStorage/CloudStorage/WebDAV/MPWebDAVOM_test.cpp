// The WebDAV XML object model: decoding multistatus answers (whatever the
// prefix of "DAV:"), the typed property values, lock information, and the
// propfind body as xmllint reads it.

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMLock.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMMultistatus.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMProperty.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMPropfind.h"
#include "ContentProviders/DocumentsStorage/CloudStorage/WebDAV/MPWebDAVOMResourceType.h"
#include "core/testing/ScopedEnvironment.h"
#include "core/xml/GBXMLNodeElement.h"
#include "platform/foundation/testing/XPath.h"

namespace webdav_om_test {

// 2026-12-16 09:30:00 UTC and 2001-02-03 04:05:06 UTC.
constexpr double kDecember16 = 1797413400;
constexpr double kFebruary3 = 981173106;

std::shared_ptr<MPWebDAVOMMultistatus> decode(const std::string& text)
{
    return MPWebDAVOMMultistatus::multistatusWithXMLData(platform::dataFromString(text));
}

// A listing of a folder with one file, "DAV:" bound to `prefix` ("" for the
// default namespace), as Apache writes it (creation date with a zone).
std::string listing(const std::string& prefix)
{
    // With the prefix "lp1" the tags read "lp1:response" and the declaration xmlns:lp1="DAV:";
    // with an empty one the colon goes too, giving "response" and xmlns="DAV:".
    const std::string p = prefix.empty() ? "" : prefix + ":";
    const std::string declaration = prefix.empty() ? "xmlns=\"DAV:\"" : "xmlns:" + prefix + "=\"DAV:\"";
    // The folder answers in two groups, its values under 200 and an empty getcontentlength under
    // 404, so a reader that ignored the status would give the folder a length. The file has a
    // length of 0, which has to stay apart from no length, and an empty resourcetype, which makes
    // it no collection.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<" + p + "multistatus " + declaration + ">\n"
        "<" + p + "response><" + p + "href>/dav/docs/</" + p + "href>\n"
        "<" + p + "propstat><" + p + "prop>\n"
        "<" + p + "creationdate>2026-12-16T09:30:00Z</" + p + "creationdate>\n"
        "<" + p + "displayname>docs</" + p + "displayname>\n"
        "<" + p + "getlastmodified>Wed, 16 Dec 2026 09:30:00 GMT</" + p + "getlastmodified>\n"
        "<" + p + "resourcetype><" + p + "collection/></" + p + "resourcetype>\n"
        "</" + p + "prop><" + p + "status>HTTP/1.1 200 OK</" + p + "status></" + p + "propstat>\n"
        "<" + p + "propstat><" + p + "prop><" + p + "getcontentlength/></" + p + "prop>"
        "<" + p + "status>HTTP/1.1 404 Not Found</" + p + "status></" + p + "propstat>\n"
        "</" + p + "response>\n"
        "<" + p + "response><" + p + "href>/dav/docs/report%20one.pdf</" + p + "href>\n"
        "<" + p + "propstat><" + p + "prop>\n"
        "<" + p + "creationdate>2001-02-03T05:05:06+01:00</" + p + "creationdate>\n"
        "<" + p + "displayname>report one.pdf</" + p + "displayname>\n"
        "<" + p + "getlastmodified>Sat, 03 Feb 2001 04:05:06 GMT</" + p + "getlastmodified>\n"
        "<" + p + "getcontentlength>0</" + p + "getcontentlength>\n"
        "<" + p + "resourcetype/>\n"
        "</" + p + "prop><" + p + "status>HTTP/1.1 200 OK</" + p + "status></" + p + "propstat>\n"
        "</" + p + "response></" + p + "multistatus>\n";
}

// A response flattened to plain values, so that a whole listing is compared with one equality. The
// optionals keep a missing value apart from a zero or an empty text.
struct Seen {
    std::string href;
    std::vector<unsigned> statuses;
    bool collection { false };
    std::optional<std::uint64_t> length;
    std::optional<std::string> name;
    std::optional<double> modified;
    std::optional<double> created;
    bool operator==(const Seen&) const = default;
};

// Lets a failed comparison print the values instead of raw bytes; googletest finds it because it
// stands in the namespace of Seen. A missing length or name prints as "-", a missing date as -1.
std::ostream& operator<<(std::ostream& out, const Seen& seen)
{
    out << seen.href << " statuses";
    for (unsigned status : seen.statuses)
        out << " " << status;
    return out << " collection " << seen.collection << " length " << (seen.length ? std::to_string(*seen.length) : "-")
               << " name " << seen.name.value_or("-") << " modified " << seen.modified.value_or(-1) << " created "
               << seen.created.value_or(-1);
}

// What a client reads of each response: the statuses, and the values of
// the first propstat of status 200.
std::vector<Seen> seen(const MPWebDAVOMMultistatus& multistatus)
{
    std::vector<Seen> all;
    // value_or returns a vector of its own, which the loop keeps alive to its end; a missing list
    // of responses simply gives no turns.
    for (const auto& response : multistatus.responses().value_or(std::vector<std::shared_ptr<MPWebDAVOMResponse>>())) {
        Seen entry;
        entry.href = response->href().value_or("<none>");
        for (const auto& propstat : response->propstat().value_or(std::vector<std::shared_ptr<MPWebDAVOMPropertyStat>>())) {
            // The status is noted before the filter, so a 404 group shows up in the list of
            // statuses although its values are skipped.
            entry.statuses.push_back(propstat->status());
            const auto& property = propstat->property();
            if (propstat->status() != 200 || !property)
                continue;
            entry.collection = property->resourceType() && property->resourceType()->isCollection();
            entry.length = property->contentLength();
            entry.name = property->displayName();
            if (auto date = property->lastModifiedDate())
                entry.modified = date->timeIntervalSince1970();
            if (auto date = property->creationDate())
                entry.created = date->timeIntervalSince1970();
        }
        all.push_back(std::move(entry));
    }
    return all;
}

TEST(MPWebDAVOMMultistatus, DecodesTheSameWhateverPrefixBindsDAV)
{
    // The folder shows both statuses and no length, since its getcontentlength stands only in the
    // 404 group. The file's length is 0, not missing, and its href keeps the %20 as sent.
    const std::vector<Seen> expected {
        { "/dav/docs/", { 200, 404 }, true, std::nullopt, "docs", kDecember16, kDecember16 },
        { "/dav/docs/report%20one.pdf", { 200 }, false, 0, "report one.pdf", kFebruary3, kFebruary3 },
    };
    for (const std::string prefix : { "D", "d", "", "lp1" }) {
        auto multistatus = decode(listing(prefix));
        ASSERT_TRUE(multistatus) << prefix;
        EXPECT_EQ(seen(*multistatus), expected) << "prefix \"" << prefix << "\"";
        // Values live under the prefix as the document spells it.
        const auto& file = (*multistatus->responses())[1]->propstat()->front()->property();
        // With the default namespace the prefix is empty but the colon stays, so the key looked
        // for is ":displayname".
        EXPECT_EQ(file->propertyValue().count(prefix + ":displayname"), 1u) << prefix;
        EXPECT_EQ(file->XMLNamespaces().at(prefix), "DAV:");
        EXPECT_EQ(file->propertiesByXMLNamespacePrefix().at(prefix),
            (std::vector<std::string> { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" }));
    }
}

TEST(MPWebDAVOMMultistatus, StatusIsTheSecondWordOfTheStatusLine)
{
    // A status is expected from a second word of three digits; the reason phrase may be missing,
    // and tabs, line ends or several spaces may part the words. The other cases give 0: -200 has a
    // sign, 2000 a digit too many, the long row of nines overflows an unsigned, and 20x ends in a
    // letter.
    const std::vector<std::pair<std::string, unsigned>> cases {
        { "HTTP/1.1 200 OK", 200 },
        { "HTTP/1.1 404 Not Found", 404 },
        { "HTTP/1.1 207", 207 },
        { "\n    HTTP/1.1\t403   Forbidden\n  ", 403 }, // pretty-printed
        { "HTTP/1.1", 0 },           // one word
        { "OK", 0 },
        { "", 0 },
        { "HTTP/1.1 OK fine", 0 },   // text
        { "HTTP/1.1 -200 OK", 0 },   // no status
        { "HTTP/1.1 2000 OK", 0 },
        { "HTTP/1.1 99999999999999999999 OK", 0 },
        { "HTTP/1.1 20x OK", 0 },
    };
    for (const auto& [line, status] : cases) {
        auto multistatus = decode("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:href>/a</D:href><D:propstat>"
                                  "<D:prop/><D:status>" + line + "</D:status></D:propstat></D:response></D:multistatus>");
        ASSERT_TRUE(multistatus) << line;
        EXPECT_EQ((*multistatus->responses())[0]->propstat()->front()->status(), status) << "\"" << line << "\"";
    }
    // Without a status element.
    auto bare = decode("<D:multistatus xmlns:D=\"DAV:\"><D:response><D:propstat><D:prop/></D:propstat></D:response></D:multistatus>");
    // A missing status reads as 0 like an unreadable one, while a missing href gives no value at
    // all instead of an empty text.
    ASSERT_TRUE(bare);
    EXPECT_EQ((*bare->responses())[0]->propstat()->front()->status(), 0u);
    EXPECT_FALSE((*bare->responses())[0]->href());
}

// One property element inside a propstat of status 200.
std::shared_ptr<MPWebDAVOMProperty> property(const std::string& inside, const std::string& declarations = "xmlns:D=\"DAV:\"")
{
    // The wrapper has one response with one propstat, so taking the first of each below is enough.
    // A test that passes its own declarations must still declare "D", since the wrapper's tags use
    // it.
    auto multistatus = decode("<D:multistatus " + declarations + "><D:response><D:href>/a</D:href><D:propstat><D:prop>"
        + inside + "</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response></D:multistatus>");
    if (!multistatus || !multistatus->responses())
        return nullptr;
    return (*multistatus->responses())[0]->propstat()->front()->property();
}

TEST(MPWebDAVOMProperty, ContentLengthIsANumberWheneverTheElementIsThere)
{
    // The largest length taken is 9223372036854775807, the maximum of a signed 64-bit number,
    // although the result type is unsigned; one more already reads as 0. Blanks around the digits
    // are allowed, but a sign, a unit or a hexadecimal form makes the text no length.
    const std::vector<std::pair<std::string, std::optional<std::uint64_t>>> cases {
        { "<D:getcontentlength>0</D:getcontentlength>", 0 },
        { "<D:getcontentlength>5</D:getcontentlength>", 5 },
        { "<D:getcontentlength> 1048576\n</D:getcontentlength>", 1048576 },
        { "<D:getcontentlength>9223372036854775807</D:getcontentlength>", 9223372036854775807ull },
        // A length that is no length: present (a file stays a file), 0.
        { "<D:getcontentlength>-1</D:getcontentlength>", 0 },
        { "<D:getcontentlength>9223372036854775808</D:getcontentlength>", 0 },
        { "<D:getcontentlength>99999999999999999999999</D:getcontentlength>", 0 },
        { "<D:getcontentlength>12 bytes</D:getcontentlength>", 0 },
        { "<D:getcontentlength>0x10</D:getcontentlength>", 0 },
        { "<D:getcontentlength/>", 0 },
        // No element, no length.
        { "<D:displayname>a</D:displayname>", std::nullopt },
        // In another namespace: not the DAV length.
        { "<x:getcontentlength xmlns:x=\"urn:x\">7</x:getcontentlength>", std::nullopt },
    };
    for (const auto& [inside, length] : cases) {
        auto prop = property(inside);
        ASSERT_TRUE(prop) << inside;
        EXPECT_EQ(prop->contentLength(), length) << inside;
    }
}

TEST(MPWebDAVOMProperty, DatesReadTheirFormsInEveryLanguageAndZone)
{
    // The device's language and zone are not those of the server.
    struct ZoneReload {
        // Locals are destroyed in reverse order, so standing before the two environment guards
        // makes this destructor run last. Declared after them, it would read the zone while TZ is
        // still Tokyo and leave that to the tests that follow.
        ~ZoneReload() { ::tzset(); } // after TZ is put back
    } reload;
    // A German locale is the hard case for day and month names: "Wed, 16 Dec" has to be read and
    // "Mi, 16 Dez" refused, whatever the device speaks.
    ScopedEnvironment language("LANG", "de_DE.UTF-8");
    // The zone has to differ from UTC, or a time wrongly read as local would still come out right.
    // The C library takes up the new TZ through tzset.
    ScopedEnvironment zone("TZ", "Asia/Tokyo");
    ::tzset();
    struct Case {
        std::string inside;
        std::optional<double> created;
        std::optional<double> modified;
    };
    // 10:30:00.250 at +01:00 is 09:30:00.250 UTC, expected as kDecember16 + 0.25; a quarter is
    // exact in binary, so plain equality works on the doubles. 18:30 without a zone is Tokyo time,
    // and 18:30 less 9 hours is 09:30 UTC. The refused ones include month 13, a blank in place of
    // the T, 31 February, German names, the form of the other property and a year of eight digits.
    const std::vector<Case> cases {
        { "<D:creationdate>2026-12-16T09:30:00Z</D:creationdate>", kDecember16, std::nullopt },
        { "<D:creationdate>2026-12-16T10:30:00.250+01:00</D:creationdate>", kDecember16 + 0.25, std::nullopt },
        // Without a zone, the device's (Tokyo, 9 hours ahead).
        { "<D:creationdate>2026-12-16T18:30:00</D:creationdate>", kDecember16, std::nullopt },
        { "<D:getlastmodified>Wed, 16 Dec 2026 09:30:00 GMT</D:getlastmodified>", std::nullopt, kDecember16 },
        { "<D:getlastmodified>\n Sat, 03 Feb 2001 04:05:06 GMT\n</D:getlastmodified>", std::nullopt, kFebruary3 },
        // Dates that are no dates give none.
        { "<D:creationdate>yesterday</D:creationdate>", std::nullopt, std::nullopt },
        { "<D:creationdate>2026-13-40T09:30:00Z</D:creationdate>", std::nullopt, std::nullopt },
        { "<D:creationdate>2026-12-16 09:30:00</D:creationdate>", std::nullopt, std::nullopt },
        { "<D:creationdate></D:creationdate>", std::nullopt, std::nullopt },
        { "<D:getlastmodified>Sat, 31 Feb 2001 04:05:06 GMT</D:getlastmodified>", std::nullopt, std::nullopt },
        { "<D:getlastmodified>Mi, 16 Dez 2026 09:30:00 GMT</D:getlastmodified>", std::nullopt, std::nullopt },
        { "<D:getlastmodified>2026-12-16T09:30:00Z</D:getlastmodified>", std::nullopt, std::nullopt },
        { "<D:getlastmodified>Wed, 16 Dec 99999999 09:30:00 GMT</D:getlastmodified>", std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        auto prop = property(c.inside);
        ASSERT_TRUE(prop) << c.inside;
        auto created = prop->creationDate();
        auto modified = prop->lastModifiedDate();
        EXPECT_EQ(created ? std::optional<double>(created->timeIntervalSince1970()) : std::nullopt, c.created) << c.inside;
        EXPECT_EQ(modified ? std::optional<double>(modified->timeIntervalSince1970()) : std::nullopt, c.modified) << c.inside;
    }
}

TEST(MPWebDAVOMProperty, ResourceTypeAndOtherPropertiesOfDAV)
{
    auto folder = property("<D:resourcetype>\n  <D:collection/>\n</D:resourcetype>");
    ASSERT_TRUE(folder && folder->resourceType());
    EXPECT_TRUE(folder->resourceType()->isCollection());
    // An empty resourcetype still yields an object, one that is no collection; the last check of
    // this group shows that a missing element yields none.
    auto file = property("<D:resourcetype/>");
    ASSERT_TRUE(file && file->resourceType());
    EXPECT_FALSE(file->resourceType()->isCollection());
    auto other = property("<D:resourcetype><x:calendar xmlns:x=\"urn:x\"/></D:resourcetype>");
    ASSERT_TRUE(other && other->resourceType());
    EXPECT_FALSE(other->resourceType()->isCollection());
    EXPECT_FALSE(property("<D:displayname>a</D:displayname>")->resourceType());

    // An unknown DAV property holding text keeps the text; one holding
    // elements keeps the element; one of another namespace keeps its name.
    auto mixed = property("<D:getetag>\"abc\"</D:getetag><D:getcontenttype>application/pdf</D:getcontenttype>"
                          "<D:quota><D:used>3</D:used></D:quota><x:color>red</x:color>",
        "xmlns:D=\"DAV:\" xmlns:x=\"urn:x\"");
    ASSERT_TRUE(mixed);
    EXPECT_EQ(mixed->valueForPropertyWithName("getetag", "DAV:"), platform::Value("\"abc\""));
    EXPECT_EQ(mixed->valueForPropertyWithName("getcontenttype", "DAV:"), platform::Value("application/pdf"));
    // The value is asked for as an element: quota holds a child instead of text, so it is kept as
    // a node and can be searched by path.
    auto quota = mixed->valueForPropertyWithName("quota", "DAV:").as<GBXMLNodeElement>();
    ASSERT_TRUE(quota);
    EXPECT_EQ(quota->localName(), "quota");
    EXPECT_EQ(quota->lastNodeWithPath("used")->text(), "3");
    // The value is null although the name is known: the two checks below find "color" under "x",
    // once by prefix and once by namespace.
    EXPECT_TRUE(mixed->valueForPropertyWithName("color", "urn:x").isNull());
    EXPECT_EQ(mixed->propertiesByXMLNamespacePrefix().at("x"), std::vector<std::string> { "color" });
    EXPECT_EQ(mixed->propertiesByPrefixInXMLNamespace("urn:x"),
        (MPWebDAVOMProperty::NamesByPrefix { { "x", { "color" } } }));
    EXPECT_FALSE(mixed->propertiesByPrefixInXMLNamespace("urn:none"));

    // "D" bound to another namespace is not "DAV:".
    auto rebound = property("<D:getcontentlength>5</D:getcontentlength><d:displayname>n</d:displayname>",
        "xmlns:D=\"urn:not-dav\" xmlns:d=\"DAV:\"");
    // The wrapper's tags use "D" too and so lie in urn:not-dav, yet the answer still decodes; for
    // the properties the namespace decides. The length under "D" is therefore no DAV length, while
    // the name under "d" is found.
    ASSERT_TRUE(rebound);
    EXPECT_FALSE(rebound->contentLength());
    EXPECT_EQ(rebound->displayName(), "n");
    EXPECT_EQ(rebound->propertiesByPrefixInXMLNamespace("DAV:"), (MPWebDAVOMProperty::NamesByPrefix { { "d", { "displayname" } } }));
}

TEST(MPWebDAVOMProperty, LockInformation)
{
    auto prop = property(
        "<D:lockdiscovery><D:activelock><D:locktype><D:write/></D:locktype><D:lockscope><D:exclusive/></D:lockscope>"
        "<D:depth>0</D:depth><D:owner><D:href>mailto:owner@example.com</D:href></D:owner>"
        "<D:locktoken><D:href>opaquelocktoken:e71d4fae-5dec-22d6-fea5-00a0c91e6be4</D:href></D:locktoken>"
        "</D:activelock></D:lockdiscovery>"
        "<D:supportedlock><D:lockentry><D:lockscope><D:exclusive/></D:lockscope><D:locktype><D:write/></D:locktype>"
        "</D:lockentry><D:lockentry><D:lockscope><D:shared/></D:lockscope><D:locktype><D:write/></D:locktype>"
        "</D:lockentry></D:supportedlock>");
    ASSERT_TRUE(prop && prop->lockDiscovery());
    auto lock = prop->lockDiscovery()->activeLock();
    ASSERT_TRUE(lock);
    EXPECT_TRUE(lock->type()->write());
    EXPECT_TRUE(lock->scope()->exclusive());
    EXPECT_EQ(lock->owner()->href(), "mailto:owner@example.com");
    EXPECT_EQ(lock->token()->href(), "opaquelocktoken:e71d4fae-5dec-22d6-fea5-00a0c91e6be4");
    // supportedlock is read through the general lookup by name and namespace, and the cast shows
    // that the decoder made a typed object for it and not a plain element.
    auto supported = prop->valueForPropertyWithName("supportedlock", "DAV:").as<MPWebDAVOMSupportedLock>();
    ASSERT_TRUE(supported && supported->lockEntries());
    ASSERT_EQ(supported->lockEntries()->size(), 2u);
    EXPECT_TRUE((*supported->lockEntries())[0]->scope()->exclusive());
    EXPECT_FALSE((*supported->lockEntries())[1]->scope()->exclusive());

    // A lock without parts makes them, empty, when they are read.
    auto empty = property("<D:lockdiscovery><D:activelock/></D:lockdiscovery>");
    ASSERT_TRUE(empty && empty->lockDiscovery() && empty->lockDiscovery()->activeLock());
    auto bare = empty->lockDiscovery()->activeLock();
    // The accessors return objects for the missing parts, so they can be followed without a null
    // check. The objects claim nothing: no exclusive scope, no write type and no owner href.
    EXPECT_FALSE(bare->scope()->exclusive());
    EXPECT_FALSE(bare->type()->write());
    EXPECT_FALSE(bare->owner()->href());
}

// What xmllint reads of a written document.
std::string lint(const platform::Data& data, const std::string& expression)
{
    return platform::testing::xpath(platform::stringFromData(data), expression);
}

TEST(MPWebDAVOMPropfind, WritesPropInDAVOrAnEmptyPropname)
{
    MPWebDAVOMPropfind propfind;
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        propfind.property()->addPropertyWithNameInDAVXMLNamespace(name);
    // Six additions with one repeat have to leave five elements, which the count below confirms.
    propfind.property()->addPropertyWithNameInDAVXMLNamespace("displayname"); // once only
    auto body = propfind.XMLData();
    ASSERT_TRUE(body);
    const std::string text = platform::stringFromData(*body);
    // rfind with position 0 can match at the start alone, so a result of 0 means that the text
    // begins with the declaration.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ(lint(*body, "name(/*)"), "D:propfind");
    EXPECT_EQ(lint(*body, "namespace-uri(/*)"), "DAV:");
    EXPECT_EQ(lint(*body, "count(/*/*)"), "1");
    EXPECT_EQ(lint(*body, "name(/*/*)"), "D:prop");
    // Counts the grandchildren that are in "DAV:", carry the prefix "D" and are empty. A name
    // written under another prefix, or with text inside, would bring the number below 5.
    EXPECT_EQ(lint(*body, "count(/*/*[namespace-uri()='DAV:']/*[namespace-uri()='DAV:' and starts-with(name(), 'D:') "
                          "and not(node())])"),
        "5");
    // The total of five could hide a name written twice and another left out, so each is counted
    // by itself.
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        EXPECT_EQ(lint(*body, std::string("count(/*/*/*[local-name()='") + name + "'])"), "1") << name;

    // Removing the names leaves the property object in place but empty, the second way to reach
    // "propname".
    for (const char* name : { "creationdate", "displayname", "getlastmodified", "getcontentlength", "resourcetype" })
        propfind.property()->removePropertyWithNameInDAVXMlNamespace(name);
    // This one never had a property object, whereas the other has one without names; both have to
    // write the same body.
    auto names = MPWebDAVOMPropfind().XMLData();
    auto emptied = propfind.XMLData();
    ASSERT_TRUE(names && emptied);
    for (const auto& data : { *names, *emptied }) {
        EXPECT_EQ(lint(data, "name(/*)"), "D:propfind");
        EXPECT_EQ(lint(data, "count(/*/*)"), "1");
        EXPECT_EQ(lint(data, "name(/*/*)"), "D:propname");
        EXPECT_EQ(lint(data, "namespace-uri(/*/*)"), "DAV:");
        EXPECT_EQ(lint(data, "count(/*/*/node())"), "0");
    }
}

} // namespace webdav_om_test
