#pragma once
// Whole-file reads and crash-safe whole-file writes.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/nrbf/Result.h"

namespace eng {

// Replaces the file at `path` with `bytes` so that a crash at any moment leaves either the old
// content or the new, whole: the bytes go to "<path>.tmp" in the same directory, are flushed to
// the disk, and the temporary file is renamed over the old one; then the directory is synced.
Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes);

// The whole file, refused if it is larger than `maxBytes`.
Result<std::vector<uint8_t>> ReadWholeFile(const std::string& path, size_t maxBytes = 64u << 20);

// Moves the file out of the way as "<path><suffix>", or "<path><suffix>.1", ".2", ... if that
// exists, never replacing an earlier one. Gives the new path.
Result<std::string> MoveAside(const std::string& path, const std::string& suffix = ".bad");

bool FileExists(const std::string& path);

// Test seam: called after the temporary file is written and synced, just before the rename.
// Returning false stops the write there, as a crash at that moment would.
using BeforeRenameHook = bool (*)(const std::string& tempPath);
void SetBeforeRenameHook(BeforeRenameHook hook);

// Called after each whole write that succeeded, with its path: where the files live in memory
// and only a flush makes them last (the browser's storage), the platform flushes here.
using AfterWriteHook = void (*)(const std::string& path);
void SetAfterWriteHook(AfterWriteHook hook);

}  // namespace eng
