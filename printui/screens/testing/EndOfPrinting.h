#pragma once
// A print screen delegate that records how printing ended: the processors
// handed back and the finish calls, in order.

#include <memory>
#include <vector>

#include "PrintKit/PrintService/Processor/MPJobProcessor.h"
#include "printui/GBPrinting.h"

namespace printui_screens_testing {

struct EndOfPrinting : GBPrintViewControllerDelegate {
    void printControllerDidCompleteJobProcessor(GBPrintViewController&, const std::shared_ptr<MPJobProcessor>& processor) override
    {
        completed.push_back(processor);
    }
    void printControllerDidFinishPrinting(GBPrintViewController&) override { ++finished; }
    std::vector<std::shared_ptr<MPJobProcessor>> completed;
    int finished { 0 };
};

} // namespace printui_screens_testing
