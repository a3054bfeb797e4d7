/*
 * Turns raster rows and text into PostScript. ModePS0 encodes a row as ASCII base-85, which
 * PScript sends as a one-row image; ModeRLE and ModeFlate collect up to kRows rows, compress them
 * and pass the result to a ModePS0 they own, and PScriptRLE sends the block as one image. The
 * header classes write the prologue and page transform and move the origin down the page. A page
 * end is held back until the next row is placed, so PScriptRLE and its header must draw a partly
 * filled image before the page ends or rows are skipped.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PScript.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"

#include <zlib.h>

#include <cassert>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace trux {

// ---- ASCII base-85 -----------------------------------------------------------

size_t EncodeASCII85(const uint8_t* in, size_t n, char* out, size_t capacity)
{
    // Counts characters produced, including those that did not fit, so a result above capacity
    // means the output was cut short.
    size_t o = 0;
    auto put = [&](char c) {
        assert(o < capacity);
        if (o < capacity)
            out[o] = c;
        ++o;
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        // Four bytes form one big-endian number, written as five base-85 digits starting at '!'.
        // Bytes 0, 0, 0, 1 give the number 1 and the text !!!!" as a result.
        uint32_t v = uint32_t(in[i]) << 24 | uint32_t(in[i + 1]) << 16 | uint32_t(in[i + 2]) << 8 | in[i + 3];
        if (v == 0) {
            put('z');
            continue;
        }
        char digits[5];
        // Division yields the lowest digit first, so the array is filled from the back.
        for (int d = 4; d >= 0; --d) {
            digits[d] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        for (char c : digits)
            put(c);
    }
    size_t rest = n - i;
    // A tail of 1 to 3 bytes is padded with zeros and written as one digit more than its byte
    // count: a lone 0xFF becomes "rr". The 'z' shortcut isn't used here, since it stands for four
    // whole bytes. The closing ~> is left to the code that sends the data.
    if (rest) {
        uint32_t v = 0;
        for (size_t k = 0; k < 4; ++k)
            v = v << 8 | (k < rest ? in[i + k] : 0);
        char digits[5];
        for (int d = 4; d >= 0; --d) {
            digits[d] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        for (size_t k = 0; k < rest + 1; ++k)
            put(digits[k]);
    }
    return o;
}

// ---- ModePS0 ---------------------------------------------------------------

ModePS0::ModePS0(SystemServices* services, uint32_t rowSize, bool widthPrefix)
    : Compressor(services, rowSize, false)
    , m_widthPrefix(widthPrefix)
{
    // Room for the prefix and the encoded row whatever its size: a row of one
    // pixel needs more than twice its bytes.
    size_t size = std::max<size_t>(2 * size_t(rowSize) + 4, kPrefix + ASCII85Size(rowSize) + 1);
    AllocateRows(size, 0, 0);
}

int ModePS0::Process(RowRecord* in)
{
    // No row, the black plane or missing colour data leaves nothing to fetch; a size kept from an
    // earlier row would be misleading, so it is cleared too.
    if (!in || plane == planeBlack || !in->colorData) {
        m_compressedSize = 0;
        rowsReady = 0;
        return 0;
    }
    // The output buffer was sized for m_inputSize bytes, so a longer row is cut to fit.
    size_t n = std::min<size_t>(in->colorSize, m_inputSize);
    size_t start = 0;
    if (m_widthPrefix) {
        // The prefix carries the pixel count as decimal digits: 2400 bytes at three per pixel give
        // "800". Zero filling and the kPrefix - 1 limit leave at least one zero byte behind the
        // digits, which PScript::SendRasterRow relies on when it parses them.
        memset(m_output, 0, kPrefix);
        std::string count = std::to_string(n / 3);
        memcpy(m_output, count.data(), std::min(count.size(), kPrefix - 1));
        start = kPrefix;
    }
    // The size covers the encoded text alone, not the prefix in front of it.
    m_compressedSize = static_cast<uint32_t>(EncodeASCII85(in->colorData, n, reinterpret_cast<char*>(m_output + start), m_outputSize - start));
    rowsReady = 1;
    return 1;
}

const uint8_t* ModePS0::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0)
        return nullptr;
    if (p == planeBlack)
        return nullptr;
    // A row is handed out once; a second call returns null until Process runs again. The width
    // stays valid, so it can still be asked for after the row is taken.
    rowsReady = 0;
    return m_output;
}

uint32_t ModePS0::OutputRowWidth(int32_t p)
{
    return p == planeColor ? m_compressedSize : 0;
}

// ---- Run-length coding -------------------------------------------------------

void RunLengthEncoder::Encode(const uint8_t* row, size_t n, bool final, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> data;
    // Bytes held back by the previous call go in front of the new row, so a run or literal can
    // continue across rows. The swap also empties m_carried, ready for a new remainder.
    data.swap(m_carried);
    if (row && n)
        data.insert(data.end(), row, row + n);
    size_t len = data.size();
    size_t pos = 0;
    while (len > 0 && pos + 1 < len) {
        size_t run = 1;
        while (pos + run < len && data[pos + run] == data[pos])
            ++run;
        // A run of 129 would leave one byte after a block of 128, and a repeat of one has no code.
        // Dropping that byte from the run lets it start the next token instead.
        if (run > 1 && run % 128 == 1)
            --run;
        if (run >= 2) {
            size_t rest = run;
            // A repeat of n bytes is coded as 257 - n and the value, so a full block of 128
            // becomes 129.
            while (rest >= 128) {
                out.push_back(129);
                out.push_back(data[pos]);
                rest -= 128;
                pos += 128;
            }
            if (rest) {
                // A run that touches the end may go on in the next row, so it is carried instead
                // of written. Full blocks are already out, which keeps the carry below 128 bytes.
                if (!final && pos + rest == len) {
                    m_carried.assign(data.begin() + pos, data.end());
                    pos = len;
                    break;
                }
                // Five equal bytes give the length code 252, followed by the value once.
                out.push_back(static_cast<uint8_t>(257 - rest));
                out.push_back(data[pos]);
                pos += rest;
            }
            continue;
        }
        size_t end = pos;
        // The literal stops just before the next pair of equal bytes, so in a, b, c, c it covers a
        // and b and leaves the pair to the run branch.
        while (end + 1 < len && data[end] != data[end + 1])
            ++end;
        // With no pair found, the last byte belongs to the literal too.
        if (end + 1 >= len)
            end = len;
        size_t rest = end - pos;
        // A literal of n bytes is coded as n - 1 and the bytes themselves, at most 128 at a time.
        while (rest >= 128) {
            out.push_back(127);
            out.insert(out.end(), data.begin() + pos, data.begin() + pos + 128);
            rest -= 128;
            pos += 128;
        }
        if (rest) {
            if (!final && end == len) {
                m_carried.assign(data.begin() + pos, data.end());
                pos = len;
                break;
            }
            out.push_back(static_cast<uint8_t>(rest - 1));
            out.insert(out.end(), data.begin() + pos, data.begin() + pos + rest);
            pos += rest;
        }
    }
    // The loop needs two bytes to compare, so a single one left over is written here as a literal
    // of length one, even when more rows follow.
    if (pos + 1 == len) {
        out.push_back(0);
        out.push_back(data[pos]);
    }
    // 128 is the end-of-data code, so it may be written just once, after the last row of an image.
    if (final)
        out.push_back(128);
}

// ---- Image compressors -------------------------------------------------------

ImageCompressor::ImageCompressor(SystemServices* services, uint32_t rowSize)
    : Compressor(services, rowSize, false)
{
}

ImageCompressor::~ImageCompressor()
{
    // The subclass constructors create m_final; this class owns it.
    delete m_final;
}

Processor* ImageCompressor::GetFinalCompressor()
{
    assert(m_final && "m_pNextCompressor");
    return m_final;
}

bool ImageCompressor::Finish()
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    // The height is saved for the image dictionary before the counter is cleared. Clearing it
    // ahead of EndImage means the next row begins a new image even if this one fails.
    m_rasterHeight = m_rows;
    m_rows = 0;
    if (!EndImage(data, size))
        return false;
    RowRecord record;
    record.colorData = data;
    record.colorSize = static_cast<uint32_t>(size);
    // The record points into the subclass's buffer; Process encodes it at once, before a later
    // BeginImage reuses that memory.
    m_final->input = record;
    return m_final->Process(&m_final->input) != 0;
}

// Collects rows until kRows are in, then closes the image. A return of 1 means the row was taken,
// while rowsReady tells whether a finished image can be fetched. An empty row doesn't close a
// partial image; FinishImage does that.
int ImageCompressor::Process(RowRecord* in)
{
    if (!in || plane == planeBlack || !in->colorData) {
        rowsReady = 0;
        return 0;
    }
    // Three bytes make a pixel, so 2400 bytes give a width of 800.
    m_rasterWidth = static_cast<int32_t>(in->colorSize / 3);
    if (m_rows == 0)
        BeginImage();
    AddRow(in->colorData, std::min(in->colorSize, m_inputSize));
    if (++m_rows < kRows) {
        rowsReady = 0;
        return 1;
    }
    rowsReady = Finish() ? 1 : 0;
    return 1;
}

// Closes an image that has fewer than kRows rows. It leaves rowsReady alone, so the result must be
// fetched from the final compressor directly, as PScriptRLE::SendPendingImage does.
int32_t ImageCompressor::FinishImage()
{
    if (m_rows == 0)
        return 0;
    return Finish() ? 1 : 0;
}

const uint8_t* ImageCompressor::NextOutputRow(int32_t p)
{
    if (rowsReady <= 0 || p == planeBlack)
        return nullptr;
    rowsReady = 0;
    return m_final->NextOutputRow(p);
}

uint32_t ImageCompressor::OutputRowWidth(int32_t p)
{
    return m_final->OutputRowWidth(p);
}

ModeRLE::ModeRLE(SystemServices* services, uint32_t rowSize)
    : ImageCompressor(services, rowSize)
{
    // A one-byte row can cost two bytes when written as a lone literal, so each row is given twice
    // its size plus one, enough for the end code as well.
    m_final = new ModePS0(services, (2 * rowSize + 1) * kRows, false);
    if (m_final->result != kOK)
        result = m_final->result;
    m_image.reserve((2 * size_t(rowSize) + 1) * kRows);
}

void ModeRLE::BeginImage()
{
    // Drops bytes carried over from the previous image, which would otherwise open this one.
    m_encoder.Reset();
    m_image.clear();
}

void ModeRLE::AddRow(const uint8_t* row, size_t n)
{
    m_encoder.Encode(row, n, false, m_image);
}

bool ModeRLE::EndImage(const uint8_t*& data, size_t& size)
{
    // An empty final call writes the carried bytes and the end code. The returned pointer stays
    // good until the next image clears or extends m_image.
    m_encoder.Encode(nullptr, 0, true, m_image);
    data = m_image.data();
    size = m_image.size();
    return true;
}

ModeFlate::ModeFlate(SystemServices* services, uint32_t rowSize)
    : ImageCompressor(services, rowSize)
    , m_stream(new z_stream())
{
    // The buffer must hold a whole compressed image, because neither AddRow nor EndImage supplies
    // more output space part way through.
    uLong capacity = deflateBound(nullptr, static_cast<uLong>(rowSize) * kRows);
    m_image.resize(capacity + 64);
    m_final = new ModePS0(services, static_cast<uint32_t>(m_image.size()), false);
    if (m_final->result != kOK)
        result = m_final->result;
}

ModeFlate::~ModeFlate()
{
    // deflateEnd frees zlib's internal state, so it runs while the z_stream that points to it
    // still exists.
    if (m_streamOpen)
        deflateEnd(m_stream);
    delete m_stream;
}

void ModeFlate::BeginImage()
{
    // One deflate state serves every image: a reset starts a new zlib stream
    // exactly as a fresh initialisation would, without giving the state's
    // quarter megabyte back to the heap and asking for it again 16 rows on.
    if (m_streamOpen) {
        m_streamOpen = deflateReset(m_stream) == Z_OK;
    } else {
        *m_stream = z_stream();
        // If this fails, AddRow ignores its rows and EndImage reports failure; the next image
        // tries again.
        m_streamOpen = deflateInit(m_stream, Z_DEFAULT_COMPRESSION) == Z_OK;
    }
    m_imageDone = false;
    // Output restarts at the head of the buffer, so the previous image must have been encoded by
    // now.
    m_stream->next_out = m_image.data();
    m_stream->avail_out = static_cast<uInt>(m_image.size());
}

void ModeFlate::AddRow(const uint8_t* row, size_t n)
{
    if (!m_streamOpen || m_imageDone)
        return;
    // zlib declares next_in without const by default, but deflate doesn't write to its input.
    m_stream->next_in = const_cast<Bytef*>(row);
    m_stream->avail_in = static_cast<uInt>(n);
    deflate(m_stream, Z_NO_FLUSH);
}

bool ModeFlate::EndImage(const uint8_t*& data, size_t& size)
{
    if (!m_streamOpen || m_imageDone)
        return false;
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    // Z_STREAM_END is the proof that everything fitted in one call; another result leaves an
    // incomplete stream, so the image is refused.
    if (deflate(m_stream, Z_FINISH) != Z_STREAM_END)
        return false;
    // Blocks further rows and a second finish until BeginImage resets the stream.
    m_imageDone = true;
    size = m_image.size() - m_stream->avail_out;
    data = m_image.data();
    return true;
}

// ---- PScript ---------------------------------------------------------------

namespace {

PrintMode* PSMode(int32_t resolution, int32_t quality, int32_t media, int32_t colorMode, int32_t pclQuality)
{
    PrintMode* mode = new PrintMode();
    mode->colorMatchFlag = 0;
    mode->fontCapable = 1;
    mode->perPlaneResolutions = 0;
    mode->twoSidedCapable = 1;
    mode->SetAllResolutions(resolution, resolution);
    mode->textRes = resolution;
    mode->quality = quality;
    mode->mediaType = media;
    mode->colorMode = colorMode;
    mode->pclQualityCode = pclQuality;
    return mode;
}

} // namespace

// Pens are taken as both present and no device query is made here; the two integer arguments are
// ignored. m_modeCount has to match the number of entries filled.
PScript::PScript(SystemServices* services, int32_t, int32_t)
    : Printer(services)
{
    m_penType = penBoth;
    m_modes[0] = PSMode(300, qualityNormal, mediaPlain, colorCompositeGray, 0); // PScriptGrayMode
    m_modes[1] = PSMode(300, qualityNormal, mediaPlain, colorColor, 0);         // PScriptNormalMode
    m_modes[2] = PSMode(150, qualityDraft, mediaPlain, colorColor, -1);         // PScriptDraftMode
    m_modes[3] = PSMode(300, qualityNormal, mediaPhoto, colorColor, 0);         // PScriptPhotoMode
    m_modes[4] = PSMode(150, qualityDraft, mediaPlain, colorCompositeGray, -1); // PScriptDraftGrayMode
    m_modeCount = 5;
}

PScript::~PScript() = default;

Header* PScript::NewHeader(PrintContext* context)
{
    // SendText uses this resolution to turn point sizes into page units.
    if (context->selectedMode())
        m_verticalResolution = context->selectedMode()->baseResY;
    return new HeaderPScript(context, this);
}

Compressor* PScript::NewCompressor(uint32_t rowSize)
{
    // The width prefix is required here, because PScript::SendRasterRow reads the image width from
    // it.
    return new ModePS0(m_services, rowSize, true);
}

int32_t PScript::DeviceStatus(uint8_t statusByte)
{
    // Sources are tried in order: device ID, status byte, then whether the printer responds. The
    // first that finds a condition decides the code, and the busy-time rule applies when none
    // does.
    if (m_deviceIDCapable) {
        Result r;
        FreshDeviceIDText(true, r);
        if (r != kOK)
            return 16;
        if (InAttentionState())
            return 6;
        if (CheckPens() != kOK)
            return 16;
    }
    if (m_statusByteCapable) {
        // The test for both bits comes first; the 0x20 test alone would also match and return 19
        // instead of 5.
        if ((statusByte & 0x08) && (statusByte & 0x20))
            return 5;
        if (statusByte & 0x20)
            return 19;
    }
    if (m_services->PrinterAlive() != 0)
        return 16;
    return BusyTimeRule();
}

Result PScript::ReadPens(int32_t& penType, int32_t)
{
    penType = m_penType = penBoth;
    return kOK;
}

Result PScript::CheckPens()
{
    if (m_deviceIDCapable)
        m_penType = penBoth;
    return kOK;
}

Result PScript::SendText(const char* font, int32_t size, int32_t x, int32_t y, const char* text, int32_t length, int32_t underline)
{
    if (!font || !text || length < 0)
        return kMissingObject;
    // Stops at a zero byte or after length bytes, so the text need not be terminated.
    std::string body(text, strnlen(text, static_cast<size_t>(length)));
    // The first pass measures and the second writes, so both calls must keep the same format and
    // arguments. A size of 12 at 300 per inch becomes 12 * 300 / 72 = 50 units.
    int needed = snprintf(nullptr, 0, "%s %d scf sf\r\n%d -%d mv\r\n(%s) %s\r\n", font, size * m_verticalResolution / 72, x, y, body.c_str(), underline ? "ul" : "sh");
    if (needed < 0)
        return kMissingObject;
    std::string line(static_cast<size_t>(needed) + 1, '\0');
    snprintf(line.data(), line.size(), "%s %d scf sf\r\n%d -%d mv\r\n(%s) %s\r\n", font, size * m_verticalResolution / 72, x, y, body.c_str(), underline ? "ul" : "sh");
    // Removes the terminator that snprintf needed room for, so it is not sent with the text.
    line.pop_back();
    m_textQueue.push_back(std::move(line));
    return kOK;
}

Result PScript::SendRasterRow(const RowRecord& row, int32_t)
{
    if (!row.colorData)
        return kOK;
    // One spare zero byte ends the digits for atoi even if the prefix were full.
    char count[ModePS0::kPrefix + 1] = {};
    memcpy(count, row.colorData, ModePS0::kPrefix);
    int pixels = atoi(count);
    char dict[512];
    // The page is rotated by 180 degrees, so x grows to the left on paper; the -1 in ImageMatrix
    // turns the columns back to run left to right.
    snprintf(dict, sizeof dict,
        "<<\n/ImageType 1\n/Width %d\n/Height 1\n/BitsPerComponent 8\n              /ImageMatrix [-1 0 0 1 0 0]\n/DataSource currentfile /ASCII85Decode filter\n              /MultipleDataSources false\n/Decode [0 1 0 1 0 1]\n>>\nimage\n",
        pixels);
    Send(dict);
    Result r = Send(row.colorData + ModePS0::kPrefix, row.colorSize);
    return r == kOK ? Send("\r\n~>\r\n") : r;
}

// ---- PScriptRLE / PScriptFlate -------------------------------------------------

Header* PScriptRLE::NewHeader(PrintContext* context)
{
    if (context->selectedMode())
        m_verticalResolution = context->selectedMode()->baseResY;
    // A new job starts with no movement owed from the last one.
    m_pendingOffset = 0;
    m_header = new HeaderPScriptRLE(context, this);
    return m_header;
}

Compressor* PScriptRLE::NewCompressor(uint32_t rowSize)
{
    m_compressor = new ModeRLE(m_services, rowSize);
    return m_compressor;
}

Compressor* PScriptFlate::NewCompressor(uint32_t rowSize)
{
    m_compressor = new ModeFlate(m_services, rowSize);
    return m_compressor;
}

void PScriptRLE::ForgetCompressor(const Compressor* compressor)
{
    // Comparing pointers keeps the late destruction of an older compressor from clearing the link
    // to a newer one.
    if (compressor && compressor == m_compressor)
        m_compressor = nullptr;
}

ImageCompressor& PScriptRLE::Images()
{
    assert(m_compressor && "m_pCompressor");
    return *m_compressor;
}

int32_t PScriptRLE::GetRasterHeigh()
{
    return Images().rasterHeight();
}

int32_t PScriptRLE::GetRasterWidth()
{
    return Images().rasterWidth();
}

int32_t PScriptRLE::FinishCompress()
{
    // A job that ended before it built its pipeline collected no image.
    if (!m_compressor)
        return 0;
    return Images().FinishImage();
}

Result PScriptRLE::FlushData(const uint8_t* data, size_t count)
{
    // Read before clearRasterHeight below; it is needed for the dictionary and again as the next
    // offset.
    int32_t height = GetRasterHeigh();
    char dict[512];
    snprintf(dict, sizeof dict,
        "<<\n/ImageType 1\n/Width %d\n/Height %d\n/BitsPerComponent 8\n/ImageMatrix [-1 0 0 1 0 0]\n/DataSource currentfile /ASCII85Decode filter /%s filter\n/MultipleDataSources false\n/Decode [0 1 0 1 0 1]\n>>\nimage\n",
        GetRasterWidth(), height, GetDecoderName());
    Result r = Send(dict);
    // Breaks the text into lines of 80 characters; the base-85 decoder ignores the line ends.
    for (size_t at = 0; r == kOK && at < count; at += 80) {
        r = Send(data + at, std::min<size_t>(80, count - at));
        if (r == kOK)
            r = Send("\n");
    }
    if (r == kOK)
        r = Send("\r\n~>\r\n");
    Images().clearRasterHeight();
    // The origin still stands at the top of this image, so the next movement has to pass its full
    // height.
    m_pendingOffset = height;
    return r;
}

Result PScriptRLE::SendRasterRow(const RowRecord& row, int32_t)
{
    return FlushData(row.colorData, row.colorSize);
}

Result PScriptRLE::SendPendingImage()
{
    // FinishImage leaves the image in the final compressor without setting the outer rowsReady, so
    // it is fetched from there.
    Processor* final = Images().GetFinalCompressor();
    const uint8_t* data = final->NextOutputRow(Processor::planeColor);
    if (!data)
        return kOK;
    return FlushData(data, final->OutputRowWidth(Processor::planeColor));
}

Result PScriptRLE::EmitPartialImage()
{
    if (!FinishCompress())
        return kOK;
    char text[32];
    // Moves past the previous image before drawing. With an image of 16 rows sent and 5 more
    // collected, this writes "0 16 tr"; FlushData then sets the offset to 5.
    snprintf(text, sizeof text, "0 %d tr\n", m_pendingOffset);
    Send(text);
    return SendPendingImage();
}

Result PScriptRLE::SkipRows(int32_t count)
{
    // An image never spans skipped rows: what was collected is drawn first,
    // on the page it belongs to.
    Result r = m_header ? m_header->OpenPendingPage() : kOK;
    if (r == kOK)
        r = EmitPartialImage();
    // Added after the drawing, which overwrites the offset: 5 rows drawn and 40 skipped leave 45
    // owed.
    m_pendingOffset += count;
    return r;
}

// ---- Headers ---------------------------------------------------------------

namespace {

// Defines ul, which SendText uses in place of sh. It notes the point before and after showing the
// string, strokes a line between them at the font's own underline position and thickness, then
// restores the line width and end point.
const char kUnderline[] = "/ul {\r\ncurrentpoint\r\n/starty exch def\r\n/startx exch def\r\nshow\r\ncurrentpoint\r\n/endy exch def\r\n/endx exch def\r\ncurrentfont dup\r\n/FontMatrix get\r\nexch\r\n/FontInfo get dup\r\n/UnderlinePosition get\r\nexch\r\n/UnderlineThickness get\r\n3 -1 roll dtransform\r\n/UT exch def\r\n/UP exch def\r\n0 UP rmoveto\r\nstartx endx sub 0 rlineto\r\ncurrentlinewidth\r\nUT setlinewidth\r\nstroke\r\nsetlinewidth\r\nendx endy moveto\r\n} def\r\n";

} // namespace

HeaderPScript::HeaderPScript(PrintContext* context, Printer* printer)
    : Header(context, printer)
{
}

Result HeaderPScript::Printf(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return kMissingObject;
    // vsnprintf returns the full length even when the text was cut, so the count is limited to the
    // 1023 characters actually held.
    return Send(std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1)));
}

Result HeaderPScript::SendPageTransform()
{
    // One unit becomes one pixel: at 300 per inch the scale is 0.24 point. The origin then moves
    // to the top margin and the 180-degree rotation makes positive y run down the page. The words
    // "in" and "tr" come from the StartJob prologue, which must be sent first.
    Result r = Printf("72 %d div 72 %d div scale\n", m_mode->baseResX, m_mode->baseResY);
    if (r == kOK)
        r = Printf("%0.3f in %2.3f in tr\n180 rotate\n", m_context->LeftMargin(), m_context->PhysicalHeight() - m_context->TopMargin());
    if (r == kOK)
        r = Send("/DeviceRGB setcolorspace\n");
    return r;
}

Result HeaderPScript::StartJob()
{
    m_pagePending = 0;
    int32_t r = m_mode->baseResY;
    Result result = Printf("%%!PS\n/in {%d mul} def\n/tr {translate} def\n", r);
    if (result == kOK)
        result = Send("/sv {save} def\n/re {restore} def\n/sf {setfont} def\r\n/ff {findfont} def\r\n/scf {scalefont} def\r\n/sc {setcolor} def\r\n/mv {moveto} def\r\n/sh {show} def\r\n/ro {rotate} def\r\n");
    if (result == kOK)
        result = Send(kUnderline);
    if (result != kOK)
        return result;
    int32_t paper = m_context->paper();
    const char* name = paper == 0 ? "Letter" : paper == 1 ? "A4" : paper == 2 ? "Legal" : "Default";
    // PageSize is in whole points, cut off rather than rounded; a width of 8.5 inches gives 612.
    result = Printf("%%BeginFeature: *PageSize %s\n<< /PageSize [%d %d] /MediaType (%s) /ImagingBBox null >> setpagedevice\n%%EndFeature\n\n",
        name, static_cast<int>(m_context->PhysicalWidth() * 72), static_cast<int>(m_context->PhysicalHeight() * 72),
        m_mode->mediaType == mediaPhoto ? "VQ Glossy 220" : "Plain");
    if (result == kOK && m_context->mediaSource() != 6)
        result = Printf("<< /ManualFeed false /MediaPosition %d >> setpagedevice\n", 0);
    if (result == kOK && m_mode->colorMode == colorCompositeGray)
        result = Send("<</ProcessColorModel /DeviceGray>> setpagedevice\n");
    if (result != kOK)
        return result;
    if (m_mode->duplexMode == 2)
        result = Printf("%%BeginFeature: *Duplex %s\n<< /Duplex true /Tumble %s /LeadingEdge 3>> setpagedevice\n%%EndFeature\n\n", "DuplexNoTumble", "false");
    else if (m_mode->duplexMode == 1)
        result = Printf("%%BeginFeature: *Duplex %s\n<< /Duplex true /Tumble %s /LeadingEdge 3>> setpagedevice\n%%EndFeature\n\n", "DuplexTumble", "true");
    else
        result = Printf("%%BeginFeature: *Duplex false\n<< /Duplex false>> setpagedevice\n%%EndFeature\n\n");
    if (result != kOK)
        return result;
    // setpagedevice resets the graphics state, so the transform has to follow the last of those
    // calls.
    result = SendPageTransform();
    // Sets the row that the origin stands for. At 300 per inch with a half-inch top margin it is
    // 150, so a first row of 200 moves down by 50.
    m_firstWord = static_cast<int32_t>(static_cast<float>(r) * m_context->TopMargin());
    return result;
}

Result HeaderPScript::FormFeed()
{
    // Just notes the page end; PositionRow ejects the page when another row arrives. A form feed
    // followed by EndJob therefore gives one showpage and no blank sheet.
    m_pagePending = 1;
    return kOK;
}

Result HeaderPScript::PositionRow(int32_t row)
{
    if (m_pagePending) {
        m_pagePending = 0;
        m_firstWord = 0;
        Result r = Send("showpage\n\n");
        // showpage resets the coordinate system, so the transform must be sent again for the new
        // page.
        if (r == kOK)
            r = SendPageTransform();
        if (r != kOK)
            return r;
    }
    // Translations add up, so the difference from the last row is sent: row 100 followed by row
    // 108 moves by 8.
    Printf("0 %d tr\n", row - m_firstWord);
    m_firstWord = row;
    return kOK;
}

Result HeaderPScript::EndJob()
{
    m_pagePending = 0;
    return Send("showpage\n");
}

HeaderPScriptRLE::~HeaderPScriptRLE()
{
    // The cast requires a PScriptRLE printer that outlives its header; the call lets the printer
    // drop its link to this object.
    static_cast<PScriptRLE*>(m_printer)->ForgetHeader(this);
}

Result HeaderPScriptRLE::OpenPendingPage()
{
    auto* printer = static_cast<PScriptRLE*>(m_printer);
    if (!m_pagePending)
        return kOK;
    m_pagePending = 0;
    m_firstWord = 0;
    // Rows still being collected belong to the old page, so they are drawn before showpage ejects
    // it.
    Result r = printer->EmitPartialImage();
    if (r == kOK)
        r = Send("showpage\n\n");
    if (r == kOK)
        r = SendPageTransform();
    // Drawing the partial image left its height here, which means nothing on the new page, where
    // the origin is back at the top.
    printer->pendingOffset() = 0;
    return r;
}

Result HeaderPScriptRLE::PositionRow(int32_t row)
{
    auto* printer = static_cast<PScriptRLE*>(m_printer);
    Result r = OpenPendingPage();
    if (r != kOK)
        return r;
    // Moves by the offset the printer has gathered from image heights and skipped rows, not by the
    // difference between row numbers as the base class does.
    Printf("0 %d tr\n", printer->pendingOffset());
    printer->pendingOffset() = 0;
    m_firstWord = row;
    return kOK;
}

Result HeaderPScriptRLE::EndJob()
{
    m_pagePending = 0;
    Result r = static_cast<PScriptRLE*>(m_printer)->EmitPartialImage();
    // The page is ejected even if drawing the last image failed; the earlier error takes
    // precedence in the result.
    Result s = Send("showpage\n");
    return r != kOK ? r : s;
}

} // namespace trux
