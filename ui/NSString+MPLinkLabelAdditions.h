#pragma once
// Reading the link markup of link-label texts: each link is enclosed in
// "<link>" and "</link>".

#include <string>
#include <vector>

namespace NSString_MPLinkLabelAdditions {

inline constexpr const char* kLinkOpenTag = "<link>";
inline constexpr const char* kLinkCloseTag = "</link>";

// The link texts in order of appearance: the string is split at every
// "<link>", and every piece (the one before the first opening tag too)
// that holds a "</link>" gives the text before its first "</link>".
[[nodiscard]] std::vector<std::string> linkStringsFromTaggedString(const std::string& tagged);

// The text shown: every "<link>" removed, then every "</link>".
[[nodiscard]] std::string stringByRemovingLinkTags(const std::string& tagged);

} // namespace NSString_MPLinkLabelAdditions
