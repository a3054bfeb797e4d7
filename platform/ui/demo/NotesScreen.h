#pragma once
// A notes screen built only from the toolkit, for trying text editing in
// the demo program (--notes): a title field and a text view, portrait only.

#include <memory>

#include "platform/ui/ViewController.h"

namespace platform::demo {

std::shared_ptr<ViewController> makeNotesController();

} // namespace platform::demo
