// Rollback: an extraction that does not finish leaves the destination as it
// found it. Every change the extraction makes is noted in a journal just
// before it is made (and voided when it then fails):
//
//   a folder made                    removed again when empty
//   a work file created for target   removed; once it has become the target
//                                    (it is gone and was not discarded), the
//                                    target is removed
//   a file replaced, purged or       moved aside to a saved copy beside it
//   deleted                          (same folder, so a rename), moved back
//   an empty folder removed          made again
//
// A fatal report or a confirmed Cancel undoes the journal newest first
// (RollBack, from the extraction's end cleanup); a finished extraction
// deletes the saved copies (CommitJournal). Saved copies are named
// "<file>.~sv" (then .~sv1 .. .~sv9, or "~setup.~sv" in the folder when
// that does not fit), created only where nothing stands.
//
// The journal is also a file, "~setup.~jn" in the first selected destination
// folder, written record by record, so that a killed process leaves it
// behind: the next extraction finds it, in its own folders or through the
// marker that names it (journal_marker.h) whatever folders it selects (where
// markers are kept, one in its own folders only when a marker names it: a
// file planted there by someone else is left alone), and
// undoes the killed run's changes (or, when that run had finished, deletes
// its saved copies) before it changes anything itself. A journal file its
// run still holds open is left to that run; one whose folder cannot be
// reached is named in the log and, interactively, in a message. Each record undone is marked
// in the file as it is undone, so an undo that is itself cut short is taken
// up where it stopped and nothing is undone twice. The run reads its records
// back from the file when it ends, so its memory does not grow with the
// files it writes; where the file cannot be made or written, the records it
// does not hold are kept in memory and still serve the process itself.
//
// A saved copy that cannot be moved back stays under its name: a message
// names it, and the journal file stays for the next run to try again.
#pragma once

#include <cstddef>

namespace inst {

extern const char kJournalName[];   // "~setup.~jn"
extern const char kSavedSuffix[];   // ".~sv"

// True for the names of the journal and of saved copies: the purge's index
// passes over them.
bool IsRollbackName(const char* name);

// Undoes what journals left in the selected destination folders describe,
// then starts this extraction's journal. Out of memory ends the installation.
void BeginJournal();

// Notes that the folder at path is about to be made (MakeDirectoryPath's
// beforeMaking).
void NoteFolderMaking(const char* path);
// Moves the file at path to a saved copy, whose path goes to saved (when
// given; kPathBufferSize bytes). False when it could not (a read-only file,
// or no free name): the file then stays as it was.
bool SaveAside(const char* path, char* saved = nullptr);
// A work file is about to be created at work, where nothing stands; it
// becomes target (may be empty: a file made in place, removed on rollback).
void NoteWorkFile(const char* work, const char* target);
// The change noted last did not happen (a creation or removal that failed).
void VoidLastNote();
// The work file noted last is about to be removed without becoming its target.
void NoteWorkDiscarded();
// The empty folder at path is about to be removed.
void NoteFolderRemoving(const char* path);
// The folder at path is to go once the run has finished, if it is empty
// then: it may hold nothing but saved copies of files the run deleted.
void NoteFolderToRemoveAtEnd(const char* path);

// Undoes the journal (the extraction failed or was cancelled).
void RollBack();
// Keeps every change: deletes the saved copies and the journal.
void CommitJournal();

}  // namespace inst
