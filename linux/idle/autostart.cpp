/*
 * Makes, finds, writes and removes the user's XDG autostart desktop entry for the idle watcher.
 * The entry's text is composed with its program path escaped twice, once as an Exec argument and
 * once as a key's value. FindAutostartPlace follows links at the entry's path to the file itself,
 * reads it within a bound and sorts it into one of five cases. WriteAutostartEntry writes only in
 * the cases that allow it, carrying a person's comments over into a new own entry.
 * RemoveAutostartEntry unlinks the path only when it leads to an own entry.
 */
#include "idle/autostart.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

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
  // Only an absolute value counts: an empty or relative one such as "conf" gives home plus
  // fallback, e.g. "/home/a" + "/.config".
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
  // An empty argument is quoted so that it stays one argument; "/opt/my app" is quoted for its
  // space.
  const bool quote = argument.empty() || argument.find_first_of(kExecReserved) != std::string_view::npos;
  if (quote) quoted += '"';
  for (const char c : argument) {
    // Inside quotes these four get a backslash, and ValueText then doubles every backslash: "/a$b"
    // becomes "\"/a\\\\$b\"" in the file.
    if (quote && (c == '"' || c == '`' || c == '$' || c == '\\')) quoted += '\\';
    // A lone percent sign would start a field code.
    if (c == '%') quoted += '%';
    quoted += c;
  }
  if (quote) quoted += '"';
  return ValueText(quoted);
}

std::string AutostartEntry(std::string_view program, std::chrono::seconds idleTime) {
  // The same text goes in Comment and Exec; the Exec line's " --idle-after " is what
  // IsOwnAutostartEntry later looks for.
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

// The lines of `text`, without their line breaks ("\n", or "\r\n").
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    // On a last line without a break, find gives npos, which min caps at the size; start then
    // passes the end, so a final "\n" adds no empty line.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // find_last_not_of cannot fail here, since a non-blank character was found above.
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool IsComment(std::string_view line) { return Trimmed(line).substr(0, 1) == "#"; }

// What a line of an entry is by: a group's header whole, a key by its name
// ("Name[de]" is a key of its own); the line itself when it is neither.
std::string_view AnchorOf(std::string_view line) {
  line = Trimmed(line);
  // A header is kept whole, so "[Desktop Entry]" matches only the same header and never a key.
  if (line.substr(0, 1) == "[") return line;
  const std::size_t equals = line.find('=');
  return equals == std::string_view::npos ? line : Trimmed(line.substr(0, equals));
}

// The value a line gives its key, blanks around it dropped; nothing for a
// line without "=".
std::optional<std::string_view> ValueOf(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return Trimmed(line.substr(equals + 1));
}

}  // namespace

bool IsOwnAutostartEntry(std::string_view text) {
  for (const std::string_view line : LinesOf(text)) {
    const std::optional<std::string_view> value = ValueOf(line);
    // A commented line such as "#Exec=x --idle-after 5" does not count; AnchorOf trims, so " Exec
    // = ..." does.
    if (value && !IsComment(line) && AnchorOf(line) == "Exec" &&
        value->find(" --idle-after ") != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

bool HidesAutostartEntry(std::string_view text) {
  bool header = false;
  bool hidden = false;
  for (const std::string_view line : LinesOf(text)) {
    if (Trimmed(line).empty()) continue;
    const std::string_view anchor = AnchorOf(line);
    if (!header) {
      // The header comes first, and once.
      if (anchor != "[Desktop Entry]") return false;
      header = true;
      continue;
    }
    const std::optional<std::string_view> value = ValueOf(line);
    // After the header, a line without "=" or a comment line makes the file a person's.
    if (!value || IsComment(line)) return false;
    if (anchor == "Hidden") {
      if (*value != "true") return false;
      hidden = true;
    } else if (anchor != "Type" && anchor != "Name" && anchor.rfind("Name[", 0) != 0) {
      return false;
    }
  }
  // A file with the header and Type but no Hidden=true is not a hiding one.
  return hidden;
}

AutostartPlace FindAutostartPlace(const std::string& path) {
  using Stands = AutostartPlace::Stands;
  AutostartPlace found;
  // LinkTarget sets Reason only on failure; ReadOwnFile clears it and leaves it empty for a
  // missing file.
  found.Target = LinkTarget(path, found.Reason);
  if (!found.Target.empty()) found.Text = ReadOwnFile(found.Target, kMostEntryBytes, found.Reason);
  // A file that cannot be read (no regular file, too large) is said as such.
  if (found.Target.empty() || (!found.Text && !found.Reason.empty())) {
    found.What = Stands::Unusable;
    found.Target.clear();
    return found;
  }
  // Own is tested before Hiding, so an entry running the watcher is Own whatever else it holds.
  found.What = !found.Text                         ? Stands::Nothing
               : IsOwnAutostartEntry(*found.Text) ? Stands::Own
               : HidesAutostartEntry(*found.Text) ? Stands::Hiding
                                                  : Stands::Persons;
  if (found.What == Stands::Persons) found.Reason = found.Target + ": not an entry vantlume made";
  return found;
}

std::string WithCommentsOf(std::string_view old, std::string_view entry) {
  // Each run of comment lines, by the line it stood above (none: at the end).
  std::vector<std::pair<std::string_view, std::string>> runs;
  std::string run;
  for (const std::string_view line : LinesOf(old)) {
    if (IsComment(line)) {
      run.append(line).append("\n");
    } else if (!Trimmed(line).empty() && !run.empty()) {
      runs.emplace_back(AnchorOf(line), std::move(run));
      run.clear();
    }
  }
  // A run at the end has an empty anchor, which the test below never matches, so it is put after
  // the entry.
  if (!run.empty()) runs.emplace_back(std::string_view(), std::move(run));
  std::vector<bool> placed(runs.size(), false);
  std::string text;
  for (const std::string_view line : LinesOf(entry)) {
    for (std::size_t i = 0; i < runs.size(); ++i) {
      // Each run is placed once, at the first line of its anchor; two runs above lines of the same
      // key both go there, in order.
      if (!placed[i] && !runs[i].first.empty() && runs[i].first == AnchorOf(line)) {
        text += runs[i].second;
        placed[i] = true;
      }
    }
    text.append(line).append("\n");
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (!placed[i]) text += runs[i].second;
  }
  return text;
}

bool WriteAutostartEntry(const std::string& path, std::string_view text, std::string& error) {
  // The folder made is that of `path` itself, before any link there is followed.
  if (!MakeFolders(path.substr(0, path.rfind('/')), error)) return false;
  const AutostartPlace place = FindAutostartPlace(path);
  if (!place.MayWrite()) {
    error = place.Reason;
    return false;
  }
  if (place.What == AutostartPlace::Stands::Own) {
    // Over an own entry the old comments stay; Nothing and Hiding are replaced by `text` alone, so
    // a hiding file loses its Hidden=true.
    return ReplaceWholeFile(place.Target, WithCommentsOf(*place.Text, text), error);
  }
  return ReplaceWholeFile(place.Target, text, error);
}

AutostartRemoval RemoveAutostartEntry(const std::string& path) {
  using Outcome = AutostartRemoval::Outcome;
  AutostartRemoval removal;
  struct stat there {};
  // Only a missing path is Absent; any other lstat failure goes on to FindAutostartPlace, which
  // reports it.
  if (::lstat(path.c_str(), &there) != 0 && errno == ENOENT) return removal;
  removal.What = Outcome::Kept;
  const AutostartPlace place = FindAutostartPlace(path);
  removal.Target = place.Target;
  switch (place.What) {
    // Hiding and Persons fall to the default case and are kept.
    case AutostartPlace::Stands::Own: break;
    case AutostartPlace::Stands::Nothing:
      removal.Reason = "it leads to " + place.Target + ", which is not there";
      return removal;
    case AutostartPlace::Stands::Unusable: removal.Reason = place.Reason; return removal;
    default: removal.Reason = place.Target + ": not an entry vantlume made"; return removal;
  }
  // The path itself is unlinked, not the Target, so a link goes and the file it leads to stays.
  if (::unlink(path.c_str()) != 0) {
    removal.What = Outcome::Failed;
    removal.Reason = std::strerror(errno);
    return removal;
  }
  // `there` comes from the lstat above, taken before any link was followed.
  removal.What = S_ISLNK(there.st_mode) ? Outcome::LinkRemoved : Outcome::Removed;
  return removal;
}

}  // namespace vantlume
