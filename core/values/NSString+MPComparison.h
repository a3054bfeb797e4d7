#pragma once
// Whole-text comparison of UTF-8 strings as the platform's case- and
// diacritic-insensitive compare does it: "Ü" equals "u", "K" equals "k".
// Pure functions; safe from any thread.

#include <string>
#include <string_view>

namespace NSString_MPComparison {

// The text decomposed, its combining marks dropped and its case folded.
std::string foldedForComparison(std::string_view text);

// True when both texts are the same after folding.
bool isEqualIgnoringCaseAndDiacritics(std::string_view a, std::string_view b);

} // namespace NSString_MPComparison
