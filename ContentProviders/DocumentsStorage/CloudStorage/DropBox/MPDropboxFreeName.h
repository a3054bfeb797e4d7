#pragma once
// The name an upload takes so that it clashes with no file of the
// destination folder: the asked name when free, else "<stem> (<n>)" with
// the asked name's extension (one blank before the parenthesis), n counting
// up from 1 until the name is free ("report.pdf" with "report.pdf" and
// "report (1).pdf" taken gives "report (2).pdf"). A name without an
// extension gets none ("notes (1)"), never a trailing dot. Names compare
// exactly (case matters). Thread-safe (a pure function).

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

[[nodiscard]] std::string MPDropboxFreeName(std::string_view wanted, const std::vector<std::string>& takenNames);
[[nodiscard]] std::string MPDropboxFreeName(std::string_view wanted, const std::unordered_set<std::string>& takenNames);
// The candidate for a counter: "<stem> (<n>).<extension>".
[[nodiscard]] std::string MPDropboxNumberedName(std::string_view wanted, long counter);
// Whether `name` is one of the candidates for `wanted` (the name itself or
// a numbered one): no other name can clash, so a scan may skip the rest.
[[nodiscard]] bool MPDropboxNameMayClash(std::string_view wanted, std::string_view name);
