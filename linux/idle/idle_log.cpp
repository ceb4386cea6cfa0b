#include "idle/idle_log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "idle/autostart.h"
#include "files/own_file.h"

namespace vantlume {

namespace {

// A status file is a few short lines; the saver's last line is its longest.
constexpr std::size_t kStatusBytes = 64 * 1024;

// Appends the line; the size of the log after it, or nothing with the
// reason in `error`. A log with other names (a hard link to another file of
// the user's) or one its owner protected is not appended to.
std::optional<std::size_t> AppendLine(const std::string& path, const std::string& line, std::string& error) {
  int fd = OpenOwnFile(path, O_RDWR | O_APPEND | O_CREAT, error);
  if (fd < 0 && errno == ENOENT) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos || !MakeFolders(path.substr(0, slash), error)) return std::nullopt;
    fd = OpenOwnFile(path, O_RDWR | O_APPEND | O_CREAT, error);
  }
  if (fd < 0) return std::nullopt;
  struct stat before {};
  if (::fstat(fd, &before) != 0 || before.st_nlink > 1 || !MayReplace(before, ::geteuid())) {
    error = path + (before.st_nlink > 1
                        ? ": has " + std::to_string(before.st_nlink) + " names (a hard link), so it is left as it is"
                        : ": " + std::string(std::strerror(EACCES)));
    ::close(fd);
    return std::nullopt;
  }
  // A log that does not end a line (cut short, or not written by us) gets
  // the break first, so every line of ours starts one.
  char last = '\n';
  if (before.st_size > 0 && ::pread(fd, &last, 1, before.st_size - 1) != 1) last = '\n';
  const std::string text = last == '\n' ? line : '\n' + line;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  if (!written) error = path + ": " + std::strerror(errno);
  struct stat info {};
  const bool sized = written && ::fstat(fd, &info) == 0;
  ::close(fd);
  if (!written) return std::nullopt;
  return sized ? static_cast<std::size_t>(info.st_size) : 0;
}

// Puts `kept` at the start of the log at `path` and cuts it there, in the
// file itself: for a folder where no new file can be made.
bool TrimInPlace(const std::string& path, std::string_view kept, std::string& error) {
  const int fd = OpenOwnFile(path, O_RDWR, error);
  if (fd < 0) return false;
  bool done = true;
  for (std::size_t written = 0; done && written < kept.size();) {
    const ssize_t n = ::pwrite(fd, kept.data() + written, kept.size() - written, static_cast<off_t>(written));
    done = n > 0 || (n < 0 && errno == EINTR);
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  done = done && ::ftruncate(fd, static_cast<off_t>(kept.size())) == 0;
  if (!done) error = path + ": " + std::strerror(errno);
  ::close(fd);
  return done;
}

}  // namespace

std::string LocalTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

std::string IdleLogPath(std::string_view stateHome, std::string_view home) {
  return XdgFolder(stateHome, home, "/.local/state") + "/vantlume/idle.log";
}

std::string IdleLogPathFromEnvironment() {
  return XdgFolderFromEnvironment("XDG_STATE_HOME", "/.local/state") + "/vantlume/idle.log";
}

IdleLog::IdleLog(std::string path, std::string session) : path_(std::move(path)), session_(std::move(session)) {}

void IdleLog::Say(const std::string& text) {
  std::fprintf(stderr, "vantlume: %s\n", Printable(text).c_str());
  Write(text);
}

void IdleLog::Write(const std::string& text) {
  std::string line = LocalTimeText() + " " + session_ + " [" + std::to_string(::getpid()) + "] " + text;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line = Printable(line) + '\n';
  std::string error;
  const std::optional<std::size_t> size = AppendLine(path_, line, error);
  const bool kept = size && (*size <= kIdleLogBytes || TrimLog(path_, kIdleLogBytes, kIdleLogKeptBytes, error));
  if (!kept) {
    // What failed, the line or keeping the log small.
    trouble_ = (size ? "cannot keep within " + std::to_string(kIdleLogBytes / 1024) + " KB the log " : "cannot write the log ") + error;
    // Said once: the watcher goes on without its log.
    if (!complained_) std::fprintf(stderr, "vantlume: %s\n", Printable(trouble_).c_str());
    complained_ = true;
    return;
  }
  trouble_.clear();
}

bool TrimLog(const std::string& path, std::size_t bytes, std::size_t keep, std::string& error) {
  const std::optional<FileTail> tail = ReadOwnFileTail(path, keep, error);
  if (!tail) return error.empty();
  if (tail->Size <= bytes) return true;
  std::string_view kept = tail->Text;
  // A line cut in two loses its first part; bytes without a line break
  // (none of ours) stay all the same.
  if (const std::size_t end = kept.find('\n'); end != std::string_view::npos) kept.remove_prefix(end + 1);
  // In one step where a new file can be made beside it; in place where not.
  std::string replaceError;
  return ReplaceWholeFile(path, kept, replaceError) || TrimInPlace(path, kept, error);
}

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A whole UTF-8 sequence, past the C0 and C1 controls and DEL, stays.
    const std::size_t length = c < 0x80 ? 1 : c >= 0xC2 && c < 0xE0 ? 2 : c >= 0xE0 && c < 0xF0 ? 3
                               : c >= 0xF0 && c < 0xF5               ? 4
                                                                     : 0;
    bool whole = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; whole && k < length; ++k) {
      whole = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    }
    if (whole && length == 1) whole = c >= 0x20 && c != 0x7F;
    if (whole && length == 2) whole = !(c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
    if (whole) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
    ++i;
  }
  return out;
}

std::string WatcherStatusPath(const std::string& folder, const std::string& key) {
  return folder + "/watcher." + key + ".status";
}

bool WriteStatus(const std::string& path, const std::map<std::string, std::string>& values) {
  std::string text;
  for (const auto& [key, value] : values) text += Printable(key + "=" + value) + '\n';
  std::string error;
  return WriteWholeFile(path, text, error);
}

std::map<std::string, std::string> ReadStatus(const std::string& path, std::string& error) {
  std::map<std::string, std::string> values;
  const std::optional<std::string> text = ReadOwnFile(path, kStatusBytes, error);
  if (!text) return values;
  std::istringstream in(*text);
  for (std::string line; std::getline(in, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return values;
}

}  // namespace vantlume
