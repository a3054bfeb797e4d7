/*
 * Builds a small site in a temporary folder and runs nginx over it on two loopback ports. start()
 * writes the images, sheets and pages, opens a listening socket for the stalled path, then tries
 * port pairs until nginx accepts connections on both. The PNG files are assembled here chunk by
 * chunk, with zlib supplying compression and checksums. Addresses depend on the ports chosen by
 * start(), so url() and otherURL() are meaningful only after it has succeeded.
 */
#include "PrintKit/PrintService/WebArchive/testing/WebPagePeer.h"

#include <unistd.h>
#include <zlib.h>

#include <filesystem>

namespace webarchive_testing {

namespace web_page_peer_detail {

// PNG stores its integers with the highest byte first: 120 becomes 00 00 00 78.
void appendBigEndian(platform::Data& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// The length counts the body alone, while the checksum covers the type and the body, which is why
// those two are joined first. `type` must have at least four characters. An empty body still gives
// a full chunk of length 0.
void appendChunk(platform::Data& out, const char* type, const platform::Data& body)
{
    appendBigEndian(out, static_cast<std::uint32_t>(body.size()));
    platform::Data typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    appendBigEndian(out, static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
}

void writeBytes(const std::string& path, const platform::Data& bytes)
{
    testsupport::writeFile(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace web_page_peer_detail

platform::Data solidPNG(int width, int height, unsigned char red, unsigned char green, unsigned char blue)
{
    using namespace web_page_peer_detail;
    platform::Data png { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    platform::Data header;
    appendBigEndian(header, static_cast<std::uint32_t>(width));
    appendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), { 8, 2, 0, 0, 0 }); // 8 bits, RGB
    appendChunk(png, "IHDR", header);
    platform::Data raw;
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, and 0 means unfiltered. A 120 by 80 image
        // therefore has 80 rows of 1 + 360 bytes, 28880 in all.
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
            raw.insert(raw.end(), { red, green, blue });
    }
    // compressBound gives the largest size the output can need. compress then replaces `size` with
    // the size really used, and the buffer is cut to that, so no padding ends up in the IDAT
    // chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    platform::Data packed(size);
    compress(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()));
    packed.resize(size);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

WebPagePeer::WebPagePeer() = default;

WebPagePeer::~WebPagePeer()
{
    stop();
}

// Called by tests and again by the destructor. Setting the socket to -1 keeps a second call from
// closing a descriptor number that may have been reused by then.
void WebPagePeer::stop()
{
    m_process.stop();
    if (m_stallSocket >= 0)
        ::close(m_stallSocket);
    m_stallSocket = -1;
}

std::string WebPagePeer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

// Same host but another port, which makes it a different origin to a browser.
std::string WebPagePeer::otherURL(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_otherPort) + path;
}

bool WebPagePeer::start()
{
    using namespace web_page_peer_detail;
    const std::string dir = m_dir.path();
    const std::string root = files();
    std::filesystem::create_directories(root + "/stall");
    // nginx creates the last folder of its temp paths, such as tmp/body, but not the parent, so
    // that has to exist beforehand.
    std::filesystem::create_directories(dir + "/tmp");
    writeBytes(root + "/a.png", solidPNG(120, 80, 220, 30, 30));
    writeBytes(root + "/bg.png", solidPNG(16, 16, 240, 240, 200));
    writeBytes(root + "/b.png", solidPNG(60, 60, 30, 200, 30));
    writeBytes(root + "/c.png", solidPNG(40, 40, 30, 30, 220));
    testsupport::writeFile(root + "/style.css",
        "@import url(\"second.css\");\nh1 { color: #202060; font-family: sans-serif; }\n"
        "p.note { margin: 4px; padding: 2px; border: 1px solid #999999; }\n");
    testsupport::writeFile(root + "/second.css",
        "div.box { width: 60px; height: 60px; background: url('b.png') no-repeat; }\n"
        "/* padding so that the sheet is long enough to be compressed */\n");
    testsupport::writeFile(root + "/frame.html",
        "<!DOCTYPE html><html><head><title>Frame</title></head><body><p>Text of the framed page</p>"
        "<img src=\"c.png\" alt=\"framed\"></body></html>\n");
    testsupport::writeFile(root + "/other.html",
        "<!DOCTYPE html><html><head><title>Other</title></head><body><p>Text from the other port</p></body></html>\n");
    // The page is first written with the placeholder OTHER as the second iframe's address, because
    // the port isn't known yet. That word must not occur earlier in the page, since the first
    // match is the one replaced.
    testsupport::writeFile(root + "/page.html",
        "<!DOCTYPE html>\n<html><head><title>Archive test page</title>\n"
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\">\n"
        "<style>span.mark { background: url(c.png); }</style>\n"
        "</head><body background=\"bg.png\">\n"
        "<h1>Archive test page</h1>\n"
        "<p class=\"note\">First paragraph &amp; some text.</p>\n"
        "<img src=\"a.png\" alt=\"red &quot;box&quot;\" width=\"120\" height=\"80\">\n"
        "<div class=\"box\"></div><span class=\"mark\">marked</span>\n"
        "<img src=\"missing.png\" alt=\"missing\">\n"
        "<img src=\"data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC\" alt=\"dot\">\n"
        "<iframe id=\"same\" src=\"frame.html\" width=\"300\" height=\"120\"></iframe>\n"
        "<iframe id=\"other\" src=\"" + std::string("OTHER") + "\" width=\"300\" height=\"80\"></iframe>\n"
        "<p>Last paragraph.</p>\n</body></html>\n");
    // Nothing in this class accepts connections from this socket, so a request that nginx passes
    // on to it gets no answer. It is opened once, before the attempts, and its port stays the same
    // for all of them. After a failed start it stays open until stop().
    m_stallSocket = testsupport::listenOnLoopback(64, m_stallPort);
    if (m_stallSocket < 0) {
        m_reason = "no loopback socket for the stalled resource";
        return false;
    }
    // A port that is free when asked for can be taken before nginx binds it, so each attempt picks
    // a new pair.
    for (int attempt = 0; attempt < 5; ++attempt) {
        m_port = testsupport::freeLoopbackPort();
        m_otherPort = testsupport::freeLoopbackPort();
        // The page names the other port's page, so it is written per attempt.
        std::string page = testsupport::readFile(root + "/page.html");
        const auto marker = page.find("OTHER");
        if (marker != std::string::npos)
            page.replace(marker, 5, otherURL("/other.html"));
        else {
            // From the second attempt on the placeholder is gone. The page's only loopback address
            // is the one written last time, so it is replaced up to its closing quote.
            const auto old = page.find("http://127.0.0.1:");
            const auto close = page.find('"', old);
            page.replace(old, close - old, otherURL("/other.html"));
        }
        testsupport::writeFile(root + "/page.html", page);
        // Without daemon and master process nginx stays one foreground process, which m_process
        // can stop directly. The pid file, logs and temp folders all lie in the test's own folder,
        // so no system path has to be writable. Both ports belong to one server block and serve
        // the same files. The stalled path ends with an error from nginx itself after 120 seconds,
        // so a test has to finish its wait before that.
        const std::string conf = "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                 "pid " + dir + "/nginx.pid;\nerror_log " + dir + "/error.log warn;\n"
                                 "events { worker_connections 512; }\n"
                                 "http {\n"
                                 "  access_log off;\n"
                                 "  client_body_temp_path " + dir + "/tmp/body;\n"
                                 "  proxy_temp_path " + dir + "/tmp/proxy;\n"
                                 "  fastcgi_temp_path " + dir + "/tmp/fastcgi;\n"
                                 "  uwsgi_temp_path " + dir + "/tmp/uwsgi;\n"
                                 "  scgi_temp_path " + dir + "/tmp/scgi;\n"
                                 "  default_type application/octet-stream;\n"
                                 "  types { text/html html; text/css css; image/png png; image/gif gif; }\n"
                                 "  charset_types text/css text/html; charset utf-8;\n"
                                 "  gzip on; gzip_types text/css text/html; gzip_min_length 20;\n"
                                 "  keepalive_requests 100000;\n"
                                 "  server {\n"
                                 "    listen 127.0.0.1:" + std::to_string(m_port) + ";\n"
                                 "    listen 127.0.0.1:" + std::to_string(m_otherPort) + ";\n"
                                 "    root " + root + ";\n"
                                 "    location /stall/ { proxy_pass http://127.0.0.1:" + std::to_string(m_stallPort) + ";\n"
                                 "      proxy_connect_timeout 120s; proxy_read_timeout 120s; }\n"
                                 "  }\n"
                                 "}\n";
        testsupport::writeFile(dir + "/nginx.conf", conf);
        // If the program can't be launched at all, other ports won't help, so this returns without
        // another attempt. The -e option sends messages from before the configuration is read to
        // the same log that the final reason quotes.
        if (!m_process.start({ "nginx", "-p", dir, "-c", dir + "/nginx.conf", "-e", dir + "/error.log" },
                dir + "/stdout.log")) {
            m_reason = "nginx could not be started";
            return false;
        }
        if (m_process.waitForPort(m_port, 60) && m_process.waitForPort(m_otherPort, 60))
            return true;
        // The half-started server must be gone before the next attempt rewrites its configuration
        // and the page.
        m_process.stop();
    }
    m_reason = "nginx did not come up: " + testsupport::readFile(dir + "/error.log");
    return false;
}

} // namespace webarchive_testing
