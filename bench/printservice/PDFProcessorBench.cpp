// Time for the PDF job processor to plan the jobs of a 1,000-page PDF:
// from printPDFDocument (open the file, compare the neighbouring pages'
// media boxes of the range) to its first submission. The worst case for
// the decision is a document whose only differing page is the last one,
// so every pair is compared. The reference is pdfinfo (poppler-utils)
// reading the same file and printing every page's boxes, in a process of
// its own (its start-up included, measured on an empty run and shown).

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "PrintKit/PrintService/Documents/DocumentTestSettings.h"
#include "PrintKit/PrintService/Processor/MPPDFPrintJobProcessor.h"
#include "bench/support/Stopwatch.h"
#include "platform/foundation/testing/TemporaryFolder.h"
#include "platform/graphics/testing/PDFTestFiles.h"

namespace pdf_processor_bench {

constexpr int kPages = 1000;
constexpr int kRounds = 7;

using benchsupport::median;

// Seconds to plan, or a negative value when the plan was not the expected one.
double planOnce(const std::string& path, bool expectSeparate)
{
    auto printer = std::make_shared<GBPrinter>();
    auto info = document_test_settings::settingsWithPaper("Auto");
    info->setPageRange({ 0, kPages });
    info->setPageOrder(1);
    auto processor = std::make_shared<MPPDFPrintJobProcessor>();
    processor->setPrinter(printer);
    benchsupport::Stopwatch watch;
    double planned = -1;
    processor->setPDFSubmission([&](GBPrinter&, const std::string&, const std::shared_ptr<GBPrintInfo>&) {
        planned = watch.elapsed().seconds;
        // No job ends the run: only the plan is measured.
        return platform::Result<std::shared_ptr<GBPrintJob>>(std::shared_ptr<GBPrintJob>());
    });
    processor->printPDFDocument(platform::PDFFile::open(path), path, info);
    if (processor->isMultiJobs() != expectSeparate)
        return -1;
    return planned;
}

double runCommandSeconds(const std::string& command)
{
    benchsupport::Stopwatch watch;
    int status = std::system(command.c_str());
    if (status != 0)
        return -1;
    return watch.elapsed().seconds;
}

} // namespace pdf_processor_bench

int main()
{
    using namespace pdf_processor_bench;
    platform::testing::TemporaryFolder folder;
    std::vector<platform::testing::PDFTestPage> pages(kPages);
    for (auto& page : pages)
        page.rects = { { 72, 72, 200, 100, 0.2, 0.4, 0.6 } };
    std::string uniform = folder.file("uniform.pdf");
    pages.back().mediaBox[2] = 800;
    std::string lastDiffers = folder.file("last-differs.pdf");
    if (!platform::testing::writePDFTestFile(lastDiffers, pages))
        return 1;
    pages.back().mediaBox[2] = 612;
    if (!platform::testing::writePDFTestFile(uniform, pages))
        return 1;

    std::vector<double> separate, single, reference, startup;
    for (int round = 0; round < kRounds; ++round) {
        separate.push_back(planOnce(lastDiffers, true));
        single.push_back(planOnce(uniform, false));
        reference.push_back(runCommandSeconds("pdfinfo -f 1 -l " + std::to_string(kPages) + " -box '" + lastDiffers + "' > /dev/null"));
        startup.push_back(runCommandSeconds("pdfinfo -v > /dev/null 2>&1"));
    }
    for (const auto* series : { &separate, &single, &reference })
        if (std::any_of(series->begin(), series->end(), [](double v) { return v < 0; })) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
    double separateMs = median(separate) * 1e3, singleMs = median(single) * 1e3;
    double referenceMs = median(reference) * 1e3, startupMs = median(startup) * 1e3;
    std::printf("PDF processor, %d pages, median of %d runs\n", kPages, kRounds);
    std::printf("%-44s %10s %12s\n", "", "ms", "vs pdfinfo");
    std::printf("%-44s %10.2f %11.2fx\n", "plan: one job per page (all pairs compared)", separateMs, separateMs / referenceMs);
    std::printf("%-44s %10.2f %11.2fx\n", "plan: one job (same sizes, all compared)", singleMs, singleMs / referenceMs);
    std::printf("%-44s %10.2f %11.2fx\n", "reference: pdfinfo -box of every page", referenceMs, 1.0);
    std::printf("%-44s %10.2f\n", "  of which pdfinfo's start-up (pdfinfo -v)", startupMs);
    return 0;
}
