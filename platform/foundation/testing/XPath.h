#pragma once
// What xmllint reads at an XPath expression in an XML document, for tests
// that check a document with a tool of its own: the document goes through a
// temporary file, the expression to xmllint as one argument (any quotes in
// it included). Hands back xmllint's output without the line end it adds
// (its message when the expression matches nothing), or an empty string if
// the file could not be made. Used on the test's thread.

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/foundation/testing/CommandOutput.h"

namespace platform::testing {

[[nodiscard]] inline std::string xpath(const std::string& document, const std::string& expression)
{
    std::string path = (std::filesystem::temp_directory_path() / "steward-xpath-XXXXXX").string();
    int fd = ::mkstemp(path.data());
    if (fd < 0)
        return {};
    ::close(fd);
    std::ofstream(path, std::ios::binary) << document;
    auto quoted = [](const std::string& text) {
        std::string out = "'";
        for (char c : text)
            out += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return out + "'";
    };
    std::string output = commandOutput("xmllint --xpath " + quoted(expression) + " " + quoted(path) + " 2>&1");
    std::remove(path.c_str());
    if (!output.empty() && output.back() == '\n')
        output.pop_back();
    return output;
}

} // namespace platform::testing
