#pragma once
// Tells which record of the printer's job list is the job this phone sent.
// The records carry no job name and no sender, only the job's path,
// category, state, blocking alert and string id, so ours is told by its
// history instead:
// - every record listed when our job started belongs to somebody else
//   (the list read at each job start adds to that set);
// - a record followed for an earlier job of the run is not the later job's;
// - ours is a print record in "Processing" that is none of those, and only
//   when exactly one such record is listed: with two or more new ones we
//   cannot tell, and following none is better than following another
//   client's job (its end would end ours, and Cancel would cancel it).
// A value used on the main thread.

#include <memory>
#include <set>
#include <string>

#include "devices/MPDeviceJobsManager.h"

class MPPrinterJobRecordMatcher {
public:
    // The list read when one of our jobs started.
    void noteJobsListedAtStart(const MPDeviceJobList::JobList& jobs);
    // The record followed for one of our jobs; never ours again.
    void noteFollowed(const IMPJob& job);
    // Our record in a later list, or null.
    [[nodiscard]] std::shared_ptr<IMPJob> ourJob(const MPDeviceJobList::JobList& jobs) const;
    // The path is listed as somebody else's.
    [[nodiscard]] bool isKnownForeign(const std::string& URL) const { return m_foreign.count(URL) > 0; }

private:
    std::set<std::string> m_foreign;
};
