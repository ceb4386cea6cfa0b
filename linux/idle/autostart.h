#pragma once
// The desktop entry that starts the watcher at every login: a file in the
// user's autostart folder, which GNOME, KDE and the other desktops that
// follow the XDG autostart rules run when the session starts.

#include <chrono>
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
// Whether `text` is an entry that switches one of the same name in the
// system's folders off for this user (Hidden=true), as a person writes it.
bool HidesAutostartEntry(std::string_view text);

// The file the entry at `path` is written to: `path`, or where a link there
// leads, link after link, so that a link a person made (into a folder of
// their dotfiles) stays a link. What may be replaced there is an entry of
// this program's, or one that hides the system's (--autostart switches it
// on again). Empty, with the reason in `error`, when anything else stands
// there (it is left as it is), or the links go round.
std::string AutostartTarget(const std::string& path, std::string& error);

// Writes `text` as the entry at `path` in one step, in the place
// AutostartTarget names, in that file's own folder. False with the reason.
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
