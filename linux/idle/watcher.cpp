#include "idle/watcher.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include "idle/idle_time.h"
#include "idle/idle_watch.h"
#include "idle/mutter_idle.h"
#include "idle/session_lock.h"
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
  // Says it on stderr too, where a watcher started at login leaves it.
  void Failed(const std::string& message) {
    std::fprintf(stderr, "vantlume: %s\n", message.c_str());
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

class SaverChild final : public SaverLauncher {
 public:
  SaverChild(std::string saver, std::string saverLock, const sigset_t& blocked)
      : saver_(std::move(saver)), saverLock_(std::move(saverLock)), blocked_(blocked) {}

  bool OtherSaverRunning() override { return !saverLock_.empty() && LockHolder(saverLock_).has_value(); }

  bool StartSaver() override {
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &blocked_);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string mode = "/s";
    char* arguments[] = {saver_.data(), mode.data(), nullptr};
    const int error = ::posix_spawn(&pid_, saver_.c_str(), nullptr, &attributes, arguments, environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      std::fprintf(stderr, "vantlume: cannot start the saver %s: %s\n", saver_.c_str(), std::strerror(error));
      pid_ = 0;
      return false;
    }
    return true;
  }

  // Collects the ended children; true when the saver was among them.
  bool Reap() {
    bool saverEnded = false;
    for (;;) {
      const pid_t ended = ::waitpid(-1, nullptr, WNOHANG);
      if (ended <= 0) return saverEnded;
      if (ended == pid_) {
        pid_ = 0;
        saverEnded = true;
      }
    }
  }

 private:
  std::string saver_;
  std::string saverLock_;
  sigset_t blocked_;
  pid_t pid_ = 0;
};

// The first of the desktop's interfaces that answers, asked in this order:
// GNOME's idle monitor (on X as on Wayland, as it knows the session's
// inhibitors), the Wayland compositor's protocols, the X server's. The X
// display of a Wayland session is the compositor's X server for X programs,
// which sees none of the other programs' input: it is not asked.
std::unique_ptr<IdleSource> OpenIdleSource(std::chrono::seconds time, const IdleEvents& events,
                                           std::string& lookedFor) {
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
  if (auto x11 = X11Idle::Open(time, events, why)) return x11;
  lookedFor += ", " + why;
  return nullptr;
}

}  // namespace

int RunIdleWatcher(int& argc, char** argv, const std::string& saver, std::chrono::seconds time) {
  StartReport report;
  const SessionNames names = SessionNamesFromEnvironment();
  std::string error;
  const std::string folder = LockFolder(names, error);
  if (folder.empty()) {
    report.Failed("cannot keep one watcher per session: " + error);
    return 1;
  }
  const std::string key = SessionKey(names);
  LockAttempt lock = TakeLock(WatcherLockPath(folder, key));
  if (!lock.Lock.Held()) {
    if (lock.Holder != 0) {
      report.Failed("a watcher runs in this session already (pid " + std::to_string(lock.Holder) + ")");
      return 0;
    }
    report.Failed("cannot keep one watcher per session: " + lock.Error);
    return 1;
  }

  // The ending signals and the saver's end come through the event loop. They
  // are blocked before the toolkit starts threads, which inherit the mask.
  sigset_t caught;
  sigemptyset(&caught);
  for (const int s : {SIGTERM, SIGINT, SIGHUP, SIGCHLD}) sigaddset(&caught, s);
  pthread_sigmask(SIG_BLOCK, &caught, nullptr);
  const int signalFd = ::signalfd(-1, &caught, SFD_CLOEXEC | SFD_NONBLOCK);

  QCoreApplication app(argc, argv);
  SaverChild child(saver, SaverLockPath(folder, key), caught);
  IdleWatch watch(child);
  IdleEvents events;
  events.Idle = [&watch] { watch.SessionIdle(); };
  events.Gone = [](const std::string& why) {
    std::fprintf(stderr, "vantlume: %s; the watcher ends\n", why.c_str());
    QCoreApplication::exit(0);
  };
  std::string lookedFor;
  const std::unique_ptr<IdleSource> source = OpenIdleSource(time, events, lookedFor);
  if (!source) {
    report.Failed("cannot tell when the session is idle: " + lookedFor);
    return 1;
  }

  QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, [&] {
    signalfd_siginfo info;
    while (::read(signalFd, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo != SIGCHLD) QCoreApplication::exit(0);
    }
    if (child.Reap()) watch.SaverEnded();
  });

  report.Watching(source->Interface());
  std::printf("vantlume: the saver starts after %s without input, watched through %s\n",
              IdleTimeText(time).c_str(), source->Interface().c_str());
  std::fflush(stdout);
  const int status = QCoreApplication::exec();
  ::close(signalFd);
  return status;
}

}  // namespace vantlume
