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

}  // namespace vantlume
