/*
 * Computes the expected raster by sending the input rows through the kit's own stages, chosen by
 * the flags of the print mode. The order is filter, colour matcher, scaler, halftoner, and last a
 * capture stage that copies what reaches it. The output position is shared: the capture stage
 * advances it for each row group, and ReferenceRaster advances it for skipped blank rows.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/tests/support/ReferenceRaster.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Scaler.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/WimbleFilter.h"

#include <memory>

namespace trux::testing {

namespace {

// The last stage: keeps every row it is handed, grouped as the printer
// receives them.
class CaptureStage : public Processor {
public:
    // Nothing is owned here: the halftoner, the map and the position must outlive the stage. The
    // halftoner may be null.
    CaptureStage(Halftoner* halftoner, std::map<long, std::vector<Bytes>>& out, long& position)
        : m_halftoner(halftoner)
        , m_out(out)
        , m_position(position)
    {
    }
    int Process(RowRecord* in) override
    {
        if (!in || !in->colorData)
            return 0;
        // Rows that follow the first of a group are filed under the same position. Without a
        // halftoner each row is a group of its own.
        bool newGroup = m_halftoner ? m_halftoner->FirstRowOfGroup() : true;
        if (newGroup)
            m_current = m_position++;
        m_out[m_current].emplace_back(in->colorData, in->colorData + in->colorSize);
        return 1;
    }
    Result FlushPending() override { return kOK; }
    const uint8_t* NextOutputRow(int32_t) override { return nullptr; }
    uint32_t OutputRowWidth(int32_t) override { return 0; }

private:
    Halftoner* m_halftoner;
    std::map<long, std::vector<Bytes>>& m_out;
    long& m_position;
    long m_current = 0;
};

} // namespace

std::map<long, std::vector<Bytes>> ReferenceRaster(PrintContext& context, const std::vector<const uint8_t*>& rows)
{
    std::map<long, std::vector<Bytes>> out;
    PrintMode* mode = context.selectedMode();
    SystemServices* services = context.services();
    uint32_t input = context.inputWidth();
    uint32_t output = context.outputWidth();
    // With a finer horizontal than vertical resolution the width is divided by their ratio. At 600
    // by 300, input 1200 and output 4800, r is 2 and the output becomes 2400. When X is below Y
    // the division gives 0 and the width stays.
    if (mode->baseResX != mode->baseResY) {
        uint32_t r = static_cast<uint32_t>(mode->baseResX / mode->baseResY);
        if (r && output / input >= r)
            output /= r;
    }
    // A whole factor is handed on as num over 1, so 2400 from 1200 becomes 2/1; 1500 from 1200
    // stays a fraction.
    uint32_t num = output, den = input;
    if (output % input == 0) {
        num = output / input;
        den = 1;
    }
    // Output rows per input row in thousandths: 1500 from 1200 gives 1250.
    uint32_t scale = static_cast<uint32_t>(static_cast<float>(output) / static_cast<float>(input) * 1000.0f);
    int32_t baseRatio = std::max(1, mode->baseResX / mode->baseResY);
    int32_t ratios[6];
    for (int p = 0; p < 6; ++p)
        ratios[p] = mode->perPlaneResolutions ? mode->resX[p] / mode->baseResX : 1;

    std::unique_ptr<TWimbleFilter> wimble;
    std::unique_ptr<ColorMatcher> matcher;
    std::unique_ptr<Halftoner> halftoner;
    auto scaler = std::make_unique<Scaler_Open>(services, input, num, den, mode->colorMatchFlag ? 0 : 1, mode->colorMatchFlag ? mode->inkCount : 3);
    Pipeline pipeline;
    if (mode->wimbleFlag) {
        // Uses the full output width, not the one reduced above. At 600 dpi and a factor of 2 the
        // threshold is 300 x 0.0876, cut to 26, less 2, so 24.
        float s = static_cast<float>(context.outputWidth()) / static_cast<float>(context.inputWidth());
        int32_t threshold = static_cast<int32_t>(static_cast<float>(mode->baseResX) / s * 0.0876f) - 2;
        wimble = std::make_unique<TWimbleFilter>(input, TWimbleFilter::eBGRPixelData, threshold, 3);
        pipeline.Append(wimble.get());
    }
    if (mode->colorMatchFlag) {
        matcher = std::make_unique<ColorMatcher_Open>(services, mode->colorMaps[0], mode->colorMaps[1], mode->colorMaps[2], mode->inkCount, input);
        pipeline.Append(matcher.get());
    }
    if (mode->scaleFlag)
        pipeline.Append(scaler.get());
    if (mode->colorMatchFlag) {
        halftoner = std::make_unique<Halftoner_Open>(services, mode, output, ratios, baseRatio, 1);
        pipeline.Append(halftoner.get());
    }
    long position = 0;
    CaptureStage capture(halftoner.get(), out, position);
    pipeline.Append(&capture);

    bool everyRow = context.printer()->SendsEveryRow() == 1;
    Bytes white(size_t(input) * 3, 0xFF);
    uint32_t skip = 0, blankRun = 0;
    for (const uint8_t* row : rows) {
        const uint8_t* colour = row;
        if (!row) {
            // A blank row is normally only counted as a gap, but the 200th in a run goes out as
            // white, as do all of them on printers that need each row.
            if (everyRow || ++blankRun >= 200) {
                blankRun = 0;
                colour = white.data();
            } else {
                skip += scale;
            }
            // Must come before the position moves, so that rows still held in the stages land
            // above the gap.
            pipeline.Drain(0);
            if (!colour)
                continue;
        } else {
            blankRun = 0;
        }
        // The remainder is carried: three blanks at 1250 make 3750, which moves 3 rows and keeps
        // 750 for the next gap. Blanks at the end of the page never move the position.
        if (skip >= 1000) {
            position += skip / 1000;
            skip %= 1000;
        }
        Processor* head = pipeline.head();
        head->input = RowRecord();
        head->input.colorData = colour;
        head->input.colorSize = input * 3;
        pipeline.RunRow(0, &head->input);
    }
    pipeline.Drain(0);
    if (everyRow) {
        // The page's closing blank row goes out as white on such printers.
        Processor* head = pipeline.head();
        head->input = RowRecord();
        head->input.colorData = white.data();
        head->input.colorSize = input * 3;
        pipeline.RunRow(0, &head->input);
        pipeline.Drain(0);
    }
    return out;
}

} // namespace trux::testing
