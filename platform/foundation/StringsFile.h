#pragma once
// Localisation tables (".strings" files): the old-style text form
//   /* comment */  "key" = "value";  // comment
// with the escapes \" \\ \n \t \r and \Uxxxx, in UTF-8 or in UTF-16 with a
// byte-order mark; a table stored as an XML or binary property list is
// read too.
// Not thread-safe: used on one thread at a time.

#include <map>
#include <string>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"

namespace platform {

class StringsFile {
public:
    using Table = std::map<std::string, std::string, std::less<>>;

    // The table, or an error (kPropertyListReadCorruptError) naming the line
    // where the text stops making sense.
    static Result<Table> parse(const Data& data);
};

} // namespace platform
