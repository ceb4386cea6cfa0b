#pragma once
// The files Vantlume keeps, as both the settings store and the idle watcher
// (its process locks, status, kept X settings, log, autostart entry) open,
// read and replace them: opened without blocking and, for the watcher's
// own, without following a link, and taken only when they are regular
// files, so that a pipe, a folder or a device put in the place of one holds
// nothing up; read only up to a bound; replaced whole, in one step, through
// a temporary synced before its rename. Plain C++ and POSIX.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/types.h>

namespace vantlume {

// Opens the regular file at `path` with `flags` (O_RDONLY, O_RDWR | O_CREAT,
// ...; a file made gets `mode`): a descriptor, or -1 with the reason in
// `error` ("PATH: not a regular file", "PATH: Too many levels of symbolic
// links", ...). A missing file gives -1 and errno ENOENT.
int OpenOwnFile(const std::string& path, int flags, std::string& error, unsigned mode = 0600);

// The whole text of the regular file at `path` when it holds at most `most`
// bytes; nothing, with the reason in `error`, otherwise (empty when the
// file is missing).
std::optional<std::string> ReadOwnFile(const std::string& path, std::size_t most, std::string& error);

// Up to the last `most` bytes of the regular file at `path`, and its size.
struct FileTail {
  std::string Text;
  std::size_t Size = 0;
};
std::optional<FileTail> ReadOwnFileTail(const std::string& path, std::size_t most, std::string& error);

// Reads up to `most` bytes of `fd` from `offset`: false with the errno of
// a failed read in `error`.
bool ReadAt(int fd, off_t offset, std::size_t most, std::string& text, int& error);

// Makes `folder` and those above it that are missing (mode 0700).
bool MakeFolders(const std::string& folder, std::string& error);

// Whether a process of `uid` may put a new file in the place of the one
// `info` describes: not when its owner took its own write permission away
// (0444), nor, but for root, when it is another user's.
bool MayReplace(const struct stat& info, uid_t uid);

// Puts `text` in the place of the file at `path` in one step: written
// beside it as ".NAME.vantlume-write-PID-N" (a new file of `mode`, less the
// umask), synced, then renamed over it,
// with the old file's permissions (and its owner, when root writes a
// user's file). A file MayReplace refuses is left as it is (EACCES). First
// removes what earlier writes killed before their rename left there, of
// makers that no longer run. A link at `path` is replaced, not followed:
// LinkTarget first to write where it leads. 0, or the errno of the step
// that failed.
int ReplaceFile(const std::string& path, std::string_view text, unsigned mode);

// ReplaceFile with the reason as "PATH: REASON" in `error`.
bool ReplaceWholeFile(const std::string& path, std::string_view text, std::string& error);

// The same, making the folder when missing.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

// Where the link at `path` leads as the system follows it: each relative
// link read from the folder it lies in, the folders' links followed too,
// so a ".." after a link leads out of its target's folder. The place by
// its plain name, through real folders; `path` so named when no link is on
// the way; a missing last part (a file not made yet) kept as named. Empty,
// with "PATH: REASON" in `error`, when the links go round.
std::string LinkTarget(const std::string& path, std::string& error);

}  // namespace vantlume
