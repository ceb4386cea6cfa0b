#include "idle/autostart.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "idle/idle_time.h"
#include "files/own_file.h"

namespace vantlume {

namespace {

// Far more than any entry of this program's; a larger file is not one.
constexpr std::size_t kMostEntryBytes = 64 * 1024;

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

namespace {

// Whether a line of `text` gives `key` (spaces around "=" allowed) a value
// that `fits`.
template <typename Fits>
bool AnyLineGives(std::string_view text, std::string_view key, Fits fits) {
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    if (line.rfind(key, 0) != 0) continue;
    line.remove_prefix(key.size());
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (line.empty() || line.front() != '=') continue;
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
    if (fits(line)) return true;
  }
  return false;
}

// What stands at the entry's place: the file written for it, and that
// file's text when there is one. Nothing, with the reason in `error`, when
// it is no regular file or its links go round.
struct EntryPlace {
  std::string Target;
  std::optional<std::string> Text;
};
std::optional<EntryPlace> LookAt(const std::string& path, std::string& error) {
  EntryPlace place;
  place.Target = LinkTarget(path, error);
  if (place.Target.empty()) return std::nullopt;
  place.Text = ReadOwnFile(place.Target, kMostEntryBytes, error);
  if (!place.Text && !error.empty()) return std::nullopt;
  return place;
}

}  // namespace

bool IsOwnAutostartEntry(std::string_view text) {
  return AnyLineGives(text, "Exec", [](std::string_view value) {
    return value.find(" --idle-after ") != std::string_view::npos;
  });
}

bool HidesAutostartEntry(std::string_view text) {
  return AnyLineGives(text, "Hidden", [](std::string_view value) { return value == "true"; });
}

std::string AutostartTarget(const std::string& path, std::string& error) {
  const std::optional<EntryPlace> place = LookAt(path, error);
  if (!place) return {};
  if (place->Text && !IsOwnAutostartEntry(*place->Text) && !HidesAutostartEntry(*place->Text)) {
    error = place->Target + ": not an entry vantlume made";
    return {};
  }
  return place->Target;
}

bool WriteAutostartEntry(const std::string& path, std::string_view text, std::string& error) {
  if (!MakeFolders(path.substr(0, path.rfind('/')), error)) return false;
  const std::string target = AutostartTarget(path, error);
  return !target.empty() && ReplaceWholeFile(target, text, error);
}

AutostartRemoval RemoveAutostartEntry(const std::string& path) {
  using Outcome = AutostartRemoval::Outcome;
  AutostartRemoval removal;
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0 && errno == ENOENT) return removal;
  removal.What = Outcome::Kept;
  const std::optional<EntryPlace> place = LookAt(path, removal.Reason);
  if (!place) return removal;
  removal.Target = place->Target;
  if (!place->Text) {
    removal.Reason = "it leads to " + place->Target + ", which is not there";
    return removal;
  }
  if (!IsOwnAutostartEntry(*place->Text)) {
    removal.Reason = place->Target + ": not an entry vantlume made";
    return removal;
  }
  if (::unlink(path.c_str()) != 0) {
    removal.What = Outcome::Failed;
    removal.Reason = std::strerror(errno);
    return removal;
  }
  removal.What = S_ISLNK(there.st_mode) ? Outcome::LinkRemoved : Outcome::Removed;
  return removal;
}

}  // namespace vantlume
