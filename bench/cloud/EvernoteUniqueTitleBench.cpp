// The unique title of a new note in a notebook of 10,000 notes (ten pages
// of 1,000), 100 of them taken (the title "T", then "T (1)", "T (1) (2)"
// .. each clash adds its counter to the candidate before it, spread among
// the others): the upload's pick against a one-pass pick (every title into
// a hash set, then the candidates tried in turn), and, for scale, the
// rescan the design describes (every candidate checked from the first note
// again).
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "ContentProviders/DocumentsStorage/CloudStorage/Evernote/MPEvernoteNoteUpload.h"
#include "bench/support/Stopwatch.h"

namespace evernote_unique_title_bench {

namespace evernote = platform::cloud::evernote;

const std::string kTitle = "Note: 2026_12_17 04-00-00";

std::string nextCandidate(const std::string& candidate, long counter)
{
    std::string next = candidate;
    next += " (";
    next += std::to_string(counter);
    next += ')';
    return next;
}

std::vector<std::string> titles()
{
    std::vector<std::string> all;
    all.reserve(10000);
    std::string candidate = kTitle;
    for (long counter = 1; all.size() < 100; ++counter) {
        all.push_back(candidate);
        candidate = nextCandidate(candidate, counter);
    }
    for (int i = 0; all.size() < 10000; ++i)
        all.push_back("Note: 2026_11_" + std::to_string(10 + i % 20) + " 09-" + std::to_string(10 + i / 1000) + "-" + std::to_string(i % 1000));
    std::mt19937 random(151);
    std::shuffle(all.begin(), all.end(), random);
    return all;
}

std::vector<evernote::NoteList> pages(const std::vector<std::string>& all)
{
    std::vector<evernote::NoteList> lists(10);
    for (std::size_t i = 0; i < all.size(); ++i) {
        evernote::Note note;
        note.title = all[i];
        lists[i / 1000].notes.push_back(std::move(note));
    }
    return lists;
}

std::string onePassPick(const std::vector<evernote::NoteList>& lists)
{
    std::unordered_set<std::string> taken;
    for (const auto& list : lists)
        for (const auto& note : list.notes)
            taken.insert(note.title);
    std::string candidate = kTitle;
    for (long counter = 1; taken.count(candidate); ++counter)
        candidate = nextCandidate(candidate, counter);
    return candidate;
}

std::string rescanPick(const std::vector<evernote::NoteList>& lists)
{
    std::string candidate = kTitle;
    long counter = 0;
    for (bool again = true; again;) {
        again = false;
        for (const auto& list : lists)
            for (const auto& note : list.notes)
                if (!again && note.title == candidate)
                    again = true;
        if (again)
            candidate = nextCandidate(candidate, ++counter);
    }
    return candidate;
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

} // namespace evernote_unique_title_bench

int main()
{
    using namespace evernote_unique_title_bench;
    const auto lists = pages(titles());
    const std::string ours = MPEvernoteNoteUpload::uniqueTitle(kTitle, lists);
    const std::string reference = onePassPick(lists);
    const std::string rescan = rescanPick(lists);
    if (ours != reference || ours != rescan || ours.size() <= kTitle.size()) {
        std::printf("the picks disagree: %s, %s, %s\n", ours.c_str(), reference.c_str(), rescan.c_str());
        return 1;
    }
    constexpr int kRounds = 201;
    const double oursTime = medianMicroseconds([&] { return MPEvernoteNoteUpload::uniqueTitle(kTitle, lists); }, kRounds);
    const double referenceTime = medianMicroseconds([&] { return onePassPick(lists); }, kRounds);
    const double rescanTime = medianMicroseconds([&] { return rescanPick(lists); }, 11);
    std::printf("Evernote unique title among 10,000 notes, 100 taken: upload %.0f us, one-pass pick %.0f us, ratio %.2f; "
                "the design's rescan %.0f us\n",
        oursTime, referenceTime, oursTime / referenceTime, rescanTime);
    return 0;
}
