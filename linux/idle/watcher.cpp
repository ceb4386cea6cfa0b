#include "idle/watcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "idle/idle_log.h"
#include "idle/idle_time.h"
#include "idle/idle_watch.h"
#include "idle/mutter_idle.h"
#include "idle/process_lock.h"
#include "idle/sleep_watch.h"
#include "idle/toolkit_notes.h"
#include "idle/wayland_idle.h"
#include "idle/x11_idle.h"

extern char** environ;

namespace vantlume {

namespace {

// Where `vantlume --autostart` waits to hear whether the watcher watches:
// "+INTERFACE" or "-MESSAGE", one line.
class StartReport {
 public:
  StartReport() {
    const char* fd = std::getenv("VANTLUME_IDLE_READY_FD");
    if (fd != nullptr) fd_ = std::atoi(fd);
    // Not for the saver.
    ::unsetenv("VANTLUME_IDLE_READY_FD");
  }
  ~StartReport() { Close(); }
  StartReport(const StartReport&) = delete;
  StartReport& operator=(const StartReport&) = delete;

  void Watching(const std::string& interface) { Send("+" + interface); }
  // Says it in the log and on stderr too, where a watcher started at login
  // leaves it.
  void Failed(IdleLog& log, const std::string& message) {
    log.Say(message);
    Send("-" + message);
  }

 private:
  void Send(const std::string& line) {
    if (fd_ < 0) return;
    const std::string text = line + "\n";
    [[maybe_unused]] const ssize_t n = ::write(fd_, text.data(), text.size());
    Close();
  }
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_ = -1;
};

// "SIGKILL", or the number of a signal without a name.
std::string SignalName(int signal) {
  const char* name = sigabbrev_np(signal);
  return name != nullptr ? std::string("SIG") + name : "signal " + std::to_string(signal);
}

// The watcher's word to the person: the log, its standard error, and the
// status file that `vantlume --idle-status` reads. A log that cannot be
// written is said there, where a watcher started at login can be asked.
class Record {
 public:
  Record(IdleLog& log, std::string statusPath) : log_(log), statusPath_(std::move(statusPath)) {}
  void Say(const std::string& text) {
    log_.Say(text);
    FollowLog();
  }
  void Write(const std::string& text) {
    log_.Write(text);
    FollowLog();
  }
  void Set(const std::string& key, const std::string& value) {
    values_[key] = value;
    WriteStatus(statusPath_, values_);
  }

 private:
  void FollowLog() {
    const auto said = values_.find("log");
    if (log_.Trouble().empty()) {
      if (said == values_.end()) return;
      values_.erase(said);
      WriteStatus(statusPath_, values_);
    } else if (said == values_.end() || said->second != log_.Trouble()) {
      Set("log", log_.Trouble());
    }
  }

  IdleLog& log_;
  std::string statusPath_;
  std::map<std::string, std::string> values_;
};

class SaverChild final : public SaverLauncher {
 public:
  SaverChild(std::string saver, std::string saverLock, const sigset_t& blocked, Record& record)
      : saver_(std::move(saver)), saverLock_(std::move(saverLock)), blocked_(blocked), record_(record) {}
  ~SaverChild() override { CloseOutput(); }

  bool OtherSaverRunning() override {
    const std::optional<pid_t> other = saverLock_.empty() ? std::nullopt : LockHolder(saverLock_);
    if (other) record_.Write("idle, but a saver runs already (pid " + std::to_string(*other) + "): none started");
    return other.has_value();
  }

  bool StartSaver() override {
    // The saver's standard error comes to the watcher, which passes it on
    // and keeps its last line for the log.
    int output[2];
    if (::pipe2(output, O_CLOEXEC) != 0) output[0] = output[1] = -1;
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (output[1] >= 0) posix_spawn_file_actions_adddup2(&files, output[1], STDERR_FILENO);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &blocked_);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string mode = "/s";
    char* arguments[] = {saver_.data(), mode.data(), nullptr};
    const int error = ::posix_spawn(&pid_, saver_.c_str(), &files, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (output[1] >= 0) ::close(output[1]);
    if (error != 0) {
      if (output[0] >= 0) ::close(output[0]);
      const std::string said = "cannot start the saver " + saver_ + ": " + std::strerror(error);
      record_.Say(said);
      record_.Set("saver", LocalTimeText() + " " + said);
      pid_ = 0;
      return false;
    }
    CloseOutput();
    lastLine_.clear();
    partial_.clear();
    if (output[0] >= 0) {
      ::fcntl(output[0], F_SETFL, O_NONBLOCK);
      output_ = std::make_unique<QSocketNotifier>(output[0], QSocketNotifier::Read);
      QObject::connect(output_.get(), &QSocketNotifier::activated, [this] { ReadOutput(); });
    }
    record_.Write("the session is idle: started the saver (pid " + std::to_string(pid_) + ")");
    record_.Set("saver", LocalTimeText() + " started (pid " + std::to_string(pid_) + "), runs");
    return true;
  }

  // Collects the ended children; true when the saver was among them.
  bool Reap() {
    bool saverEnded = false;
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(-1, &status, WNOHANG);
      if (ended <= 0) return saverEnded;
      if (ended == pid_) {
        Ended(status);
        pid_ = 0;
        saverEnded = true;
      }
    }
  }

 private:
  void ReadOutput() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(static_cast<int>(output_->socket()), buffer, sizeof buffer);
      if (n > 0) {
        [[maybe_unused]] const ssize_t passed = ::write(STDERR_FILENO, buffer, static_cast<std::size_t>(n));
        partial_.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
          if (end > 0) lastLine_ = partial_.substr(0, end);
        }
        // A line without end is cut, not held without bound.
        if (partial_.size() > 1024) partial_.erase(0, partial_.size() - 1024);
        continue;
      }
      if (n == 0 || (errno != EAGAIN && errno != EINTR)) CloseOutput();
      return;
    }
  }

  void CloseOutput() {
    if (!output_) return;
    const int fd = static_cast<int>(output_->socket());
    output_.reset();
    ::close(fd);
  }

  void Ended(int status) {
    // What the saver wrote before it ended, to the last line.
    if (output_) ReadOutput();
    if (!partial_.empty()) lastLine_ = partial_;
    std::string how;
    if (WIFEXITED(status)) {
      how = "status " + std::to_string(WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
      how = SignalName(WTERMSIG(status));
    }
    const bool failed = !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::string said = "the saver (pid " + std::to_string(pid_) + ") ended with " + how;
    if (failed && !lastLine_.empty()) said += ": " + lastLine_;
    record_.Write(said);
    record_.Set("saver", LocalTimeText() + " " + said);
  }

  std::string saver_;
  std::string saverLock_;
  sigset_t blocked_;
  Record& record_;
  pid_t pid_ = 0;
  std::unique_ptr<QSocketNotifier> output_;
  std::string partial_, lastLine_;
};

// The first of the desktop's interfaces that answers, asked in this order:
// GNOME's idle monitor (on X as on Wayland, as it knows the session's
// inhibitors), the Wayland compositor's protocols, the X server's. The X
// display of a Wayland session is the compositor's X server for X programs,
// which sees none of the other programs' input: it is not asked.
std::unique_ptr<IdleSource> OpenIdleSource(std::chrono::seconds time, const IdleEvents& events,
                                           const std::string& keptPath, std::string& lookedFor) {
  std::string why;
  if (auto mutter = MutterIdle::Open(time, events, why)) return mutter;
  lookedFor = why;
  bool wayland = false;
  if (auto source = WaylandIdle::Open(time, events, why, wayland)) return source;
  lookedFor += ", " + why;
  if (wayland) {
    lookedFor += ", and not the X display of a Wayland session, which sees only X programs' input";
    return nullptr;
  }
  if (auto x11 = X11Idle::Open(time, events, keptPath, why)) return x11;
  lookedFor += ", " + why;
  return nullptr;
}

}  // namespace

int PutBackKeptSettings() {
  const SessionNames names = SessionNamesFromEnvironment();
  std::string error;
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) return 1;
  const std::string key = SessionKey(names);
  // Held meanwhile, so that no watcher starts between the look and the put.
  const LockAttempt lock = TakeLock(WatcherLockPath(folder, key));
  if (!lock.Lock.Held()) return 0;
  const std::string keptPath = KeptXSettingsPath(folder, key);
  const std::string said = X11Idle::PutBack(keptPath);
  if (said.empty()) return 0;
  IdleLog(IdleLogPathFromEnvironment(), key).Write(said);
  ::unlink(keptPath.c_str());
  std::printf("vantlume: %s\n", said.c_str());
  return 0;
}

int RunIdleWatcher(int& argc, char** argv, const std::string& saver, std::chrono::seconds time) {
  StartReport report;
  const SessionNames names = SessionNamesFromEnvironment();
  const std::string key = SessionKey(names);
  IdleLog log(IdleLogPathFromEnvironment(), key);
  std::string error;
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) {
    report.Failed(log, "cannot keep one watcher per session: " + error);
    return 1;
  }
  LockAttempt lock = TakeLock(WatcherLockPath(folder, key));
  if (!lock.Lock.Held()) {
    if (lock.Holder != 0) {
      report.Failed(log, "a watcher runs in this session already (pid " + std::to_string(lock.Holder) + ")");
      return 0;
    }
    report.Failed(log, "cannot keep one watcher per session: " + lock.Error);
    return 1;
  }

  // The ending signals and the saver's end come through the event loop. They
  // are blocked before the toolkit starts threads, which inherit the mask.
  sigset_t caught;
  sigemptyset(&caught);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&caught, s);
  pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  const int signalFd = ::signalfd(-1, &caught, SFD_CLOEXEC | SFD_NONBLOCK);

  // The toolkit's note on the locale it chose would stand before the
  // watcher's own lines.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (IsLocaleNote(message.toStdString())) return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  });
  QCoreApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  Record record(log, WatcherStatusPath(folder, key));
  record.Set("pid", std::to_string(::getpid()));
  record.Set("time", IdleTimeText(time));
  record.Set("state", "starting");
  SaverChild child(saver, SaverLockPath(folder, key), caught, record);
  IdleWatch watch(child, time);
  SleepWatch sleep;
  std::unique_ptr<IdleSource> source;
  bool aside = false;
  // Asks again when the machine woke too recently for the idle the desktop
  // told of; no timer runs otherwise.
  QTimer again;
  again.setSingleShot(true);
  const auto idle = [&] {
    again.stop();
    if (aside || !source) return;
    const std::chrono::milliseconds wait = watch.SessionIdle(source->IdleNow(), sleep.SinceWake());
    if (wait.count() > 0) again.start(wait);
  };
  QObject::connect(&again, &QTimer::timeout, idle);
  QObject::connect(&sleep, &SleepWatch::Woke, [&] { record.Write("the machine woke: the session counts as used"); });
  IdleEvents events;
  events.Idle = idle;
  events.Gone = [&record](const std::string& why) {
    record.Say(why + "; the watcher ends");
    record.Set("state", "ended: " + why);
    QCoreApplication::exit(0);
  };
  events.StandAside = [&](bool standAside, const std::string& what) {
    aside = standAside;
    if (standAside) again.stop();
    record.Say(what);
    record.Set("state", standAside ? "aside: " + what : "watching");
  };
  events.Notice = [&record](const std::string& what) {
    record.Say(what);
    record.Set("notice", what);
  };
  std::string lookedFor;
  source = OpenIdleSource(time, events, KeptXSettingsPath(folder, key), lookedFor);
  if (!source) {
    report.Failed(log, "cannot tell when the session is idle: " + lookedFor);
    record.Set("state", "ended: cannot tell when the session is idle");
    return 1;
  }

  QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
    signalfd_siginfo info;
    while (::read(signalFd, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo != SIGCHLD) {
        record.Write("ended by " + SignalName(static_cast<int>(info.ssi_signo)));
        record.Set("state", "ended");
        QCoreApplication::exit(0);
      }
    }
    if (child.Reap()) watch.SaverEnded();
  });

  record.Set("asks", source->Interface() + (sleep.Listening() ? ", and logind for the machine's sleep" : ""));
  if (!aside) record.Set("state", "watching");
  const std::string watching = "the saver starts after " + IdleTimeText(time) + " without input, watched through " +
                               source->Interface();
  record.Write("started: " + watching + " (" + saver + ")");
  // Once the status tells all of it, the log's trouble too.
  report.Watching(source->Interface());
  std::printf("vantlume: %s\n", watching.c_str());
  std::fflush(stdout);
  const int status = QCoreApplication::exec();
  // The X server's settings go back before the lock lets the next watcher in.
  source.reset();
  ::close(signalFd);
  return status;
}

}  // namespace vantlume
