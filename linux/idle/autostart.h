#pragma once
// The desktop entry that starts the watcher at every login: a file in the
// user's autostart folder, which GNOME, KDE and the other desktops that
// follow the XDG autostart rules run when the session starts.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantlume {

// An XDG base folder: `value` (that of XDG_CONFIG_HOME, XDG_STATE_HOME)
// when it is an absolute path, else `home` followed by `fallback`
// ("/.config"); and the same from the environment variable `name` and HOME.
std::string XdgFolder(std::string_view value, std::string_view home, std::string_view fallback);
std::string XdgFolderFromEnvironment(const char* name, std::string_view fallback);

// $XDG_CONFIG_HOME/autostart/vantlume-idle.desktop, with ~/.config when
// XDG_CONFIG_HOME is unset or not an absolute path.
std::string AutostartPath(std::string_view configHome, std::string_view home);
std::string AutostartPathFromEnvironment();

// One argument of an Exec line: quoted when it holds a character the
// desktop entry rules reserve, then escaped as the value of a key.
std::string ExecArgument(std::string_view argument);

// The entry running `program --idle-after TIME`; TryExec keeps a desktop
// from running it once the program is gone.
std::string AutostartEntry(std::string_view program, std::chrono::seconds idleTime);

// Whether `text` is an entry this program made: its Exec line runs the
// watcher (--idle-after), however a person changed the rest.
bool IsOwnAutostartEntry(std::string_view text);
// Whether `text` does nothing but switch an entry of the same name in the
// system's folders off for this user: the "[Desktop Entry]" header,
// "Hidden=true", and at most Type and Name (in any language), which carry
// no behaviour; blank lines aside. A comment, an Exec or any other key or
// group makes the file a person's own.
bool HidesAutostartEntry(std::string_view text);

// What stands at the entry's place `path`: the file written for it is
// `path`, or where a link there leads, link after link, so that a link a
// person made (into a folder of their dotfiles) stays a link.
struct AutostartPlace {
  enum class Stands {
    Nothing,   // no file yet (a link may lead there)
    Own,       // an entry this program made
    Hiding,    // an entry that only hides the system's: --autostart switches it on again
    Persons,   // any other file: the person's own, left as it is
    Unusable,  // no regular file (a folder, a pipe), or links that go round: `Reason` says which
  };
  Stands What = Stands::Nothing;
  std::string Target;               // the file written for the entry; empty when Unusable
  std::optional<std::string> Text;  // what it holds now
  std::string Reason;
  bool MayWrite() const { return What == Stands::Nothing || What == Stands::Own || What == Stands::Hiding; }
};
AutostartPlace FindAutostartPlace(const std::string& path);

// `entry` with the comment lines a person added to `old`, an entry of this
// program's: each run of them above the line it stood above (the group's
// header, a key of the same name) where `entry` has that line, the others at
// its end, in their order.
std::string WithCommentsOf(std::string_view old, std::string_view entry);

// Writes `text` as the entry at `path` in one step, in the place
// FindAutostartPlace names, in that file's own folder; over an entry of
// this program's, with the comments a person added to it. False with the
// reason when that place may not be written.
bool WriteAutostartEntry(const std::string& path, std::string_view text, std::string& error);

// What --no-autostart did with the entry at `path`.
struct AutostartRemoval {
  enum class Outcome {
    Absent,       // no entry there
    Removed,      // the entry, a file of this program's
    LinkRemoved,  // a link to such a file; the file, in `Target`, stays
    Kept,         // no entry of this program's, which starts no watcher:
                  // `Reason` says what it is
    Failed,       // could not be removed: `Reason` says why
  };
  Outcome What = Outcome::Absent;
  std::string Target;
  std::string Reason;
};
// Removes the entry at `path` when it is this program's, and nothing else
// (one that hides the system's stays, or that would run again): a link
// goes, never the file it leads to.
AutostartRemoval RemoveAutostartEntry(const std::string& path);

}  // namespace vantlume
