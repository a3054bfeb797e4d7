/*
 * Exercises the archiver and unarchiver together on small codable classes, then feeds the
 * unarchiver damaged and hand-built archives. The round trip checks values, shared objects and
 * class versions; the refusals cover objects that can't be encoded and archives that can't be
 * trusted. Hand-built archives copy the layout the archiver writes, so that each can be wrong in
 * one chosen place. A class that counts its instances shows whether a forbidden class was ever
 * constructed.
 */
#include "platform/foundation/KeyedArchiver.h"

#include <gtest/gtest.h>

#include "platform/foundation/FoundationErrors.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyList.h"

using platform::Data;
using platform::KeyedArchiver;
using platform::KeyedUnarchiver;
using platform::Value;

namespace {

// A small leaf object that can refuse its input. It records the class version seen while decoding,
// so that a test can compare it with the 3 that was archived.
class TestPaper : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(TestPaper, platform::Object)
public:
    std::string name;
    double width { 0 };
    int decodedVersion { -1 };

    void encode(platform::Coder& coder) const override
    {
        coder.encodeString(name, "name");
        coder.encodeDouble(width, "width");
    }
    bool decode(platform::Decoder& decoder) override
    {
        decodedVersion = decoder.classVersion();
        // An absent name and an empty one both end up as the empty string, and so both make the
        // decode fail below.
        name = decoder.decodeString("name").value_or("");
        width = decoder.decodeDouble("width");
        return !name.empty(); // a paper without a name decodes as nothing
    }
    int classVersion() const override { return 3; }
};

// Has a field for each kind of value a coder takes, and holds objects in several ways: through a
// typed pointer, inside an array, inside a dictionary and through an untyped pointer.
class TestPrinter : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(TestPrinter, platform::Object)
public:
    std::string serialNumber;
    std::int64_t copies { 0 };
    bool duplex { false };
    Data token;
    platform::Date added;
    std::shared_ptr<TestPaper> paper;
    Value papers;     // array of TestPaper
    Value savedState; // dictionary with objects inside
    std::shared_ptr<platform::Object> anything;

    void encode(platform::Coder& coder) const override
    {
        coder.encodeString(serialNumber, "serialNumber");
        coder.encodeInt(copies, "copies");
        coder.encodeBool(duplex, "duplex");
        coder.encodeData(token, "token");
        coder.encodeDate(added, "added");
        coder.encodeObject(paper, "paper");
        coder.encodeValue(papers, "papers");
        // The leading '$' is deliberate: the key has to survive the extra '$' added in storage and
        // be found again under its plain name.
        coder.encodeValue(savedState, "$state");
        coder.encodeObject(anything, "anything");
    }
    bool decode(platform::Decoder& decoder) override
    {
        serialNumber = decoder.decodeString("serialNumber").value_or("");
        copies = decoder.decodeInt("copies");
        duplex = decoder.decodeBool("duplex");
        token = decoder.decodeData("token").value_or(Data {});
        added = decoder.decodeDate("added").value_or(platform::Date());
        // A record of another class under this key has to make the whole archive fail, which one
        // of the damaged cases relies on.
        paper = decoder.decodeObjectOfClass<TestPaper>("paper");
        papers = decoder.decodeValue("papers");
        savedState = decoder.decodeValue("$state");
        anything = decoder.decodeObject("anything");
        return true;
    }
};

// Registered as a class, but never declared codable.
class TestSecret : public platform::Object, public platform::Coding {
    PLATFORM_CLASS(TestSecret, platform::Object)
public:
    // Counted in the constructor, so an instance made by any route shows up, even if it is
    // discarded at once.
    static inline int created = 0;
    TestSecret() { ++created; }
    void encode(platform::Coder&) const override { }
    bool decode(platform::Decoder&) override { return true; }
};

PLATFORM_DEFINE_CLASS(TestPaper);
PLATFORM_DEFINE_CODABLE(TestPaper);
PLATFORM_DEFINE_CLASS(TestPrinter);
PLATFORM_DEFINE_CODABLE(TestPrinter);
PLATFORM_DEFINE_CLASS(TestSecret);

std::shared_ptr<TestPaper> paper(std::string name, double width)
{
    auto p = std::make_shared<TestPaper>();
    p->name = std::move(name);
    p->width = width;
    return p;
}

// Builds a graph with the same paper in three places: the paper field, the first item of papers
// and the "last" entry of savedState. The papers array ends in a null, and anything is left null,
// so both ways of storing null are covered.
std::shared_ptr<TestPrinter> samplePrinter()
{
    auto printer = std::make_shared<TestPrinter>();
    printer->serialNumber = "CN12345";
    printer->copies = -2;
    printer->duplex = true;
    printer->token = Data { 1, 2, 3 };
    printer->added = platform::Date(1700000000);
    printer->paper = paper("letter", 8.5);
    printer->papers = Value::array({ Value(printer->paper), Value(paper("a4", 8.27)), Value() });
    printer->savedState = Value::dictionary({ { "isCancelled", true }, { "last", Value(printer->paper) }, { "tags", Value::array({ "x" }) } });
    return printer;
}

// An archive written by hand, for damaged and hostile cases.
Data handMade(Value objects, Value root = Value::dictionary({ { "$ref", 1 } }), Value version = 1,
    Value archiver = KeyedArchiver::kArchiverName)
{
    // Every part is a parameter, so a case can spoil one and leave the others valid. The root
    // refers to index 1 by default, since index 0 stands for null.
    Value archive = Value::dictionary({
        { "$archiver", archiver },
        { "$version", version },
        { "$top", Value::dictionary({ { "root", root } }) },
        { "$objects", objects },
    });
    return *platform::PropertyList::write(archive);
}

Value ref(int index) { return Value::dictionary({ { "$ref", index } }); }

} // namespace

TEST(KeyedArchiver, RoundTripsAnObjectGraph)
{
    auto archived = KeyedArchiver::archivedDataWithRootObject(samplePrinter());
    ASSERT_TRUE(archived) << archived.error();
    auto decoded = KeyedUnarchiver::unarchiveObjectOfClass<TestPrinter>(*archived);
    ASSERT_TRUE(decoded) << decoded.error();
    // The first star opens the result and the second the shared pointer in it.
    const TestPrinter& printer = **decoded;
    EXPECT_EQ(printer.serialNumber, "CN12345");
    EXPECT_EQ(printer.copies, -2);
    EXPECT_TRUE(printer.duplex);
    EXPECT_EQ(printer.token, (Data { 1, 2, 3 }));
    EXPECT_EQ(printer.added, platform::Date(1700000000));
    ASSERT_TRUE(printer.paper);
    EXPECT_EQ(printer.paper->name, "letter");
    // The version comes from the archived record and not from the class, which is what lets a
    // decoder recognise older data.
    EXPECT_EQ(printer.paper->decodedVersion, 3);
    ASSERT_EQ(printer.papers.count(), 3u);
    EXPECT_EQ(printer.papers.at(0).as<TestPaper>(), printer.paper); // one object, reached three times
    EXPECT_EQ(printer.papers.at(1).as<TestPaper>()->name, "a4");
    EXPECT_TRUE(printer.papers.at(2).isNull());
    EXPECT_EQ(printer.savedState["last"].as<TestPaper>(), printer.paper);
    EXPECT_TRUE(printer.savedState["isCancelled"].boolValue());
    EXPECT_EQ(printer.savedState["tags"], Value::array({ "x" }));
    EXPECT_EQ(printer.anything, nullptr);

    // A root that is a dictionary of objects (devices by network name).
    Value byNetwork = Value::dictionary({ { "Home", Value(samplePrinter()) }, { "Office", Value(samplePrinter()) } });
    // Each call to samplePrinter makes a new printer, so the two entries are separate objects with
    // papers of their own.
    auto dictionary = KeyedUnarchiver::unarchiveValueWithData(*KeyedArchiver::archivedDataWithRootValue(byNetwork));
    ASSERT_TRUE(dictionary) << dictionary.error();
    EXPECT_EQ(dictionary->count(), 2u);
    EXPECT_EQ((*dictionary)["Office"].as<TestPrinter>()->serialNumber, "CN12345");
}

TEST(KeyedArchiver, ObjectsThatCannotBeArchived)
{
    auto printer = samplePrinter();
    // The offending object is one field deep in an otherwise valid printer, so this also shows
    // that a failure inside the graph fails the whole archive.
    printer->anything = std::make_shared<TestSecret>(); // not declared codable
    auto refused = KeyedArchiver::archivedDataWithRootObject(printer);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().code(), platform::kCoderInvalidValueError);

    printer->anything = printer; // a cycle
    auto cycle = KeyedArchiver::archivedDataWithRootObject(printer);
    // The printer owns itself through this pointer. Unless the link is cut, its reference count
    // never reaches zero and it leaks.
    printer->anything.reset();
    ASSERT_FALSE(cycle);
    EXPECT_EQ(cycle.error().code(), platform::kCoderInvalidValueError);

    // A class that refuses its input decodes as null, not as a half-made object.
    auto unnamed = KeyedUnarchiver::unarchiveObjectWithData(*KeyedArchiver::archivedDataWithRootObject(paper("", 1)));
    // The refusal is no error: the result succeeds and holds a null pointer, so callers must check
    // both.
    ASSERT_TRUE(unnamed) << unnamed.error();
    EXPECT_EQ(*unnamed, nullptr);
}

TEST(KeyedArchiver, DamagedAndHostileArchivesGiveErrors)
{
    Data good = *KeyedArchiver::archivedDataWithRootObject(samplePrinter());
    // Tries each shorter prefix, from no bytes at all to one byte short of the whole.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(KeyedUnarchiver::unarchiveValueWithData(Data(good.begin(), good.begin() + n)));
    // Changes one byte at a time, flipping four of its bits. The outcome isn't checked, because a
    // changed byte inside a string or a number can still leave a readable archive.
    for (std::size_t i = 0; i < good.size(); ++i) {
        Data bad = good;
        bad[i] ^= 0x5A;
        (void)KeyedUnarchiver::unarchiveValueWithData(bad); // reads or fails, never crashes
    }

    // A valid record although it has no width or class version, so cases built on it fail only for
    // what they change around it.
    Value paperRecord = Value::dictionary({ { "$class", "TestPaper" }, { "name", "a4" } });
    Value deep = Value::array({ "$null" });
    // Records 1 to 199 are arrays that each hold a reference to the next, and record 200 is an
    // empty array. All references are in range and none forms a cycle, so only the depth limit can
    // refuse this chain.
    for (int i = 1; i < 200; ++i)
        deep.append(Value::dictionary({ { "$class", "$array" }, { "$items", Value::array({ ref(i + 1) }) } }));
    deep.append(Value::dictionary({ { "$class", "$array" }, { "$items", Value::array() } }));
    struct Case {
        const char* name;
        Data data;
    };
    // Each case is aimed at one check. With "no objects" the table is empty. For "wrong class for
    // a key", record 2 is decodable in itself but is a printer where a paper is expected. For "raw
    // array entry", an array stands directly in a field, where only a reference to an array record
    // is allowed.
    const Case cases[] = {
        { "not a property list", platform::dataFromString("hello") },
        { "another archiver", handMade(Value::array({ "$null", paperRecord }), ref(1), 1, "NSKeyedArchiver") },
        { "newer format", handMade(Value::array({ "$null", paperRecord }), ref(1), 2) },
        { "no objects", handMade(Value::array()) },
        { "reference out of range", handMade(Value::array({ "$null", paperRecord }), ref(7)) },
        { "negative reference", handMade(Value::array({ "$null", paperRecord }), ref(-1)) },
        { "unknown class", handMade(Value::array({ "$null", Value::dictionary({ { "$class", "NoSuchClass" } }) })) },
        { "class not declared codable", handMade(Value::array({ "$null", Value::dictionary({ { "$class", "TestSecret" } }) })) },
        { "record without class", handMade(Value::array({ "$null", Value::dictionary({ { "name", "x" } }) })) },
        { "wrong kind of value",
            handMade(Value::array({ "$null", Value::dictionary({ { "$class", "TestPaper" }, { "name", 5 } }) })) },
        { "wrong class for a key",
            handMade(Value::array({ "$null", Value::dictionary({ { "$class", "TestPrinter" }, { "paper", ref(2) } }),
                Value::dictionary({ { "$class", "TestPrinter" } }) })) },
        { "cycle", handMade(Value::array({ "$null", Value::dictionary({ { "$class", "TestPrinter" }, { "anything", ref(1) } }) })) },
        { "array cycle", handMade(Value::array({ "$null", Value::dictionary({ { "$class", "$array" }, { "$items", Value::array({ ref(1) }) } }) })) },
        { "deep nesting", handMade(deep) },
        { "raw array entry",
            handMade(Value::array({ "$null", Value::dictionary({ { "$class", "TestPaper" }, { "name", Value::array({ "a" }) } }) })) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Read afresh for each case, since the constructor count also includes the instance made
        // by the earlier test.
        int before = TestSecret::created;
        auto result = KeyedUnarchiver::unarchiveValueWithData(c.data);
        ASSERT_FALSE(result);
        // Callers see one code for all kinds of damage, whether the property list layer or the
        // record decoding found it.
        EXPECT_EQ(result.error().code(), platform::kCoderReadCorruptError);
        EXPECT_FALSE(result.error().localizedDescription().empty());
        EXPECT_EQ(TestSecret::created, before); // never instantiated
    }

    // The root of the wrong class.
    auto wrongRoot = KeyedUnarchiver::unarchiveObjectOfClass<TestPrinter>(*KeyedArchiver::archivedDataWithRootObject(paper("a4", 1)));
    // The archive is valid in itself; only the class asked for makes this fail.
    EXPECT_FALSE(wrongRoot);
}
