/*
 * Turns a captured print stream back into the rows a printer would hold, so tests can compare them
 * with what was meant. ParsePCL runs first and cuts the bytes into items; the other functions only
 * read that list. DecodeRaster replays the items in order like a printer, keeping the current
 * method, width, row position and seed rows from one item to the next. Rows sent with V pile up in
 * a group, a W row closes the group at the current position, and a form feed closes the page.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/PCLStream.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace trux::testing {

namespace {

const std::string kUEL = "\033%-12345X";

// A parameter letter in this range means another parameter follows under the same group and
// family; one in the range of IsUpper ends the sequence.
bool IsLower(char c) { return c >= 0x60 && c <= 0x7E; }
bool IsUpper(char c) { return c >= 0x40 && c <= 0x5E; }

} // namespace

bool ParsePCL(const std::string& s, std::vector<PCLItem>& items)
{
    size_t i = 0;
    bool pjl = false;
    // Short test pages come out at about one item a byte; room for that, up
    // to a bound, spares the copies of growing the list.
    items.reserve(items.size() + std::min<size_t>(s.size(), size_t(1) << 16));
    while (i < s.size()) {
        // Must be tested before the escape sequences below: '%' is also a valid group character,
        // so the exit would otherwise come out as an ordinary command with family '-', value 12345
        // and letter X.
        if (s.compare(i, kUEL.size(), kUEL) == 0) {
            items.emplace_back(PCLItem::uel);
            i += kUEL.size();
            pjl = true;
            continue;
        }
        // An '@' opens a PJL line only between a universal exit and ENTER LANGUAGE; elsewhere it
        // is a plain byte. The line also ends at an escape, which is left unread so that an exit
        // right behind it is still seen.
        if (pjl && s[i] == '@') {
            size_t end = s.find_first_of("\n\033", i);
            if (end == std::string::npos)
                end = s.size();
            std::string line = s.substr(i, end - i);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            items.emplace_back(PCLItem::pjl, line);
            i = end < s.size() && s[end] == '\n' ? end + 1 : end;
            if (line.rfind("@PJL ENTER LANGUAGE", 0) == 0)
                pjl = false;
            continue;
        }
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B && i + 1 < s.size()) {
            char p = s[i + 1];
            // Two-character commands such as ESC E: group and family stay 0, so a search for one
            // passes 0 for both.
            if (p >= 0x30 && p <= 0x7E) {
                PCLItem item(PCLItem::command);
                item.letter = p;
                items.push_back(std::move(item));
                i += 2;
                continue;
            }
            if (p >= 0x21 && p <= 0x2F && i + 2 < s.size()) {
                char family = s[i + 2];
                i += 3;
                // One pass per parameter. ESC*b2m5W gives two items, M with value 2 and W with
                // value 5, both with group '*' and family 'b'; the 5 bytes behind the W become its
                // data.
                while (true) {
                    size_t start = i;
                    while (i < s.size() && (isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+' || s[i] == '.'))
                        ++i;
                    if (i >= s.size())
                        return false;
                    PCLItem item(PCLItem::command);
                    item.group = p;
                    item.family = family;
                    item.hasValue = i > start;
                    // strtol stops at the first character that is no digit, so a fraction is
                    // dropped: 7.5 is kept as 7.
                    item.value = item.hasValue ? strtol(s.c_str() + start, nullptr, 10) : 0;
                    char letter = s[i++];
                    item.letter = static_cast<char>(toupper(static_cast<unsigned char>(letter)));
                    bool last = IsUpper(letter);
                    // Only a closing W, or the V of ESC*b, carries data. Taking it by its length
                    // keeps escapes and form feeds inside the raster from being read as commands.
                    if (last && (item.letter == 'W' || (item.letter == 'V' && p == '*' && family == 'b'))) {
                        if (item.value < 0 || i + size_t(item.value) > s.size())
                            return false;
                        item.data = s.substr(i, size_t(item.value));
                        i += size_t(item.value);
                    }
                    items.push_back(std::move(item));
                    if (last || !IsLower(letter))
                        break;
                }
                continue;
            }
        }
        // An escape that starts no sequence, such as one at the very end of the stream, lands here
        // as a byte item.
        PCLItem item(c == 0x0C ? PCLItem::formFeed : PCLItem::byte);
        item.raw = c;
        items.push_back(std::move(item));
        ++i;
    }
    return true;
}

int CountCommands(const std::vector<PCLItem>& items, char group, char family, char letter)
{
    int n = 0;
    for (const PCLItem& item : items)
        n += item.Is(group, family, letter) ? 1 : 0;
    return n;
}

// The first match, or null. The pointer refers into the list, so it dies when the list is changed
// or freed.
const PCLItem* FindCommand(const std::vector<PCLItem>& items, char group, char family, char letter)
{
    for (const PCLItem& item : items)
        if (item.Is(group, family, letter))
            return &item;
    return nullptr;
}

std::vector<std::string> PJLLines(const std::vector<PCLItem>& items)
{
    std::vector<std::string> lines;
    for (const PCLItem& item : items)
        if (item.kind == PCLItem::pjl)
            lines.push_back(item.text);
    return lines;
}

DecodedJob DecodeRaster(const std::vector<PCLItem>& items)
{
    DecodedJob job;
    DecodedPage page;
    bool pageHasRows = false;
    long y = 0;
    long method = 0;
    long widthPixels = 0;
    // Configure-raster-data of the extended form: the components' methods.
    std::vector<int> componentMethods;
    std::vector<Bytes> seeds(40);
    Bytes seed10, seedMesquite;
    uint32_t cached = 0xFFFFFF;
    std::vector<Bytes> group;
    constexpr size_t kSeedBytes = 32768;
    // One seed per position of a row within its group, made as zeros on first use.
    auto seed = [&](size_t k) -> Bytes& {
        if (seeds[k].size() != kSeedBytes)
            seeds[k].assign(kSeedBytes, 0);
        return seeds[k];
    };
    // Only the first error is kept; decoding goes on, so later rows are still stored.
    auto fail = [&](const std::string& why) {
        if (job.error.empty())
            job.error = why + " at row " + std::to_string(y);
    };
    for (const PCLItem& item : items) {
        // A page is kept here even without rows. Method, width and seeds are not reset and carry
        // over to the next page.
        if (item.kind == PCLItem::formFeed) {
            job.pages.push_back(page);
            page = DecodedPage();
            pageHasRows = false;
            y = 0;
            continue;
        }
        if (item.kind != PCLItem::command)
            continue;
        if (item.Is('*', 'b', 'M'))
            method = item.value;
        else if (item.Is('*', 'r', 'S'))
            widthPixels = item.value;
        else if (item.Is('*', 'p', 'Y'))
            y = item.value;
        else if (item.Is('*', 'r', 'A'))
            ++job.rasterStarts;
        else if (item.Is('*', 'r', 'C'))
            ++job.rasterEnds;
        else if (item.Is('*', 'b', 'Y')) {
            // Moves relative to the current row and clears the seeds: planes to 0, the method 10
            // pixels to white. ESC*b0Y thus clears without moving, while ESC*p#Y moves without
            // clearing.
            ++job.seedResets;
            y += item.value;
            for (Bytes& s : seeds)
                s.assign(s.size(), 0);
            seed10.assign(seed10.size(), 0xFF);
        } else if (item.Is('*', 'g', 'W')) {
            // Component records are 8 bytes long from offset 4, with the method in their fifth
            // byte: offset 8 for the first, 16 for the second. Any other form leaves the list
            // empty, which puts ESC*b#M back in force.
            componentMethods.clear();
            const std::string& d = item.data;
            if (d.size() >= 4 && uint8_t(d[0]) == 6) {
                int n = uint8_t(d[3]);
                for (int k = 0; k < n && 4 + 8 * k + 8 <= int(d.size()); ++k)
                    componentMethods.push_back(uint8_t(d[4 + 8 * k + 4]));
            }
        } else if (item.Is('*', 'b', 'V') || item.Is('*', 'b', 'W')) {
            const uint8_t* data = reinterpret_cast<const uint8_t*>(item.data.data());
            size_t n = item.data.size();
            size_t index = group.size();
            int rowMethod = static_cast<int>(method);
            if (!componentMethods.empty()) {
                // With several components V rows take the first method and W rows the second; a
                // single component serves both.
                size_t component = componentMethods.size() == 1 ? 0 : (item.letter == 'V' ? 0 : 1);
                rowMethod = componentMethods[std::min(component, componentMethods.size() - 1)];
            }
            Bytes row;
            switch (rowMethod) {
            case 0:
                row.assign(data, data + n);
                break;
            case 2:
                if (!DecodeMode2(data, n, row, kSeedBytes))
                    fail("method 2");
                break;
            case 3:
                if (!DecodeMode3(data, n, seed(index)))
                    fail("method 3");
                row = Bytes(seed(index).begin(), seed(index).begin() + std::min<size_t>(size_t(widthPixels) * 3, kSeedBytes));
                break;
            case 9:
                if (!DecodeMode9(data, n, seed(index)))
                    fail("method 9");
                // Rows of planes are compared by their start.
                row = Bytes(seed(index).begin(), seed(index).begin() + 4096);
                break;
            case 10:
                // A new width restarts the seed as white at the new size.
                if (seed10.size() != size_t(widthPixels) * 3)
                    seed10.assign(size_t(widthPixels) * 3, 0xFF);
                if (!DecodeMode10(data, n, seed10))
                    fail("method 10");
                row = seed10;
                break;
            case 12:
                if (seedMesquite.size() != size_t(widthPixels) * 3)
                    seedMesquite.assign(size_t(widthPixels) * 3, 0xFF);
                if (!DecodeMesquite(data, n, seedMesquite, cached))
                    fail("Mesquite");
                row = seedMesquite;
                break;
            default:
                fail("method " + std::to_string(rowMethod));
            }
            group.push_back(row);
            if (item.letter == 'W') {
                page.rows[y] = group;
                page.widthPixels = widthPixels;
                page.method = rowMethod;
                pageHasRows = true;
                group.clear();
                ++y;
            }
        }
    }
    // A last page without a form feed counts only if it got rows.
    if (pageHasRows)
        job.pages.push_back(page);
    return job;
}

} // namespace trux::testing
