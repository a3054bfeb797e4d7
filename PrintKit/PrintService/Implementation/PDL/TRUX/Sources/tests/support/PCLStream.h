#pragma once
// A reader of the PJL/PCL byte streams the kit writes: splits a stream into
// universal exits, PJL lines, PCL commands (with their data) and single
// bytes, and decodes the raster rows of each page back to planes.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/Decoders.h"

#include <map>
#include <utility>
#include <string>
#include <vector>

namespace trux::testing {

struct PCLItem {
    enum Kind { uel, pjl, command, formFeed, byte };
    explicit PCLItem(Kind k, std::string line = {})
        : kind(k)
        , text(std::move(line))
    {
    }

    Kind kind;
    std::string text;  // PJL line (without its line end)
    char group = 0;    // '*' of ESC*b..., 0 for two-character commands
    char family = 0;   // 'b' of ESC*b...
    char letter = 0;   // the upper-case parameter letter ('W', 'V', 'Y' ...)
    long value = 0;
    bool hasValue = false;
    std::string data;  // bytes that follow a data-carrying command
    uint8_t raw = 0;   // the byte of a byte item

    bool Is(char g, char f, char l) const { return kind == command && group == g && family == f && letter == l; }
};

// Splits a stream; false when a command is cut short.
bool ParsePCL(const std::string& stream, std::vector<PCLItem>& items);

// The raster of one page: for every row position, the plane rows of the
// group sent there, decoded.
struct DecodedPage {
    std::map<long, std::vector<Bytes>> rows;
    long widthPixels = 0; // ESC*r#S in force for the page's last row
    int method = 0;       // the compression method of its last row
};

struct DecodedJob {
    std::vector<DecodedPage> pages;
    int rasterStarts = 0; // ESC*r1A
    int rasterEnds = 0;   // ESC*rC
    int seedResets = 0;   // ESC*b0Y
    std::string error;    // empty when every row decoded
};

DecodedJob DecodeRaster(const std::vector<PCLItem>& items);

// Counts commands ESC group family value letter.
int CountCommands(const std::vector<PCLItem>& items, char group, char family, char letter);
const PCLItem* FindCommand(const std::vector<PCLItem>& items, char group, char family, char letter);
std::vector<std::string> PJLLines(const std::vector<PCLItem>& items);

} // namespace trux::testing
