#pragma once
// The Evernote screens' makers: loading this library registers them with
// the document viewer (MPEvernoteContentViewController for a note item)
// and the cloud documents list (MPEvernoteTableViewController for an
// Evernote folder). install() does the same and may be called again.

namespace MPEvernoteNoteScreens {

void install();

} // namespace MPEvernoteNoteScreens
