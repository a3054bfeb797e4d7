/*
 * Reads the model, a level and a status string out of IEEE-1284 device ID text. DeviceIDText first
 * strips the length prefix from a raw buffer, and ParseDeviceID then searches the text for keys.
 * The model is required; level and status fall back to 0 and empty. The level comes from the ";S:"
 * field, whose layout depends on a two-digit version at its start.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/DeviceID.h"

#include <cstring>

namespace trux {

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

static bool Contains(const std::string& s, const char* key, size_t from = 0)
{
    return from <= s.size() && s.find(key, from) != std::string::npos;
}

bool LooksLikeDeviceID(const char* text, size_t length)
{
    if (!text || length < 2)
        return false;
    if (text[0] == 0 && text[1] == 0)
        return false;
    // Search from the start and from the third byte (past a length prefix).
    std::string all(text, length);
    std::string tail = length > 2 ? std::string(text + 2, length - 2) : std::string();
    for (const std::string* s : { &all, &tail }) {
        // With a binary length prefix whose first byte is 0, the whole text ends at once here, and
        // the keys are found through the tail.
        std::string t(s->c_str()); // stop at the first NUL
        bool mfg = Contains(t, "MFG:") || Contains(t, "MANUFACTURER:");
        bool mdl = Contains(t, "MDL:") || Contains(t, "MODEL:");
        if (mfg && mdl)
            return true;
    }
    return false;
}

std::string DeviceIDText(const unsigned char* buffer, size_t length)
{
    if (!buffer || length <= 2)
        return {};
    const char* text = reinterpret_cast<const char*>(buffer + 2);
    // strnlen bounds the scan, so the buffer need not end in a NUL.
    return std::string(text, strnlen(text, length - 2));
}

Result ParseDeviceID(const std::string& text, ParsedDeviceID& out)
{
    out = ParsedDeviceID();
    size_t key = text.find("MODEL:");
    size_t start;
    if (key != std::string::npos)
        start = key + 6;
    else if ((key = text.find("MDL:")) != std::string::npos)
        start = key + 4;
    else
        return kBadDeviceID;
    size_t end = text.find(';', start);
    if (end == std::string::npos)
        end = text.size();
    out.model = text.substr(start, std::min<size_t>(end - start, 512));

    size_t s00 = text.find(";S:00");
    size_t s = text.find(";S:");
    int v = 0;
    // Version 00 carries the level itself as a hexadecimal digit, 15 places after the semicolon.
    if (s00 != std::string::npos) {
        int d = s00 + 15 < text.size() ? HexDigitValue(text[s00 + 15]) : -1;
        out.level = d < 0 ? 0 : d;
        v = 0;
    } else if (s != std::string::npos) {
        int hi = s + 3 < text.size() ? HexDigitValue(text[s + 3]) : -1;
        int lo = s + 4 < text.size() ? HexDigitValue(text[s + 4]) : -1;
        v = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
        // Other versions hold a flag at that place: version 03 with '1' there gives level 4, and
        // anything else gives 0.
        out.level = (s + 15 < text.size() && text[s + 15] == '1') ? v + 1 : 0;
    }

    // An explicit VSTATUS key wins over the status inside the ";S:" field. "VSTATUS:$HB0$FC0,ff"
    // gives "$HB0$FC0".
    size_t vs = text.find("VSTATUS:");
    if (vs != std::string::npos) {
        size_t b = vs + 8;
        size_t e = text.find_first_of(",;", b);
        out.status = text.substr(b, (e == std::string::npos ? text.size() : e) - b);
    } else {
        size_t k = s00 != std::string::npos ? s00 : s;
        if (k != std::string::npos) {
            if (s00 != std::string::npos) {
                int hi = HexDigitValue(text[k + 3]);
                int lo = k + 4 < text.size() ? HexDigitValue(text[k + 4]) : -1;
                v = (hi < 0 || lo < 0) ? 0 : hi * 16 + lo;
            }
            // The status starts further in for later versions: 19 places from the semicolon for
            // versions 0 to 2, 21 for 3, and 25 above that.
            size_t at = k + (v < 3 ? 19 : v == 3 ? 21 : 25);
            if (at < text.size()) {
                char c = text[at];
                int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
                // The first character counts groups of eight that follow it, so '2' takes 17
                // characters including itself. A character that is no digit is taken alone, and
                // the text's end clips the length.
                size_t len = d < 0 ? 1 : size_t(8 * d + 1);
                out.status = text.substr(at, std::min(len, text.size() - at));
            }
        }
    }
    if (out.status.size() > 131)
        out.status.resize(131);
    return kOK;
}

int StatusFieldDigit(const std::string& deviceID, size_t offset)
{
    size_t s = deviceID.find(";S:");
    if (s == std::string::npos)
        return -1;
    // The offset counts from the semicolon, so 3 reads the first character after ";S:".
    size_t at = s + offset;
    if (at >= deviceID.size())
        return -1;
    // The status field carries hexadecimal digits: a bit of the digit's
    // value, not of its character code, is what the printer reports.
    return HexDigitValue(deviceID[at]);
}

} // namespace trux
