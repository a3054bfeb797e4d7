#pragma once
// Property lists (XML and binary) to and from Value, through libplist.
//
// Reading is safe on damaged or hostile input: truncated files, references
// out of range, cycles and nesting deeper than kMaximumDepth give an Error
// (kPropertyListReadCorruptError), never a crash. Writing refuses values a
// property list cannot hold (null, objects, dates beyond what the format
// stores) with kPropertyListWriteInvalidError.
//
// Keyed-archive references (UIDs) read as a dictionary {"CF$UID": n}.
//
// Thread-safe: functions without shared state.

#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Value.h"

namespace platform {

class PropertyList {
public:
    enum class Format { XML, Binary };
    static constexpr int kMaximumDepth = 256;

    static Result<Value> read(const Data& data, Format* format = nullptr);
    static Result<Value> readFile(std::string_view path);
    static Result<Data> write(const Value& value, Format format = Format::Binary);

    // Whether write would accept the value.
    static bool isPropertyList(const Value& value);
};

} // namespace platform
