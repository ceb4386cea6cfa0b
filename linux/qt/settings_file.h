#pragma once
// What stands at the settings file's place, and the ways the store changes
// it: under a lock its writers take in turn, in one step (a new file put in
// the old one's place), never touching what it did not make.

#include <QLockFile>
#include <QString>
#include <chrono>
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
  // Whether the values the INI reader takes from the file may be used.
  bool Readable() const { return Writable() || kind == Kind::NotUnderstood; }
};

// Opens what is at `path` without blocking (a pipe there cannot hold the
// saver up), through its links, and reads it when it is a regular file of
// at most kMaxSettingsFileBytes.
SettingsFileCheck CheckSettingsFile(const QString& path);

// Where a symbolic link at `path` leads, link after link; `path` itself when
// it is no link. The store writes there, so a link stays a link.
QString LinkTarget(const QString& path);

// The one writer of the file at a time: the toolkit's lock file
// "<path>.lock" beside it, which its own settings writer takes too. Made for
// one write and removed after it; one a process that ended left is taken
// over (at once when the process is known to have ended, else once it is a
// second old and no live process holds it). Released as it goes.
class SettingsLock {
 public:
  // Takes the lock when no other process holds it, or lets it go within
  // `patience`; never waits longer.
  SettingsLock(const QString& path, std::chrono::milliseconds patience);

  bool Held() const { return held_; }
  // Another process holds it.
  bool Busy() const { return !held_ && lock_.error() == QLockFile::LockFailedError; }
  // Why it could not be taken otherwise: the lock file cannot be made.
  QString Reason() const;

 private:
  QLockFile lock_;
  bool held_ = false;
};

// Puts `text` in the place of the file at `path` (through its links) in one
// step: written beside it under a name no person would choose, then renamed
// over it, with the old file's permissions. Removes what earlier writes
// killed before their rename left there. With the lock held only. False
// with `reason` when it could not.
bool ReplaceSettingsFile(const QString& path, std::string_view text, QString& reason);

// Keeps the file at `path` (through its links) beside it under a name no
// earlier copy has: "<name>.bad", then "<name>.bad2", ... True with that
// name in `kept`; false with the name it could not make in `kept` and the
// system's `reason`.
bool KeepAside(const QString& path, QString& kept, QString& reason);

}  // namespace vantlume
