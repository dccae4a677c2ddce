#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "platform/nrbf/Result.h"

namespace eng {

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the old
// content or the new, whole: the bytes go to a new temporary file in the same directory
// ("<path>.tmp-<pid>-<n>", created exclusively, never through a link that stands there), are
// flushed to the disk, and the temporary file is renamed over the old one; then the directory
// is synced. A crash before the rename leaves the temporary file beside the old one.
//
// With `Reuse::Spare`, for a file that one program writes over and over (the game's save): the
// bytes go into a kept second file, "<path>.spare", over what it held (the content before last),
// are flushed to the disk, and the two names swap places in one step, so that no file is made or
// deleted per write (a third of the kernel's work of a write the other way, on ext4). The
// spare is used only when it is a regular file of this user's, with no other link, and no other
// writer holds it; otherwise, or where the system cannot swap two names, the write goes the way
// above. A crash before the swap leaves the new bytes in the spare and the old file whole.
enum class Reuse { None, Spare };
Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, Reuse reuse = Reuse::None);

// The whole file, refused if it is larger than `maxBytes` or is not a regular file ("F is not a
// regular file": a FIFO or a device is refused without waiting on it). Errors read
// "cannot read F: permission denied".
// `failure`, where given, tells the kinds apart: a file that cannot be read (Io, NotRegular)
// is not a damaged one, and its bytes may still be the user's.
enum class ReadFailure { None, Io, NotRegular, TooLarge };
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20, ReadFailure* failure = nullptr);

// The file opened for appending, created if missing; refused if it is not a regular file
// (without waiting on a FIFO). The caller closes it.
Result<std::FILE*> OpenForAppend(const std::string& path);

// Moves the file out of the way as "<path><suffix>", or "<path><suffix>.1", ".2", ... if that
// exists, never replacing an earlier one. Gives the new path.
Result<std::string> MoveAside(const std::string& path, const std::string& suffix = ".bad");

bool FileExists(const std::string& path);

// strerror's text, starting in lower case, for the end of a sentence.
std::string ErrnoText(int error);

// Test seam: called after the temporary file (or the spare) is written and synced, just before
// the rename (or the swap).
// Returning false stops the write there, as a crash at that moment would.
using BeforeRenameHook = bool (*)(const std::string& tempPath);
void SetBeforeRenameHook(BeforeRenameHook hook);

// Called after each whole write that succeeded, with its path: where the files live in memory
// and only a flush makes them last (the browser's storage), the platform flushes here.
using AfterWriteHook = void (*)(const std::string& path);
void SetAfterWriteHook(AfterWriteHook hook);

}  // namespace eng
