// Markers of journals. A journal file lies in the first folder its run
// selected, where a later run into other folders would never look; so while
// a journal file exists, a marker in the user's temporary folder names it:
// "~setup-XXXXXXXX.~jm" (eight hex digits of a hash of the journal's path,
// so that a run finds its own marker again) holding the journal's full path
// and a zero byte. It is placed once the journal file is made and removed
// with the journal file (the run finished or was undone). A later run,
// whatever its folders, settles the journals the markers name before it
// changes anything (rollback.cpp).
//
// A marker only points: the run does what the journal it names records,
// never anything the marker says, and only with a journal whose paths pass
// the checks they passed when they were written.
#pragma once

namespace inst {

// The folder markers go to; "" (the default, as in the tools) places and
// finds none.
void SetJournalMarkerFolder(const char* folder);

// Places the marker for the journal file at journalPath; false when none
// was placed (no folder set, a marker of that name is there already, or it
// could not be written).
bool PlaceJournalMarker(const char* journalPath);

// Removes the marker for journalPath if it names that journal.
void RemoveJournalMarker(const char* journalPath);

// True when the journal file at journalPath is to be acted on: no folder is
// set (the tools keep no markers), or a marker names that journal. A journal
// lies in a destination folder that others may be able to write to; only the
// user's own temporary folder vouches that one of the user's runs made it.
bool IsJournalVouchedFor(const char* journalPath);

// Calls visit with the journal path of every marker that names a plain full
// path (engine/path_text.h) ending in the journal's name under the marker's
// own name; visit answers whether the marker is to go. A marker file that
// names nothing of the kind goes; a link is left alone.
void VisitJournalMarkers(bool (*visit)(const char* journalPath));

}  // namespace inst
