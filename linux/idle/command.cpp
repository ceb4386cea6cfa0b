#include "idle/command.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "idle/autostart.h"
#include "idle/idle_log.h"
#include "idle/idle_time.h"
#include "files/own_file.h"
#include "idle/x_settings.h"

extern char** environ;

namespace vantlume {

namespace {

enum class Command { None, IdleAfter, Autostart, NoAutostart, IdleStatus };

struct ReadCommand {
  Command Which = Command::None;
  std::string Time;     // as given
  bool HasTime = false;
  std::string Complaint;
};

// How long --autostart and --no-autostart wait for a watcher to start or end.
constexpr int kWatcherWaitMs = 10000;

constexpr const char* kTimeForm = "a time such as 5m, 90s or 10 (minutes), from 1s to 9h";

bool TakesTime(Command which) { return which == Command::IdleAfter || which == Command::Autostart; }

ReadCommand ReadIdleCommand(int argc, char** argv) {
  ReadCommand read;
  int others = 0;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Like the toolkit's options, these take one dash or two.
    if (arg.starts_with("--")) arg.remove_prefix(1);
    std::string_view value;
    bool hasValue = false;
    if (const std::size_t equals = arg.find('='); equals != std::string_view::npos) {
      value = arg.substr(equals + 1);
      arg = arg.substr(0, equals);
      hasValue = true;
    }
    Command which = Command::None;
    if (arg == "-idle-after") which = Command::IdleAfter;
    if (arg == "-autostart") which = Command::Autostart;
    if (arg == "-no-autostart") which = Command::NoAutostart;
    if (arg == "-idle-status") which = Command::IdleStatus;
    if (which == Command::None) {
      ++others;
      continue;
    }
    if (read.Which != Command::None) {
      read.Complaint = "--idle-after, --autostart, --no-autostart and --idle-status go alone on the command line";
      return read;
    }
    read.Which = which;
    if (TakesTime(which) && !hasValue && i + 1 < argc) {
      value = argv[++i];
      hasValue = true;
    }
    read.Time = std::string(value);
    read.HasTime = hasValue;
  }
  if (read.Which == Command::None) return read;
  const char* name = read.Which == Command::IdleAfter     ? "--idle-after"
                     : read.Which == Command::Autostart   ? "--autostart"
                     : read.Which == Command::NoAutostart ? "--no-autostart"
                                                          : "--idle-status";
  const bool timed = TakesTime(read.Which);
  if (others > 0 || (!timed && read.HasTime)) {
    read.Complaint = std::string(name) + " goes alone on the command line" + (timed ? ", with its time" : "");
  } else if (timed && !read.HasTime) {
    read.Complaint = std::string(name) + " needs " + kTimeForm;
  } else if (timed && !ParseIdleTime(read.Time)) {
    read.Complaint = std::string(name) + " takes " + kTimeForm + ", not \"" + read.Time + "\"";
  }
  return read;
}

std::string OwnProgram() {
  std::vector<char> path(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return {};
  return std::string(path.data(), static_cast<std::size_t>(n));
}

// Where vantlume-idle is: beside the program (the build tree), or where the
// install puts it, ../libexec/vantlume/ from the program's folder. Empty,
// said on stderr, when neither is there.
std::string WatcherProgram(const std::string& program) {
  const std::string folder = program.substr(0, program.rfind('/'));
  for (const std::string& watcher :
       {folder + "/vantlume-idle", folder + "/../libexec/vantlume/vantlume-idle"}) {
    if (::access(watcher.c_str(), X_OK) == 0) return watcher;
  }
  std::fprintf(stderr, "vantlume: cannot find vantlume-idle beside %s or in ../libexec/vantlume\n",
               program.c_str());
  return {};
}

// How vantlume-idle is run; the program is the saver it starts. Empty when
// it cannot be found.
std::vector<std::string> WatcherCommand(std::chrono::seconds time) {
  const std::string program = OwnProgram();
  const std::string watcher = WatcherProgram(program);
  if (watcher.empty()) return {};
  return {watcher, "--idle-after", IdleTimeText(time), "--saver", program};
}

std::vector<char*> ArgumentPointers(std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return pointers;
}

std::string WatcherLock(std::string& error) {
  const SessionNames names = SessionNamesFromEnvironment();
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) return {};
  return WatcherLockPath(folder, SessionKey(names));
}

// Starts the watcher apart from this terminal and session, and waits for the
// one line it reports once it watches, or fails to: "+WHAT" or "-MESSAGE".
std::string StartWatcherInBackground(std::vector<std::string> arguments) {
  int ready[2];
  if (::pipe2(ready, O_CLOEXEC) != 0) return std::string("-cannot start the watcher: ") + std::strerror(errno);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return std::string("-cannot start the watcher: ") + std::strerror(errno);
  }
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(null, fd);
    // The one descriptor it keeps across the exec.
    const int kept = ::dup(ready[1]);
    ::setenv("VANTLUME_IDLE_READY_FD", std::to_string(kept).c_str(), 1);
    std::vector<char*> pointers = ArgumentPointers(arguments);
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWatcherWaitMs);
  while (line.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd wait{ready[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&wait, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[256];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    if (n <= 0) break;
    line.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (line.find('\n') == std::string::npos) return "-the watcher did not start";
  line.erase(line.find('\n'));
  return line;
}

// A watcher killed on X leaves the person's screen-saver time kept in the
// session's folder: with no watcher to put it back, vantlume-idle does.
void PutBackKeptSettings(const std::string& folder, const std::string& key) {
  if (::access(KeptXSettingsPath(folder, key).c_str(), F_OK) != 0) return;
  if (LockHolder(WatcherLockPath(folder, key))) return;
  const std::string watcher = WatcherProgram(OwnProgram());
  if (watcher.empty()) return;
  std::fflush(stdout);
  std::vector<std::string> command = {watcher, "--put-back"};
  std::vector<char*> pointers = ArgumentPointers(command);
  pid_t pid = 0;
  if (::posix_spawn(&pid, pointers[0], nullptr, nullptr, pointers.data(), environ) == 0) {
    ::waitpid(pid, nullptr, 0);
  }
}

int IdleAfter(std::chrono::seconds time) {
  std::vector<std::string> command = WatcherCommand(time);
  if (command.empty()) return 1;
  std::vector<char*> pointers = ArgumentPointers(command);
  ::execv(pointers[0], pointers.data());
  std::fprintf(stderr, "vantlume: cannot run %s: %s\n", pointers[0], std::strerror(errno));
  return 1;
}

int Autostart(std::chrono::seconds time) {
  // Looked at before anything else: what stands at the entry's place and is
  // not this program's stays as it is, and no watcher is ended or started.
  const std::string entry = AutostartPathFromEnvironment();
  const AutostartPlace place = FindAutostartPlace(entry);
  if (place.What == AutostartPlace::Stands::Persons) {
    const std::string where = place.Target == entry ? entry : place.Target + " (where " + entry + " leads)";
    std::fprintf(stderr,
                 "vantlume: left %s as it is: a file of yours, not an entry vantlume made; move it away, then run "
                 "vantlume --autostart %s again\n",
                 Printable(where).c_str(), IdleTimeText(time).c_str());
    return 1;
  }
  if (!place.MayWrite()) {
    std::fprintf(stderr, "vantlume: cannot write the autostart entry %s\n", Printable(place.Reason).c_str());
    return 1;
  }
  const std::vector<std::string> command = WatcherCommand(time);
  if (command.empty()) return 1;
  const std::string& program = command.back();
  std::string error;
  const std::string lock = WatcherLock(error);
  if (lock.empty()) {
    std::fprintf(stderr, "vantlume: cannot keep one watcher per session: %s\n", error.c_str());
    return 1;
  }
  // A watcher that runs already may wait for another time: the new one
  // takes its place.
  const EndedHolder ended = EndLockHolder(lock, kWatcherWaitMs);
  if (ended.Pid != 0 && !ended.Ended) {
    std::fprintf(stderr, "vantlume: the session's watcher (pid %d) did not end\n", ended.Pid);
    return 1;
  }
  const std::string report = StartWatcherInBackground(command);
  if (report.empty() || report.front() != '+') {
    std::fprintf(stderr, "vantlume: %s\n",
                 report.empty() ? "the watcher did not start" : Printable(report.substr(1)).c_str());
    return 1;
  }
  if (!WriteAutostartEntry(entry, AutostartEntry(program, time), error)) {
    std::fprintf(stderr, "vantlume: cannot write the autostart entry %s\n", Printable(error).c_str());
    return 1;
  }
  const std::optional<pid_t> pid = LockHolder(lock);
  std::printf("vantlume: the saver starts after %s without input, watched through %s: from now (pid %d) "
              "and at every login (%s)\n",
              IdleTimeText(time).c_str(), Printable(report.substr(1)).c_str(), pid ? *pid : 0,
              Printable(entry).c_str());
  // Started apart from this terminal, it has only its log to say things in.
  const std::string folder = lock.substr(0, lock.rfind('/'));
  std::map<std::string, std::string> status =
      ReadStatus(WatcherStatusPath(folder, SessionKey(SessionNamesFromEnvironment())), error);
  if (pid && status["pid"] == std::to_string(*pid) && !status["log"].empty()) {
    std::printf("vantlume: it %s; vantlume --idle-status tells what it does\n", Printable(status["log"]).c_str());
  }
  return 0;
}

int NoAutostart() {
  const std::string entry = AutostartPathFromEnvironment();
  using Outcome = AutostartRemoval::Outcome;
  const AutostartRemoval removal = RemoveAutostartEntry(entry);
  if (removal.What == Outcome::Failed) {
    std::fprintf(stderr, "vantlume: cannot remove the autostart entry %s: %s\n", Printable(entry).c_str(),
                 removal.Reason.c_str());
    return 1;
  }
  std::string error;
  const std::string lock = WatcherLock(error);
  const EndedHolder ended = lock.empty() ? EndedHolder{} : EndLockHolder(lock, kWatcherWaitMs);
  if (ended.Pid != 0 && !ended.Ended) {
    std::fprintf(stderr, "vantlume: the session's watcher (pid %d) did not end\n", ended.Pid);
    return 1;
  }
  if (!lock.empty()) {
    const std::string folder = lock.substr(0, lock.rfind('/'));
    PutBackKeptSettings(folder, SessionKey(SessionNamesFromEnvironment()));
  }
  std::string said = removal.What == Outcome::Removed       ? "removed " + entry
                     : removal.What == Outcome::LinkRemoved ? "removed the link " + entry + " (the file it led to, " +
                                                                  removal.Target + ", stays)"
                     : removal.What == Outcome::Kept ? "left " + entry + " as it is (" + removal.Reason + ")"
                                                     : std::string("no autostart entry");
  said += ended.Pid != 0 ? "; ended the watcher (pid " + std::to_string(ended.Pid) + ")"
                         : "; no watcher runs in this session";
  std::printf("vantlume: %s\n", Printable(said).c_str());
  return 0;
}

// What a person asks when the saver does not come: whether a watcher runs
// here, how it watches, and how the last saver it started ended. Status 0
// while one runs, 1 when none does.
int IdleStatus() {
  const SessionNames names = SessionNamesFromEnvironment();
  std::string error;
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) {
    std::fprintf(stderr, "vantlume: cannot look for the session's watcher: %s\n", error.c_str());
    return 1;
  }
  const std::string key = SessionKey(names);
  const std::optional<pid_t> pid = LockHolder(WatcherLockPath(folder, key));
  const std::string statusPath = WatcherStatusPath(folder, key);
  std::map<std::string, std::string> status = ReadStatus(statusPath, error);
  if (!error.empty()) std::fprintf(stderr, "vantlume: cannot read the watcher's status %s\n", Printable(error).c_str());
  // What the file holds is printed as text, whoever wrote it.
  for (auto& [name, value] : status) value = Printable(value);
  // A status file another watcher left: its time and state are not this one's.
  const bool current = pid && status["pid"] == std::to_string(*pid);
  if (pid) {
    std::printf("vantlume: a watcher runs in this session (pid %d)", *pid);
    if (current && !status["time"].empty()) {
      std::printf(": the saver starts after %s without input, watched through %s", status["time"].c_str(),
                  status["asks"].c_str());
    }
    std::printf("\n");
    if (current && status["state"].rfind("aside: ", 0) == 0) {
      std::printf("vantlume: it starts no saver now: %s\n", status["state"].c_str() + 7);
    }
    if (current && !status["notice"].empty()) std::printf("vantlume: it said: %s\n", status["notice"].c_str());
    if (current && !status["log"].empty()) std::printf("vantlume: it %s\n", status["log"].c_str());
  } else {
    const std::string& state = status["state"];
    std::printf("vantlume: no watcher runs in this session%s\n",
                state.empty()                   ? ""
                : state.rfind("ended", 0) == 0 ? ("; the last one " + state).c_str()
                                                : "; the last one ended without a word (killed, or it crashed)");
    PutBackKeptSettings(folder, key);
  }
  std::printf("vantlume: the last saver it started: %s\n",
              status["saver"].empty() ? "none yet" : status["saver"].c_str());
  std::printf("vantlume: its log: %s\n", Printable(IdleLogPathFromEnvironment()).c_str());
  return pid ? 0 : 1;
}

}  // namespace

IdleDispatch DispatchIdleCommand(int argc, char** argv) {
  IdleDispatch dispatch;
  const ReadCommand read = ReadIdleCommand(argc, argv);
  if (read.Which == Command::None) return dispatch;
  dispatch.Handled = true;
  if (!read.Complaint.empty()) {
    std::fprintf(stderr, "vantlume: %s\n", read.Complaint.c_str());
    dispatch.Status = 1;
    return dispatch;
  }
  switch (read.Which) {
    case Command::IdleAfter: dispatch.Status = IdleAfter(*ParseIdleTime(read.Time)); break;
    case Command::Autostart: dispatch.Status = Autostart(*ParseIdleTime(read.Time)); break;
    case Command::IdleStatus: dispatch.Status = IdleStatus(); break;
    default: dispatch.Status = NoAutostart(); break;
  }
  return dispatch;
}

ProcessLock MarkSaverRun() {
  const SessionNames names = SessionNamesFromEnvironment();
  std::string error;
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) return {};
  return std::move(TakeLock(SaverLockPath(folder, SessionKey(names))).Lock);
}

}  // namespace vantlume
