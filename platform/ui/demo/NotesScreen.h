#pragma once
// A notes screen built only from the toolkit, for trying text editing in
// the demo program (--notes): a title field and a text view, portrait only.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace platform::demo {

// `changed` (optional) hears each edit: which part ("title" or "notes")
// and its whole text.
std::shared_ptr<ViewController> makeNotesController(
    std::function<void(const std::string& part, const std::string& text)> changed = {});

} // namespace platform::demo
