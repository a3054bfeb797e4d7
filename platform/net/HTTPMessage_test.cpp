// Requests read as a server reads them, whole and split at every byte, and
// response heads as they are written.

#include "platform/net/HTTPMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace http_message_test {

using platform::HTTPRequestParser;

// Feeds the pieces as reads would deliver them; at the head's end the rest
// of the same read goes on as the body, as a session does.
struct Reading {
    explicit Reading(HTTPRequestParser::Limits limits = {})
        : parser(limits)
    {
        // The sink captures this, so a Reading has to stay where it was built; each test makes its
        // own as a local.
        parser.setBodySink([this](const std::uint8_t* bytes, std::size_t length) {
            body.append(reinterpret_cast<const char*>(bytes), length);
            return acceptBody;
        });
    }
    void read(std::string_view piece)
    {
        std::size_t used = parser.feed(piece);
        // The first feed stops at the head's end and returns how much it took. The second is made
        // even when nothing is left of the piece: a GET whose last byte has just arrived, or a
        // body of length 0, is completed by that empty feed.
        if (parser.state() == HTTPRequestParser::State::HeadComplete) {
            ++headsSeen;
            used += parser.feed(piece.substr(used));
        }
        // Sums over the reads what the parser did not take.
        unread += piece.size() - used;
    }
    HTTPRequestParser parser;
    std::string body;
    bool acceptBody { true };
    // More than one would mean that the parser stopped twice for the same head.
    int headsSeen { 0 };
    std::size_t unread { 0 };
};

// One request as raw bytes, beside what the parser should report for it; body is the decoded
// content, without the chunk framing.
struct Request {
    const char* name;
    std::string bytes;
    const char* method;
    const char* target;
    std::string body;
};

const std::vector<Request>& requests()
{
    // Chunk sizes are hexadecimal: a;name=value announces ten bytes, 0123456789, and its extension
    // is dropped; the 2 then adds ab, so that body is twelve bytes long. The list is static, so
    // the views the tests take into its strings stay valid.
    static const std::vector<Request> list {
        { "get", "GET /Documents/a%20b.pdf?x=1 HTTP/1.1\r\nHost: localhost\r\n\r\n", "GET", "/Documents/a%20b.pdf?x=1", "" },
        { "put with length", "PUT /f.txt HTTP/1.1\r\nHost: h\r\nContent-Length: 11\r\n\r\nhello world", "PUT", "/f.txt",
            "hello world" },
        { "zero length", "PUT /e HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "PUT", "/e", "" },
        { "chunked", "PUT /c HTTP/1.1\r\nTransfer-Encoding: Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "PUT", "/c", "hello" },
        { "lower-case chunked with extension",
            "PUT /c HTTP/1.1\r\ntransfer-encoding: chunked\r\n\r\na;name=value\r\n0123456789\r\n2\r\nab\r\n0\r\n\r\n",
            "PUT", "/c", "0123456789ab" },
        { "propfind", "PROPFIND / HTTP/1.1\r\nDepth: 1\r\nContent-Length: 5\r\n\r\n<a/>\n", "PROPFIND", "/", "<a/>\n" },
    };
    return list;
}

TEST(HTTPRequestParser, ReadsTheSameRequestHoweverItIsSplit)
{
    for (const Request& request : requests()) {
        // A request of n bytes is cut in n + 1 places; the cuts at 0 and at n make one of the two
        // reads empty, which must not upset the result.
        for (std::size_t split = 0; split <= request.bytes.size(); ++split) {
            Reading reading;
            reading.read(std::string_view(request.bytes).substr(0, split));
            reading.read(std::string_view(request.bytes).substr(split));
            ASSERT_TRUE(reading.parser.isComplete()) << request.name << " split at " << split;
            EXPECT_EQ(reading.parser.method(), request.method) << request.name;
            EXPECT_EQ(reading.parser.target(), request.target) << request.name;
            EXPECT_EQ(reading.body, request.body) << request.name << " split at " << split;
            EXPECT_EQ(reading.headsSeen, 1) << request.name;
        }
        // A byte at a time.
        Reading bytewise;
        // Each view covers only the loop variable, which the next byte replaces, so the parser has
        // to keep its own copy of what it needs between feeds.
        for (char c : request.bytes)
            bytewise.read(std::string_view(&c, 1));
        EXPECT_TRUE(bytewise.parser.isComplete()) << request.name;
        EXPECT_EQ(bytewise.body, request.body) << request.name;
    }
}

TEST(HTTPRequestParser, TheHeadIsReadableBeforeAnyBodyByte)
{
    HTTPRequestParser parser;
    std::string body;
    parser.setBodySink([&](const std::uint8_t* bytes, std::size_t length) {
        body.append(reinterpret_cast<const char*>(bytes), length);
        return true;
    });
    // 6000000000 is above 2^32 (4294967296), so the length needs 64 bits. The mixed spellings
    // check that field names ignore case, and the two X-Two fields that a lookup gives the first
    // value.
    const std::string bytes = "PUT /big.bin HTTP/1.1\r\ncontent-LENGTH: 6000000000\r\nX-Two: a\r\nx-two: b\r\n\r\nfirst";
    // The head and the start of the body arrive in one piece, yet feed takes only the head: used
    // falls five bytes short of the size, and the sink has not run.
    const std::size_t used = parser.feed(bytes);
    ASSERT_EQ(parser.state(), HTTPRequestParser::State::HeadComplete);
    EXPECT_TRUE(body.empty());
    EXPECT_EQ(parser.contentLength(), 6000000000ULL);
    EXPECT_EQ(parser.headerField("Content-Length"), "6000000000");
    EXPECT_EQ(parser.headerField("X-TWO"), "a");
    EXPECT_EQ(parser.headerField("Missing"), std::nullopt);
    EXPECT_EQ(parser.httpMajor(), 1);
    EXPECT_EQ(parser.httpMinor(), 1);
    EXPECT_EQ(parser.feed(std::string_view(bytes).substr(used)), bytes.size() - used);
    EXPECT_EQ(body, "first");
    // Five of 6000000000 bytes have come, so the body is still open.
    EXPECT_EQ(parser.state(), HTTPRequestParser::State::ReadingBody);
    EXPECT_EQ(parser.bodyBytesReceived(), 5u);
}

TEST(HTTPRequestParser, BytesAfterTheRequestStayUnread)
{
    Reading reading;
    // The length of 3 ends the first request after abc. The 24 bytes of the second are left to the
    // caller, and a finished parser adds nothing to the body when it is fed again.
    reading.read("PUT /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabcGET /second HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reading.parser.isComplete());
    EXPECT_EQ(reading.body, "abc");
    EXPECT_EQ(reading.unread, std::string("GET /second HTTP/1.1\r\n\r\n").size());
    reading.read("more");
    EXPECT_EQ(reading.body, "abc");
}

TEST(HTTPRequestParser, BadRequestsFailWithTheirStatus)
{
    struct Case {
        const char* name;
        std::string bytes;
        int status;
    };
    // The largest length, 2^64 - 1, would fit in 64 bits and is refused all the same; the longer
    // one would not fit. Two different lengths, or a length beside chunked, leave the end of the
    // body ambiguous, so the whole request fails. The NUL case gives std::string an explicit size
    // because a plain literal would end at the NUL. The cases of 70000 bytes put the excess once
    // in the request line and once in a field value, and both give 431 instead of 400.
    const std::vector<Case> cases {
        { "not HTTP", "HELLO\r\n\r\n", 400 },
        { "bad version", "GET / HTTP/x.y\r\n\r\n", 400 },
        { "negative length", "PUT / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400 },
        { "text length", "PUT / HTTP/1.1\r\nContent-Length: ten\r\n\r\n", 400 },
        { "largest length", "PUT / HTTP/1.1\r\nContent-Length: 18446744073709551615\r\n\r\n", 400 },
        { "longer length", "PUT / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 400 },
        { "two lengths", "PUT / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400 },
        { "length and chunked", "PUT / HTTP/1.1\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", 400 },
        { "bad chunk size", "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400 },
        { "huge chunk size", "PUT / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nfffffffffffffffff\r\n", 400 },
        { "field without colon", "GET / HTTP/1.1\r\nNoColon\r\n\r\n", 400 },
        { "NUL in target", std::string("GET /a\0b HTTP/1.1\r\n\r\n", 22), 400 },
        { "head too large", "GET /" + std::string(70000, 'a') + " HTTP/1.1\r\n\r\n", 431 },
        { "field too large", "GET / HTTP/1.1\r\nX: " + std::string(70000, 'v') + "\r\n\r\n", 431 },
    };
    for (const Case& c : cases) {
        // Fed bytewise, the remaining bytes keep coming after the failure, so this also checks
        // that Failed is final and keeps its status.
        for (bool bytewise : { false, true }) {
            Reading reading;
            if (bytewise) {
                for (char ch : c.bytes)
                    reading.read(std::string_view(&ch, 1));
            } else {
                reading.read(c.bytes);
            }
            EXPECT_EQ(reading.parser.state(), HTTPRequestParser::State::Failed) << c.name << (bytewise ? " bytewise" : "");
            EXPECT_EQ(reading.parser.failureStatusCode(), c.status) << c.name;
        }
    }
}

TEST(HTTPRequestParser, LimitsBoundHeadAndFieldsAndARefusedBodyStops)
{
    // The 10000 fields come to about 109 kB. The count check shows that the parser keeps 256 of
    // them at most, which take less than 3 kB.
    std::string many = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 10000; ++i)
        many += "X-" + std::to_string(i) + ": v\r\n";
    Reading fields;
    fields.read(many + "\r\n");
    EXPECT_EQ(fields.parser.failureStatusCode(), 431);
    EXPECT_LE(fields.parser.headerFields().size(), 256u);

    // The target alone is 81 bytes, past the limit of 64, and there are no fields that could be
    // the cause.
    Reading small(HTTPRequestParser::Limits { 64, 4 });
    small.read("GET /" + std::string(80, 'p') + " HTTP/1.1\r\n\r\n");
    EXPECT_EQ(small.parser.failureStatusCode(), 431);

    Reading refused;
    // Set before the read, because the sink answers with it as soon as body bytes come. The
    // refusal is the server's failure, hence 500 and not a 4xx status.
    refused.acceptBody = false;
    refused.read("PUT /a HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc");
    EXPECT_EQ(refused.parser.failureStatusCode(), 500);
}

TEST(HTTPResponseHead, WritesTheStatusLineAndFieldsInOrder)
{
    platform::HTTPResponseHead head(207, "Multi-Status");
    head.setHeaderField("Date", "Mon, 14 Dec 2026 07:00:00 GMT");
    head.setHeaderField("Connection", "close");
    head.setHeaderField("Content-Length", "0");
    // Replaces the value in place: the field keeps its position and the name as it was first
    // written.
    head.setHeaderField("content-length", "42");
    // Only the CR and LF are dropped, so the rest stays inside this one value and cannot begin a
    // field of its own.
    head.setHeaderField("X-Injected", "a\r\nSet-Cookie: b");
    EXPECT_EQ(head.serialized(),
        "HTTP/1.1 207 Multi-Status\r\nDate: Mon, 14 Dec 2026 07:00:00 GMT\r\nConnection: close\r\n"
        "Content-Length: 42\r\nX-Injected: aSet-Cookie: b\r\n\r\n");
    head.removeHeaderField("CONNECTION");
    EXPECT_EQ(head.headerField("connection"), std::nullopt);
    EXPECT_EQ(head.headerField("CONTENT-LENGTH"), "42");
}

} // namespace http_message_test
