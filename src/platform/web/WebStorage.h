#pragma once
// The page's data directory: a folder of the in-memory file system kept in the browser's
// IndexedDB. It is read back before the game starts, and every whole-file write (the save, the
// stored settings) is flushed to IndexedDB at once, so a tab closed right after loses nothing.
#include <string>

namespace eng::web {

// Where the data directory is mounted.
constexpr const char* kDataDir = "/data";

// Mounts the data directory, reads it back from IndexedDB, then calls `ready` (from a later
// turn of the browser's loop). Without IndexedDB (a private window that refuses it) the folder
// stays in memory only, which the log says.
void MountStorage(void (*ready)());

// Writes what changed in the data directory to IndexedDB (one flush at a time; a flush asked
// for during another runs right after it). Only in the tab that has the game (WebTabs.h).
void FlushStorage();

// Reads the data directory back from IndexedDB (what another tab kept there), replacing the
// copy in memory, then calls `done`.
void ReloadStorage(void (*done)());

// Flushes written files of the data directory; the hook of platform/storage's atomic writes.
void FlushAfterWrite(const std::string& path);

}  // namespace eng::web
