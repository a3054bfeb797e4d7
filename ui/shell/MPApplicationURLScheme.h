#pragma once
// The application's own URL scheme ("<scheme>://home/", "<scheme>://testPrint").

inline constexpr const char* kMPApplicationURLScheme = "wexmoor";
