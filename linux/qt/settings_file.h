#pragma once
// What stands at the settings file's place, and the ways the store changes
// it: in one step (a new file put in the old one's place), never touching
// what it did not make. Its writers take turns on "<path>.lock", a LockFile.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "qt/ini_text.h"

namespace vantlume {

// Larger than any file the store writes by far; anything bigger is not ours.
inline constexpr long long kMaxSettingsFileBytes = 64 * 1024;

struct SettingsFileCheck {
  enum class Kind {
    Absent,         // nothing there yet: the store may make it
    Understood,     // every line reads as settings (a leading UTF-8 mark allowed)
    NotUnderstood,  // line `line` does not
    TooLarge,       // over kMaxSettingsFileBytes
    LinkLoop,       // a symbolic link that leads back to itself
    CannotOpen,     // a folder, a pipe, no permission...: `reason` says which
  };
  Kind kind = Kind::Absent;
  int line = 0;
  QString reason;
  // The file's bytes, when it could be read whole.
  std::string text;

  // Whether the store may write over what is there.
  bool Writable() const { return kind == Kind::Absent || kind == Kind::Understood; }
  // Whether the values QSettings's rules read from the file may be used.
  bool Readable() const { return Writable() || kind == Kind::NotUnderstood; }
};

// Opens what is at `path` without blocking (a pipe there cannot hold the
// saver up), through its links, and reads it when it is a regular file of
// at most kMaxSettingsFileBytes.
SettingsFileCheck CheckSettingsFile(const QString& path);

// Puts `text` in the place of the file at `path` (where its links lead, as
// the system follows them) in one step, by ReplaceFile: never over a file
// its owner protected or another user's. With the lock held only. False
// with the system's `reason` when it could not.
bool ReplaceSettingsFile(const QString& path, std::string_view text, QString& reason);

// Keeps the file at `path` (through its links) beside it under a name no
// earlier copy has: "<name>.bad", then "<name>.bad2", ... True with that
// name in `kept`; false with the name it could not make in `kept` and the
// system's `reason`.
bool KeepAside(const QString& path, QString& kept, QString& reason);

}  // namespace vantlume
