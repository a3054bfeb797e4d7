#pragma once
// Finds the web links in a text, as the platform's data detector for links
// does: "http://" and "https://" addresses, and host names starting
// "www." (opened as http). A link ends at white space or at a closing
// punctuation mark that ends the sentence. Ranges are byte ranges of the
// UTF-8 text. Pure function; safe from any thread.

#include <cstddef>
#include <string_view>
#include <vector>

#include "platform/foundation/URL.h"

namespace platform {

struct DetectedLink {
    std::size_t location { 0 };
    std::size_t length { 0 };
    URL url;
};

[[nodiscard]] std::vector<DetectedLink> detectLinks(std::string_view text);

} // namespace platform
