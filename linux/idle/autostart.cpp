#include "idle/autostart.h"

#include <cstdlib>

#include "idle/idle_time.h"

namespace vantlume {

namespace {

// What an Exec argument may not hold unquoted.
constexpr std::string_view kExecReserved = " \t\n\"'\\><~|&;$*?#()`";

// The escapes of a string value: the backslash, and the whitespace a line
// cannot hold.
std::string ValueText(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::string XdgFolder(std::string_view value, std::string_view home, std::string_view fallback) {
  if (!value.empty() && value.front() == '/') return std::string(value);
  return std::string(home) + std::string(fallback);
}

std::string XdgFolderFromEnvironment(const char* name, std::string_view fallback) {
  const char* value = std::getenv(name);
  const char* home = std::getenv("HOME");
  return XdgFolder(value != nullptr ? value : "", home != nullptr ? home : "", fallback);
}

std::string AutostartPath(std::string_view configHome, std::string_view home) {
  return XdgFolder(configHome, home, "/.config") + "/autostart/vantlume-idle.desktop";
}

std::string AutostartPathFromEnvironment() {
  return XdgFolderFromEnvironment("XDG_CONFIG_HOME", "/.config") + "/autostart/vantlume-idle.desktop";
}

std::string ExecArgument(std::string_view argument) {
  std::string quoted;
  const bool quote = argument.empty() || argument.find_first_of(kExecReserved) != std::string_view::npos;
  if (quote) quoted += '"';
  for (const char c : argument) {
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    // A lone percent sign would start a field code.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  if (quote) quoted += '"';
  return ValueText(quoted);
}

std::string AutostartEntry(std::string_view program, std::chrono::seconds idleTime) {
  const std::string time = IdleTimeText(idleTime);
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Vantlume when idle\n"
         "Comment=Starts the Vantlume screen saver after " + time + " without input\n"
         "Exec=" + ExecArgument(program) + " --idle-after " + time + "\n"
         "TryExec=" + ValueText(program) + "\n"
         "Icon=vantlume\n"
         "Terminal=false\n"
         "NoDisplay=true\n"
         "X-GNOME-Autostart-enabled=true\n";
}

}  // namespace vantlume
