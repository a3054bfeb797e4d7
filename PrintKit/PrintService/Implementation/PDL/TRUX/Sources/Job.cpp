/*
 * Drives a print job from its header to its closing reset. Build sends the job header and then
 * chains the stages the mode asks for, with the raster sender at the end. SendRow puts each row
 * into the head of the chain, and RunRow carries every resulting row down to the sender before
 * fetching the next. Blank rows are mostly not sent but added up as a skip that moves the shared
 * row position. The job owns the stages; the pipeline just points at them, and the destructor
 * finishes any open page before freeing them.
 */
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Job.h"

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/ColorMatcher.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Compressor.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Halftoner.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Header.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintContext.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Printer.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Scaler.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/SystemServices.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/WimbleFilter.h"

#include <cstring>
#include <new>

namespace trux {

ColorMatcher* NewColorMatcher(SystemServices* services, const ColorMap* map1, const ColorMap* map2, const ColorMap* map3, uint32_t inkCount, uint32_t rowWidth)
{
    return new (std::nothrow) ColorMatcher_Open(services, map1, map2, map3, inkCount, rowWidth);
}

Halftoner* NewHalftoner(SystemServices* services, const PrintMode* mode, uint32_t outputWidth, const int32_t ratios[6], int32_t baseRatio, int32_t method)
{
    return new (std::nothrow) Halftoner_Open(services, mode, outputWidth, ratios, baseRatio, method);
}

// ---- Pipeline --------------------------------------------------------------

void Pipeline::Append(Processor* stage)
{
    if (!m_nodes.empty())
        stage->previous = m_nodes.back().stage;
    // The node keeps a plain pointer, so the stage must outlive its use in the chain.
    m_nodes.push_back({ stage, kOK });
}

bool Pipeline::FetchInto(size_t node)
{
    Processor* stage = m_nodes[node].stage;
    Processor* next = m_nodes[node + 1].stage;
    // The rows are fetched before their widths are asked for, because the halftoner answers for
    // the row it delivered last.
    const uint8_t* black = stage->NextOutputRow(Processor::planeBlack);
    const uint8_t* color = stage->NextOutputRow(Processor::planeColor);
    if (!black && !color)
        return false;
    // Overwrites the next stage's input in place, so that stage must be done with its previous row
    // by now.
    next->input.blackData = black;
    next->input.colorData = color;
    next->input.colorSize = color ? stage->OutputRowWidth(Processor::planeColor) : 0;
    next->input.blackSize = black ? stage->OutputRowWidth(Processor::planeBlack) : 0;
    return true;
}

Result Pipeline::RunRow(size_t node, RowRecord* input)
{
    Node& n = m_nodes[node];
    n.result = kOK;
    int produced = n.stage->Process(input);
    // A stage reports a failure of its own work (the raster sender's sends)
    // through its result.
    n.result = n.stage->result;
    // Works depth first: one output row passes through all later stages before the next is
    // fetched. The raster sender depends on this when it asks the halftoner whether the current
    // row opens or closes a group. A stage that answers 0 ends the descent, but its result is
    // still reported.
    if (produced && n.result == kOK && node + 1 < m_nodes.size()) {
        while (FetchInto(node)) {
            Result r = RunRow(node + 1, &m_nodes[node + 1].stage->input);
            if (r != kOK) {
                n.result = r;
                return r;
            }
        }
    }
    return n.result;
}

Result Pipeline::Drain(size_t node)
{
    Node& n = m_nodes[node];
    // A stage is flushed and its late rows sent on before the next stage is flushed in turn; the
    // other way round, those rows could get stuck downstream.
    n.result = n.stage->FlushPending();
    if (node + 1 >= m_nodes.size() || n.result != kOK)
        return n.result;
    while (FetchInto(node)) {
        n.result = RunRow(node + 1, &m_nodes[node + 1].stage->input);
        if (n.result != kOK)
            return n.result;
    }
    n.result = Drain(node + 1);
    return n.result;
}

// ---- Raster sender -----------------------------------------------------------

RasterSender::RasterSender(Printer* printer, PrintContext*, Job* job, Halftoner* halftoner)
    : m_printer(printer)
    , m_job(job)
    , m_halftoner(halftoner)
{
}

void RasterSender::AdvanceRow()
{
    // A reference to the job's own counter, so blank rows skipped by SendRow and rows sent here
    // move the same position. The current value is sent first and then advanced.
    uint32_t& position = m_job->rowPosition();
    lastResult = m_job->header()->PositionRow(static_cast<int32_t>(position));
    ++position;
}

int RasterSender::Process(RowRecord* in)
{
    result = kOK;
    // An empty record takes up one output row without sending raster data.
    if (!in || in->empty()) {
        AdvanceRow();
        result = lastResult;
        return 0;
    }
    int32_t lastPlane;
    // All plane rows of one halftoned row share a position, so just the first of the group moves
    // it: seven plane rows cause one move. Without a halftoner each row is a group of its own.
    if (m_halftoner) {
        lastPlane = m_halftoner->LastRowOfGroup();
        if (m_halftoner->FirstRowOfGroup())
            AdvanceRow();
    } else {
        AdvanceRow();
        lastPlane = 1;
    }
    result = m_printer->SendRasterRow(*in, lastPlane);
    return result == kOK ? 1 : 0;
}

// ---- Job -------------------------------------------------------------------

Job::Job(PrintContext* context)
    : m_context(context)
{
    // A constructor cannot return a failure, so callers have to read result(). kWarnModeDiffers
    // still means a fully built job.
    m_result = Build();
}

Result Job::Build()
{
    m_services = m_context->services();
    m_printer = m_context->printer();
    m_mode = m_context->selectedMode();
    if (!m_printer)
        return kNoPrinter;
    // Checked before the header is created, as the header's constructor relies on a selected mode.
    if (!m_mode)
        return kMissingObject;
    m_printer->setFinalSend(false);

    // A mode of 1200 by 600 gives 2. The halftoner uses this to stretch each pixel sideways.
    m_baseRatio = m_mode->baseResY ? m_mode->baseResX / m_mode->baseResY : 1;
    if (m_baseRatio <= 0)
        m_baseRatio = 1;
    // A plane at 1200 in a mode with a base of 600 gets 2, which the halftoner turns into doubled
    // rows and dots.
    for (int p = 0; p < 6; ++p)
        m_planeRatios[p] = (m_mode->perPlaneResolutions && m_mode->baseResX) ? m_mode->resX[p] / m_mode->baseResX : 1;

    m_header = m_printer->NewHeader(m_context);
    if (!m_header)
        return kOutOfMemory;
    m_inputWidth = m_context->inputWidth();
    // Must be ruled out here, because BuildPipeline divides by the input width.
    if (m_inputWidth == 0)
        return kNoInputWidth;
    m_whiteRow = static_cast<uint8_t*>(m_services->AllocateMemory(size_t(m_inputWidth) * 3));
    if (!m_whiteRow)
        return kOutOfMemory;
    // White in RGB, three bytes a pixel; SendRow uses it when a blank row has to be sent as data.
    memset(m_whiteRow, 0xFF, size_t(m_inputWidth) * 3);
    Result r = m_printer->Flush(10000);
    if (r != kOK)
        return r;
    r = m_header->SendJobHeader();
    if (r != kOK)
        return r;
    // Read after the job header has gone out, so a header may set its starting row while sending.
    m_rowPosition = static_cast<uint32_t>(m_header->firstWord());
    r = BuildPipeline();
    if (r != kOK)
        return r;
    if (!m_context->PensSuitMode(1))
        return kWarnModeDiffers;
    return kOK;
}

Result Job::BuildPipeline()
{
    uint32_t output = m_context->outputWidth();
    uint32_t input = m_inputWidth;
    // Takes the sideways ratio out of the scaling, because the halftoner puts it back. At 1200 by
    // 600 an output of 9600 from an input of 2400 becomes 4800, and the halftoner widens that to
    // 9600 dots again. It is done only if the scale left over is at least 1.
    if (m_mode->baseResX != m_mode->baseResY && m_mode->baseResY) {
        uint32_t r = static_cast<uint32_t>(m_mode->baseResX / m_mode->baseResY);
        if (r && output / input >= r)
            output /= r;
    }
    m_outputWidth = output;
    uint32_t numerator = output, denominator = input;
    // A whole-number scale is reduced to n over 1: 4800 from 2400 is passed as 2 / 1, while 5100
    // from 2400 stays as it is.
    if (output % input == 0) {
        numerator = output / input;
        denominator = 1;
    }
    // Output rows for each input row in thousandths, so 5100 from 2400 gives 2125. SendRow adds
    // this up over blank rows.
    m_scale = static_cast<uint32_t>(static_cast<float>(output) / static_cast<float>(input) * 1000.0f);
    // Created even if the mode does not scale; scaleFlag decides below whether it joins the chain.
    // After colour matching it handles one plane for each ink, otherwise three colour components.
    auto* scaler = new (std::nothrow) Scaler_Open(m_services, input, numerator, denominator, m_mode->colorMatchFlag ? 0 : 1,
        m_mode->colorMatchFlag ? static_cast<uint32_t>(m_mode->inkCount) : 3u);
    if (!scaler)
        return kOutOfMemory;
    // Stored in the member before its result is checked, as are the stages below, so the
    // destructor frees it if the build stops here.
    m_scaler = scaler;
    if (scaler->result != kOK)
        return scaler->result;

    // Kept local until the chain is complete. After a failed build m_pipeline stays null and
    // SendRow answers kMissingObject.
    auto pipeline = std::make_unique<Pipeline>();
    Processor* last = nullptr;
    auto lastWidth = [&]() { return last ? last->MaxOutputRowWidth(Processor::planeColor) : input; };
    auto append = [&](Processor* stage) {
        pipeline->Append(stage);
        last = stage;
    };

    if (m_mode->wimbleFlag) {
        float s = static_cast<float>(m_context->outputWidth()) / static_cast<float>(m_context->inputWidth());
        // At a base resolution of 600 and a scale of 2 this is 300 * 0.0876 = 26.28, cut to 26,
        // less 2: 24. The scale here uses the full output width, before the ratio was taken out.
        int32_t threshold = static_cast<int32_t>(static_cast<float>(m_mode->baseResX) / s * 0.0876f) - 2;
        m_wimble = new (std::nothrow) TWimbleFilter(input, TWimbleFilter::eBGRPixelData, threshold, 3);
        if (!m_wimble)
            return kOutOfMemory;
        if (m_wimble->result != kOK)
            return m_wimble->result;
        // Goes ahead of the colour matcher because it works on three-byte BGR pixels, not on inks.
        append(m_wimble);
    }
    if (m_mode->colorMatchFlag) {
        m_colorMatcher = NewColorMatcher(m_services, m_mode->colorMaps[0], m_mode->colorMaps[1], m_mode->colorMaps[2],
            static_cast<uint32_t>(m_mode->inkCount), input);
        if (!m_colorMatcher)
            return kOutOfMemory;
        if (m_colorMatcher->result != kOK)
            return m_colorMatcher->result;
        append(m_colorMatcher);
    }
    if (m_mode->scaleFlag)
        append(m_scaler);
    if (m_mode->colorMatchFlag) {
        m_halftoner = NewHalftoner(m_services, m_mode, output, m_planeRatios, m_baseRatio, 1);
        if (!m_halftoner)
            return kOutOfMemory;
        if (m_halftoner->result != kOK)
            return m_halftoner->result;
        append(m_halftoner);
    }
    if (m_mode->compressFlag) {
        // The widest row of the stage before, or the input width in pixels if no stage has been
        // added yet.
        uint32_t width = lastWidth();
        uint32_t size = m_halftoner ? width * 36 : width;
        m_colorCompressor = m_printer->NewCompressor(size);
        if (!m_colorCompressor)
            return kOutOfMemory;
        if (m_colorCompressor->result != kOK)
            return m_colorCompressor->result;
        m_colorCompressor->plane = Processor::planeColor;
        append(m_colorCompressor);
        // Takes the width as three bytes a pixel and packs one bit for each: 7200 bytes are 2400
        // pixels and 300 bytes of black.
        if (m_printer->BlackPlaneSeparate() && (width / 3 + 7) / 8 > 0) {
            m_blackCompressor = m_printer->NewBlackCompressor((width / 3 + 7) / 8, 1);
            if (!m_blackCompressor)
                return kOutOfMemory;
            if (m_blackCompressor->result != kOK)
                return m_blackCompressor->result;
            m_blackCompressor->plane = Processor::planeBlack;
            append(m_blackCompressor);
        }
    }
    m_sender = new (std::nothrow) RasterSender(m_printer, m_context, this, m_halftoner);
    if (!m_sender)
        return kOutOfMemory;
    // Has to be last, since it yields no rows of its own.
    append(m_sender);
    m_pipeline = std::move(pipeline);
    return kOK;
}

Result Job::SendRow(const uint8_t* black, const uint8_t* color)
{
    if (!m_pageStarted) {
        m_pageStarted = 1;
        if (m_header)
            m_header->StartPage();
    }
    if (!m_pipeline)
        return kMissingObject;
    bool data = black || color;
    if (data) {
        m_blankRows = 0;
        m_pageHasData = 1;
    } else {
        // A blank row becomes a real white row if the printer wants every row, or on the 200th
        // blank in a run. At a scale of 2000, the first 199 blanks add up to 398 output rows to
        // skip, and the 200th is then printed as white.
        if (m_printer->SendsEveryRow() == 1 || ++m_blankRows >= 200) {
            m_blankRows = 0;
            color = m_whiteRow;
        } else {
            m_blankSkip += m_scale;
        }
        // Sends out whatever the stages still hold before the position jumps past the gap. It also
        // restarts the halftoner's dither pattern.
        Result r = m_pipeline->Drain(0);
        if (r != kOK)
            return r;
    }
    ++m_inputRows;
    if (!black && !color)
        return kOK;
    // A whole skipped row moves the position (a lone blank row included).
    if (m_blankSkip >= 1000) {
        // Whole rows are skipped and the remainder is carried over: three blanks at a scale of
        // 2125 make 6375, so 6 rows are skipped and 375 stays for the next gap.
        uint32_t rows = m_blankSkip / 1000;
        m_rowPosition += rows;
        Result r = m_printer->SkipRows(static_cast<int32_t>(rows));
        if (r != kOK)
            return r;
        m_blankSkip %= 1000;
    }
    Processor* head = m_pipeline->head();
    // Separate black is passed on except with three or six inks, where it is dropped.
    if (black && m_mode->inkCount != 3 && m_mode->inkCount != 6) {
        if (!m_blackBuffer) {
            m_blackBuffer = static_cast<uint8_t*>(m_services->AllocateMemory(m_inputWidth));
            if (!m_blackBuffer)
                return kOutOfMemory;
        }
        memset(m_blackBuffer, 0, m_inputWidth);
        // Unpacks the 1-bit row, leftmost pixel in the high bit, into the one byte a pixel that
        // the halftoner tests. The first byte 0xA0 sets pixels 0 and 2.
        for (uint32_t x = 0; x < m_inputWidth; ++x)
            if (black[x / 8] & (0x80 >> (x % 8)))
                m_blackBuffer[x] = 1;
        head->input.blackSize = m_inputWidth;
        head->input.blackData = m_blackBuffer;
    } else {
        head->input.blackSize = 0;
        head->input.blackData = nullptr;
    }
    head->input.colorSize = color ? m_inputWidth * 3 : 0;
    head->input.colorData = color;
    return m_pipeline->RunRow(0, &head->input);
}

Result Job::EndPageRows()
{
    // A blank row stands for the end of the page, as it makes SendRow drain the stages.
    Result r = SendRow(nullptr, nullptr);
    // A printer that takes every row gets the closing blank row as white;
    // drain it too, so that no row of this page waits in a stage for the
    // next page.
    if (r == kOK && m_pipeline && m_printer->SendsEveryRow() == 1)
        r = m_pipeline->Drain(0);
    return r;
}

Result Job::FinishPage()
{
    // Set before the closing row goes out, so the header already has it while that row is sent.
    if (m_printer->SendsEveryRow() == 1 && m_header)
        m_header->setLastRow(1);
    Result r = EndPageRows();
    m_pageStarted = 0;
    // Cleared even on failure. Later pages count from 0, whereas the first began at the header's
    // firstWord.
    m_rowPosition = 0;
    if (r != kOK)
        return r;
    // A media source of -1 gets no form feed.
    if (m_context->mediaSource() != -1) {
        r = m_header->FormFeed();
        if (r != kOK)
            return r;
    }
    // Reached only after success. Any skip left over from blank rows at the foot of the page is
    // dropped here, and after a failure m_pageHasData stays set so that EndJob tries to close the
    // page again.
    m_inputRows = 0;
    m_blankSkip = 0;
    m_blankRows = 0;
    m_pageHasData = 0;
    return m_context->PensSuitMode(1) ? kOK : kWarnModeDiffers;
}

void Job::EndJob()
{
    if (!m_header)
        return;
    if (m_pageHasData && m_pipeline) {
        int32_t source = m_context->mediaSource();
        // Source -1 would suppress the form feed, so 7 is put in while the last page is closed.
        // The caller's value is restored below.
        if (source == -1)
            m_context->setMediaSourceValue(7);
        if (m_printer->SendsEveryRow() == 1)
            m_header->setLastRow(1);
        EndPageRows();
        m_pageStarted = 0;
        m_rowPosition = 0;
        if (m_context->mediaSource() != -1 && m_header->FormFeed() == kOK) {
            m_inputRows = 0;
            m_blankSkip = 0;
            m_blankRows = 0;
            m_pageHasData = 0;
            m_context->PensSuitMode(1);
        }
        m_context->setMediaSourceValue(source);
    }
    m_header->EndJob();
}

Job::~Job()
{
    // Must come first, since closing the page still runs rows through the stages and the header.
    if (m_printer && m_header)
        EndJob();
    delete m_sender;
    delete m_halftoner;
    delete m_colorMatcher;
    if (m_services) {
        m_services->ReleaseMemory(m_whiteRow);
        m_services->ReleaseMemory(m_blackBuffer);
    }
    delete m_scaler;
    delete m_wimble;
    // Holds only plain pointers and does not touch the stages already deleted.
    m_pipeline.reset();
    delete m_header;
    if (m_printer) {
        // The printer has to drop its references before the compressors are deleted.
        m_printer->ForgetCompressor(m_colorCompressor);
        m_printer->ForgetCompressor(m_blackCompressor);
    }
    delete m_colorCompressor;
    delete m_blackCompressor;
    if (m_printer) {
        // The final flag was cleared in Build. The empty send gives the printer one call with it
        // set, after all the job's bytes have gone.
        m_printer->setFinalSend(true);
        static const uint8_t nothing = 0;
        m_printer->Send(&nothing, 0);
    }
}

} // namespace trux
