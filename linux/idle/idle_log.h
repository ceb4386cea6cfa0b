#pragma once
// Where the watcher leaves what it did, so that a watcher started at login,
// whose standard error goes nowhere, is never silent: a log of its lines in
// the user's state folder, kept small, and a status file in the session's
// folder of locks that `vantlume --idle-status` reads.

#include <map>
#include <string>
#include <string_view>

namespace vantlume {

// $XDG_STATE_HOME/vantlume/idle.log, with ~/.local/state when XDG_STATE_HOME
// is unset or not an absolute path.
std::string IdleLogPath(std::string_view stateHome, std::string_view home);
std::string IdleLogPathFromEnvironment();

// The local time as the log writes it: "2026-12-13 23:40:01".
std::string LocalTimeText();

// Once the log is past kIdleLogBytes it keeps its last kIdleLogKeptBytes,
// from the first line that starts in them (some 300 lines of 100 bytes),
// whatever it holds.
inline constexpr std::size_t kIdleLogBytes = 64 * 1024;
inline constexpr std::size_t kIdleLogKeptBytes = 32 * 1024;

class IdleLog {
 public:
  // `session` goes on every line: the sessions of one user share the log.
  IdleLog(std::string path, std::string session);
  // "vantlume: TEXT" on standard error, and the line in the log.
  void Say(const std::string& text);
  // The line in the log only.
  void Write(const std::string& text);
  const std::string& Path() const { return path_; }
  // Why the last line could not be written ("cannot write the log PATH:
  // REASON"), or the log not kept small ("cannot keep within 64 KB the log
  // PATH: REASON"); empty while the log takes them.
  const std::string& Trouble() const { return trouble_; }

 private:
  std::string path_;
  std::string session_;
  std::string trouble_;
  bool complained_ = false;
};

// Keeps the last `keep` bytes of the file at `path` (from the first line
// that starts in them, when one does) once it holds more than `bytes`: a
// new file put in its place, or, where its folder takes no new file, the
// file itself rewritten and cut. False, with the reason, when it had to and
// could not.
bool TrimLog(const std::string& path, std::size_t bytes, std::size_t keep, std::string& error);

// `text` as one line for a terminal: control characters, and bytes that
// are no UTF-8, written as \xNN, so nothing in it can act on the terminal.
std::string Printable(std::string_view text);

// The watcher's status file in the folder of locks: "key=value" lines.
std::string WatcherStatusPath(const std::string& folder, const std::string& key);
bool WriteStatus(const std::string& path, const std::map<std::string, std::string>& values);
// Nothing when there is no file; with the reason in `error` when there is
// one it cannot take (not a regular file, too large).
std::map<std::string, std::string> ReadStatus(const std::string& path, std::string& error);

}  // namespace vantlume
