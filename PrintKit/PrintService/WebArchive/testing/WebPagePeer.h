#pragma once
// A web page served by nginx on loopback for the archiving tests: images
// and a body background, a linked sheet that @imports another that refers
// to an image, an inline url(), a same-origin frame and iframe and one
// from a second port, a gzip-encoded sheet, a missing image, an image that
// stalls (the server never answers it) and a data: image.
//
//   /page.html          the page;  /frame.html  the same-origin frame
//   /style.css          linked; @imports /second.css, which uses /b.png
//   /a.png /bg.png /c.png /b.png   solid-colour PNGs
//   /missing.png        404;  /stall/slow.png  never answered
//   otherURL("/other.html")  a page on the second port
// Every .css and .html answer is gzip-encoded.

#include <string>

#include "platform/foundation/Data.h"
#include "tests/support/ChildProcess.h"

namespace webarchive_testing {

// A valid PNG of one colour.
platform::Data solidPNG(int width, int height, unsigned char red, unsigned char green, unsigned char blue);

class WebPagePeer {
public:
    WebPagePeer();
    ~WebPagePeer();
    // False (with reason()) when nginx does not come up.
    [[nodiscard]] bool start();
    void stop();
    const std::string& reason() const { return m_reason; }
    std::string url(const std::string& path) const;
    std::string otherURL(const std::string& path) const;
    // The served folder; tests may add files.
    std::string files() const { return m_dir.file("files"); }

private:
    testsupport::TemporaryDirectory m_dir { "webpage-peer" };
    testsupport::ChildProcess m_process;
    int m_port { -1 };
    int m_otherPort { -1 };
    int m_stallSocket { -1 };
    int m_stallPort { -1 };
    std::string m_reason;
};

} // namespace webarchive_testing
