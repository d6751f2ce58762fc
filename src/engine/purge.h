// The purge: before an entry of a purged destination folder is written, the
// older copies of its file name (letter case ignored) are deleted anywhere in
// that folder's tree, so that a product's file that moved to another
// subfolder does not linger in the old place.
//
// What it never does:
//  - delete a file this run wrote (NotePurgeWritten): a distribution whose
//    folder holds the same file name twice keeps both;
//  - descend into, or delete, a link, junction or other reparse point, so it
//    never reaches outside the folder's tree;
//  - search a folder marked both system and hidden, or a folder that bears
//    the purged name; delete a folder or a read-only file;
//  - index the journal or a saved copy of a rollback (IsRollbackName);
//  - reach a path longer than 259 characters (nor list a folder whose
//    search pattern would not fit).
//
// Each destination folder's tree is listed once, at its first purge, into an
// index of file names; deletions keep it in step. So an installation walks
// the destination once however many entries it purges for.
#pragma once

#include <cstdint>

namespace inst {

// Deletes the files named name in the tree of folder, the destination
// folder of index folderIndex (0..15), indexing that tree first if this run
// has not yet done so; each goes to a saved copy, so that a rollback brings
// it back (engine/rollback.h). Out of memory ends the installation.
void PurgeNamedFiles(int folderIndex, const char* folder, const char* name);

// Lists the tree of folder into the index of folderIndex unless that is done.
void IndexPurgedFolder(int folderIndex, const char* folder);

// Records that this run wrote the file at path; the purge leaves it alone.
// Once an index is built, only a path whose name an index holds is kept (no
// other can be purged), so every purged tree is indexed before the first
// file is written: a tree indexed later could hold an unnoted one.
void NotePurgeWritten(const char* path);

// One purge on its own, with no index kept and no written files known:
// lists the tree of folder and deletes the files named name in it.
void DeleteNamedFiles(const char* folder, const char* name);

// Releases the indexes and the record of written files.
void ForgetPurge();

}  // namespace inst
