#pragma once
// Names for uploads to Box: whether Box takes a name, and the first free
// "<base>(<n>).<extension>" after a name turned out to be taken.
// Thread-safe (pure functions).

#include <string>
#include <string_view>
#include <vector>

namespace MPBoxUploadName {

// Box refuses names holding a backslash.
[[nodiscard]] bool boxUploadingCompatible(std::string_view name);

// The first of "<base>(1).<ext>", "<base>(2).<ext>", ... that no name of
// `taken` equals (exact, case-sensitive; files and folders alike). The
// extension is what follows the last dot, unless that dot opens or ends the
// name: "report.pdf" gives "report(1).pdf", "README" and "notes." give
// "README(1)" and "notes.(1)", ".profile" gives ".profile(1)". The source
// name itself is never offered.
[[nodiscard]] std::string uniqueUploadName(std::string_view sourceName, const std::vector<std::string>& taken);

// The candidate with number n.
[[nodiscard]] std::string candidateName(std::string_view sourceName, long n);

} // namespace MPBoxUploadName
