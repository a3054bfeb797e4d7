#pragma once
// Turns the application's RGB rows into the printer's byte stream for one
// print job: sends the job header at construction, pushes every row through
// the pipeline the print mode asks for, ends pages and the job.

#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/PrintMode.h"
#include "PrintKit/PrintService/Implementation/PDL/TRUX/Sources/Processor.h"

#include <memory>
#include <vector>

namespace trux {

class ColorMatcher;
class Compressor;
class Halftoner;
class Header;
class Job;
class PrintContext;
class Printer;
class Scaler;
class SystemServices;
class TWimbleFilter;

// A chain of stages; each node runs its stage and hands the stage's output
// rows to the next node.
class Pipeline {
public:
    void Append(Processor* stage);
    bool empty() const { return m_nodes.empty(); }
    Processor* head() const { return m_nodes.empty() ? nullptr : m_nodes.front().stage; }
    Result RunRow(size_t node, RowRecord* input);
    Result Drain(size_t node);

private:
    struct Node {
        Processor* stage;
        Result result = kOK;
    };
    // Fetches the stage's next black and colour rows into the next stage's
    // input; false when both are null.
    bool FetchInto(size_t node);

    std::vector<Node> m_nodes;
};

// The last stage: hands each finished plane row to the printer.
class RasterSender : public Processor {
public:
    RasterSender(Printer* printer, PrintContext* context, Job* job, Halftoner* halftoner);
    int Process(RowRecord* input) override;
    Result FlushPending() override { return kOK; }
    const uint8_t* NextOutputRow(int32_t) override { return nullptr; }
    uint32_t OutputRowWidth(int32_t) override { return 0; }

    Result lastResult = kOK;

private:
    void AdvanceRow();

    Printer* m_printer;
    Job* m_job;
    Halftoner* m_halftoner;
};

class Job {
public:
    explicit Job(PrintContext* context);
    ~Job();
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // Colour: one row of the input width, 3 bytes a pixel; black: 1-bit
    // black pixels or null. Both null is a blank row.
    Result SendRow(const uint8_t* black, const uint8_t* color);
    Result FinishPage();

    Result result() const { return m_result; }
    Header* header() const { return m_header; }
    uint32_t inputWidth() const { return m_inputWidth; }
    uint32_t outputWidth() const { return m_outputWidth; }
    uint32_t& rowPosition() { return m_rowPosition; }

private:
    Result Build();
    Result BuildPipeline();
    Result EndPageRows();
    void EndJob();

    Result m_result = kOK;
    PrintContext* m_context;
    SystemServices* m_services = nullptr;
    Printer* m_printer = nullptr;
    std::unique_ptr<Pipeline> m_pipeline;
    RasterSender* m_sender = nullptr;
    Halftoner* m_halftoner = nullptr;
    ColorMatcher* m_colorMatcher = nullptr;
    Scaler* m_scaler = nullptr;
    Compressor* m_colorCompressor = nullptr;
    Compressor* m_blackCompressor = nullptr;
    Header* m_header = nullptr;
    TWimbleFilter* m_wimble = nullptr;
    PrintMode* m_mode = nullptr;
    uint32_t m_blankSkip = 0;
    uint32_t m_blankRows = 0;
    uint32_t m_inputRows = 0;
    uint8_t* m_whiteRow = nullptr;
    uint8_t* m_blackBuffer = nullptr;
    uint32_t m_rowPosition = 0;
    int32_t m_pageHasData = 0;
    int32_t m_baseRatio = 1;
    int32_t m_planeRatios[6] = { 1, 1, 1, 1, 1, 1 };
    uint32_t m_outputWidth = 0;
    uint32_t m_inputWidth = 0;
    uint32_t m_scale = 1000;
    int32_t m_pageStarted = 0;
    RowRecord m_headInput;
};

// Factories the job builds its stages with (null only when allocation fails).
ColorMatcher* NewColorMatcher(SystemServices* services, const ColorMap* map1, const ColorMap* map2, const ColorMap* map3, uint32_t inkCount, uint32_t rowWidth);
Halftoner* NewHalftoner(SystemServices* services, const PrintMode* mode, uint32_t outputWidth, const int32_t ratios[6], int32_t baseRatio, int32_t method);

} // namespace trux
