#pragma once
// The files the watcher and its commands keep for themselves (the process
// locks, the status, the kept X settings, the log, the autostart entry):
// opened without blocking and without following a link, and taken only when
// they are regular files, so that a pipe, a folder or a device put in the
// place of one holds nothing up; read only up to a bound; written whole. (A
// person may make the autostart entry a link: it is written where the link
// leads, by its own rules in autostart.h.)

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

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

// Makes `folder` and those above it that are missing (mode 0700).
bool MakeFolders(const std::string& folder, std::string& error);

// Writes `text` to `path` through a new file of a name of its own renamed
// over it, making the folder when missing. False with the reason in `error`.
bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error);

// The same in a folder that is there: the new file, made beside `path`,
// takes the permissions of the file it replaces.
bool ReplaceWholeFile(const std::string& path, std::string_view text, std::string& error);

// Where the link at `path` leads, link after link (a relative one from its
// own folder), by the plain name of that place (its folders' links followed,
// no ".."); `path` itself, so named, when it is no link. Empty, with the
// reason in `error`, when the links go round.
std::string LinkTarget(const std::string& path, std::string& error);

}  // namespace vantlume
