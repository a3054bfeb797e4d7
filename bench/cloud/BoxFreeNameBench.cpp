// The free name after an upload's name was taken in a Box root of 10,000
// names, 100 of them taken ("report.pdf", "report(1).pdf" ..
// "report(99).pdf", spread among the others): the storage's pick against a
// one-pass pick (one walk over the names marking the numbers in use, then
// the first number not marked), and, for scale, the rescan the design
// describes (every candidate checked from the first name again).
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/Box/MPBoxUploadName.h"
#include "bench/support/Stopwatch.h"

namespace box_free_name_bench {

std::vector<std::string> listing()
{
    std::vector<std::string> names;
    names.reserve(10000);
    names.push_back("report.pdf");
    for (int n = 1; n < 100; ++n)
        names.push_back("report(" + std::to_string(n) + ").pdf");
    for (int i = 0; names.size() < 10000; ++i)
        names.push_back("document " + std::to_string(i) + (i % 3 ? ".pdf" : ".docx"));
    std::mt19937 random(44);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// One walk marks the numbers "<stem>(<n>)<ext>" in use; the first free wins.
std::string onePassPick(const std::string& stem, const std::string& extension, const std::vector<std::string>& names)
{
    std::vector<bool> used(names.size() + 2, false);
    const std::string open = stem + "(";
    const std::string close = ")" + extension;
    for (const auto& name : names) {
        if (name.size() <= open.size() + close.size() || name.compare(0, open.size(), open) != 0
            || name.compare(name.size() - close.size(), close.size(), close) != 0)
            continue;
        const std::string digits = name.substr(open.size(), name.size() - open.size() - close.size());
        if (digits.empty() || digits.size() > 9 || digits[0] == '0' || !std::all_of(digits.begin(), digits.end(), ::isdigit))
            continue;
        const std::size_t n = std::stoul(digits);
        if (n < used.size())
            used[n] = true;
    }
    std::size_t n = 1;
    while (used[n])
        ++n;
    return stem + "(" + std::to_string(n) + ")" + extension;
}

// The design's words: the number goes up and the check starts again from the first name.
std::string rescanPick(const std::string& source, const std::vector<std::string>& names)
{
    for (long n = 1;; ++n) {
        const std::string candidate = MPBoxUploadName::candidateName(source, n);
        if (std::find(names.begin(), names.end(), candidate) == names.end())
            return candidate;
    }
}

template <class F>
double medianMicroseconds(F pick, int rounds)
{
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        benchsupport::Stopwatch watch;
        pick();
        times.push_back(watch.elapsed().seconds * 1e6);
    }
    return benchsupport::median(times);
}

} // namespace box_free_name_bench

int main()
{
    using namespace box_free_name_bench;
    const auto names = listing();
    const std::string ours = MPBoxUploadName::uniqueUploadName("report.pdf", names);
    const std::string reference = onePassPick("report", ".pdf", names);
    const std::string rescan = rescanPick("report.pdf", names);
    if (ours != reference || ours != rescan || ours != "report(100).pdf") {
        std::printf("the picks disagree: %s, %s, %s\n", ours.c_str(), reference.c_str(), rescan.c_str());
        return 1;
    }
    constexpr int kRounds = 201;
    const double oursTime = medianMicroseconds([&] { return MPBoxUploadName::uniqueUploadName("report.pdf", names); }, kRounds);
    const double referenceTime = medianMicroseconds([&] { return onePassPick("report", ".pdf", names); }, kRounds);
    const double rescanTime = medianMicroseconds([&] { return rescanPick("report.pdf", names); }, 21);
    std::printf("Box free name among 10,000 names, 100 taken (%s): storage %.0f us, one-pass pick %.0f us, ratio %.2f; "
                "the design's rescan %.0f us\n",
        ours.c_str(), oursTime, referenceTime, oursTime / referenceTime, rescanTime);
    return 0;
}
