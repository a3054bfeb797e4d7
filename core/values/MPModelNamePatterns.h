#pragma once
// The model-name patterns of the printer lists (supported devices, model
// information): case-insensitive ICU patterns that must cover a whole model
// name. Each pattern is compiled once and kept. Thread-safe.

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/RegularExpression.h"

class MPModelNamePatterns {
public:
    // The compiled pattern; null when it does not compile.
    [[nodiscard]] std::shared_ptr<platform::RegularExpression> compiled(const std::string& pattern);
    // Whether the pattern's first match is the whole name.
    [[nodiscard]] bool coversWholeName(const std::string& pattern, const std::string& name);
    void clear();

private:
    std::mutex m_lock;
    std::map<std::string, std::shared_ptr<platform::RegularExpression>> m_compiled;
};
