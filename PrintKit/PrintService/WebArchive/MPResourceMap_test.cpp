// The resource map's XML, read back with xmllint (libxml2's command-line
// tool), not with our own coder.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PrintKit/PrintService/WebArchive/MPResourceMap.h"
#include "platform/foundation/FileManager.h"
#include "platform/foundation/testing/CommandOutput.h"
#include "platform/foundation/testing/TemporaryFolder.h"

namespace resource_map_test {

// Evaluates an XPath expression over the map's XML with xmllint.
std::string xpath(const platform::Data& xml, const std::string& expression)
{
    platform::testing::TemporaryFolder folder;
    const std::string path = platform::FileManager::appendingPathComponent(folder.path(), "map.xml");
    EXPECT_FALSE(platform::FileManager::writeAtomically(path, xml));
    // The expression stands in single quotes for the shell, so it must not contain any itself.
    // Error output is merged into the result, so XML that xmllint rejects shows up as a failed
    // comparison with the parser's message in it.
    std::string out = platform::testing::commandOutput("xmllint --xpath '" + expression + "' '" + path + "' 2>&1");
    // Trailing newlines go so that tests can compare with the exact value.
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

std::shared_ptr<MPResourceInfo> record(const std::string& url, const std::string& local, const std::string& type)
{
    // The address must parse, since the result is dereferenced unchecked. The record may be null,
    // which is what RecordsNeedURLPathAndType looks for.
    return MPResourceInfo::initWithURL(*platform::URL::parse(url), local, type);
}

TEST(MPResourceMap, EmptyMapIsDeclarationAndEmptyRoot)
{
    MPResourceMap map;
    const std::string text = platform::stringFromData(map.XMLRepresentation());
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    // node() counts text as well as elements, so even whitespace inside the root would fail this.
    EXPECT_EQ(xpath(map.XMLRepresentation(), "count(/resourcemap/node())"), "0") << text;
}

TEST(MPResourceMap, RecordsNeedURLPathAndType)
{
    EXPECT_FALSE(record("http://example.com/a.png", "", "image/png"));
    EXPECT_FALSE(record("http://example.com/a.png", "resources/a.png", ""));
    EXPECT_TRUE(record("http://example.com/a.png", "resources/a.png", "image/png"));
}

// Five additions leave three records: the fourth repeats the first one's address and the fifth is
// null.
TEST(MPResourceMap, ThreeRecordsInOrderWithCharsetOnlyWhenKnown)
{
    MPResourceMap map;
    map.addResourceInfo(record("http://example.com/a.png", "resources/index_resource_0.png", "image/png"));
    auto sheet = record("http://example.com/s.css", "resources/index_resource_1.css", "text/css");
    sheet->setCharset("utf-8");
    map.addResourceInfo(sheet);
    map.addResourceInfo(record("http://example.com/b.gif", "resources/index_resource_2.gif", "image/gif"));
    map.addResourceInfo(record("http://example.com/a.png", "resources/other.png", "image/png")); // same URL
    map.addResourceInfo(nullptr);
    const auto xml = map.XMLRepresentation();
    EXPECT_EQ(xpath(xml, "count(/resourcemap/resource)"), "3");
    EXPECT_EQ(xpath(xml, "string(/resourcemap/resource[2]/@charset)"), "utf-8");
    // Counts the attribute instead of reading it, because string() gives an empty text both for a
    // missing attribute and for an empty one.
    EXPECT_EQ(xpath(xml, "count(/resourcemap/resource[1]/@charset)"), "0");
    EXPECT_EQ(xpath(xml, "string(/resourcemap/resource[3]/@type)"), "image/gif");
    EXPECT_EQ(xpath(xml, "name(/resourcemap/resource[1]/*[1])"), "sourceuri");
    EXPECT_EQ(xpath(xml, "name(/resourcemap/resource[1]/*[2])"), "localuri");
    // Still the first record's path, not "resources/other.png", so the repeated address replaced
    // nothing.
    EXPECT_EQ(xpath(xml, "string(/resourcemap/resource[1]/localuri)"), "resources/index_resource_0.png");
    const std::string text = platform::stringFromData(xml);
    // Attribute order is invisible to XPath, so it is checked in the raw text.
    EXPECT_LT(text.find("type=\"text/css\""), text.find("charset=\"utf-8\""));
}

// An ampersand in an address reaches a reader of the file as one ampersand,
// not as "&amp;" (it used to be escaped by the record and again by the coder).
TEST(MPResourceMap, AddressesAreEscapedOnce)
{
    MPResourceMap map;
    map.addResourceInfo(record("http://example.com/img?a=1&b=2", "resources/x&y.png", "image/png"));
    const auto xml = map.XMLRepresentation();
    const std::string source = xpath(xml, "string(/resourcemap/resource/sourceuri)");
    // xmllint undoes one level of escaping. An ampersand escaped once reads back as "&", while one
    // escaped twice would read back as "&amp;" and be found here.
    EXPECT_EQ(source.find("amp;"), std::string::npos) << source;
    EXPECT_NE(source.find("a=1&b="), std::string::npos) << source;
    EXPECT_EQ(xpath(xml, "string(/resourcemap/resource/localuri)"), "resources/x&y.png");
}

} // namespace resource_map_test
