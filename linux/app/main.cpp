// Vantlume: a full-screen saver of sprites moving over a background picture.

#include <QApplication>
#include <QIcon>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <sys/signalfd.h>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "config/config_dialog.h"
#include "idle/command.h"
#include "idle/toolkit_notes.h"
#include "qt/command_line.h"
#include "qt/settings_store.h"
#include "rules/switch.h"
#include "saver/sprites_window.h"
#include "settings/overlay.h"

namespace {

// While the toolkit connects to the display its complaints give way to one
// line of ours: a display that cannot be opened would otherwise end in a
// page of advice and an abort. The wayland platform, tried first when a
// compositor is named, reports its failed connection in the default
// category before the toolkit falls back to X. Its note on the locale it
// chose goes too.
void OpeningMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg) {
    const QByteArray wayland = qgetenv("WAYLAND_DISPLAY");
    const QByteArray x = qgetenv("DISPLAY");
    if (wayland.isEmpty() && x.isEmpty()) {
      std::fprintf(stderr, "vantlume: cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set\n");
    } else if (wayland.isEmpty()) {
      std::fprintf(stderr, "vantlume: cannot open display \"%s\"\n", x.constData());
    } else if (x.isEmpty()) {
      std::fprintf(stderr, "vantlume: cannot open display \"%s\" (wayland); DISPLAY is not set\n",
                   wayland.constData());
    } else {
      std::fprintf(stderr, "vantlume: cannot open display \"%s\" (wayland) nor \"%s\"\n",
                   wayland.constData(), x.constData());
    }
    std::_Exit(1);
  }
  if (context.category != nullptr && std::strncmp(context.category, "qt.qpa.", 7) == 0) return;
  if (message.startsWith(QLatin1String("Failed to create wl_display"))) return;
  if (vantlume::IsLocaleNote(message.toStdString())) return;
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// While the saver runs. The toolkit ends the program itself when its display
// goes away, just after a warning that says so: with exit() on X, without
// unwinding (_exit) on wayland. So every warning, and worse, is the moment to
// write the settings out. On wayland the saver then ends as when its windows
// are closed, with a line of its own.
//
// A compositor may tell a window its full-screen state before its size
// (0 x 0, "the client decides"): sway does when a window maps while another
// change is still under way, as the saver's second window does while the
// first takes its size. The protocol allows it, the window keeps the
// screen's size it was given and the size follows; the toolkit's warning
// about it says nothing a person could act on.
void RunningMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category != nullptr && std::strcmp(context.category, "qt.qpa.wayland") == 0 &&
      message.startsWith(QLatin1String("Configure event with maximized or fullscreen state contains invalid"))) {
    return;
  }
  if (type != QtDebugMsg && type != QtInfoMsg) vantlume::FlushEveryStore();
  if (message.startsWith(QLatin1String("The Wayland connection broke"))) {
    std::fprintf(stderr, "vantlume: the display went away\n");
    std::_Exit(0);
  }
  std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// The switch of the arguments left to the program. There is no preview on
// Linux: "/P" ends whatever follows it.
vantlume::SaverSwitch SwitchOf(const QStringList& arguments) {
  vantlume::SaverSwitch what = vantlume::ReadSwitch(vantlume::CommandLine(arguments).toStdString());
  if (what.What == vantlume::SaverSwitch::Mode::Preview) what.What = vantlume::SaverSwitch::Mode::End;
  return what;
}

// The program's steps on Qt: the dialog over the loaded, still hidden saver
// window, the saver, and the event loop.
struct QtProgram final : vantlume::ProgramPort {
  QtProgram(vantlume::SettingsStore* store, vantlume::Sprites& window) : store(store), window(window) {}
  // A module's run never configures, and has no store.
  bool Configure(std::uintptr_t) override {
    return store != nullptr && vantlume::ShowConfiguration(*store, &window);
  }
  // Only a running saver carries the mark the idle watcher looks for: the
  // dialog is not one, and left open must not keep the screen on.
  bool StartSaver(std::uintptr_t) override {
    saverMark = vantlume::MarkSaverRun();
    return window.StartUp();
  }
  int Run() override {
    const int status = QApplication::exec();
    // The end has put the settings on the disk. The wayland platform's
    // teardown can then wait for ever on its event thread, deaf to signals,
    // which keeps an idle watcher from starting the next saver: nothing of
    // ours is left to put away, so the program ends here.
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
      if (store != nullptr) store->Flush();
      std::fflush(nullptr);
      std::_Exit(status);
    }
    return status;
  }
  vantlume::SettingsStore* store;
  vantlume::Sprites& window;
  vantlume::ProcessLock saverMark;
};

}  // namespace

int main(int argc, char** argv) {
  // The idle watcher's commands end here.
  vantlume::IdleDispatch idle = vantlume::DispatchIdleCommand(argc, argv);
  if (idle.Handled) return idle.Status;
  // Standard error may be a pipe to whoever started the saver (the idle
  // watcher keeps its last line). Should that end first, a line written
  // later is lost, not the saver with the settings it has yet to write.
  // (Programs the dialog starts get the default back from the toolkit.)
  ::signal(SIGPIPE, SIG_IGN);
#if defined(__GLIBC__)
  // Start-up frees the full-screen pictures it composed the surfaces from.
  // glibc would then raise the size from which a block gets a mapping of its
  // own to theirs, keep the repaint regions of every frame on the heap, and
  // let the heap grow to twice that before giving any back: some 16 MB more
  // resident memory. A fixed threshold keeps the heap as small as it starts.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  // Help and the version need no display; "/P" ends before anything is
  // shown, and before a display is needed.
  const vantlume::CommandOptions early =
      vantlume::ReadOptions(vantlume::WithoutToolkitOptions(argc, argv));
  if (early.WantsHelp || early.WantsVersion) {
    std::fputs((early.WantsHelp ? vantlume::UsageText() : vantlume::VersionText()).c_str(), stdout);
    return 0;
  }
  const vantlume::SaverSwitch first = SwitchOf(vantlume::RestOf(early));
  if (first.What == vantlume::SaverSwitch::Mode::End) return 0;
  // A host window named by something other than an X window id (a host of
  // another window system, a typing slip) is said before any display is
  // opened: there may be none to open.
  if (const auto named = vantlume::HostRequestFrom(vantlume::RestOf(early), qgetenv("XSCREENSAVER_WINDOW"));
      named && !named->Refusal.empty()) {
    std::fprintf(stderr, "vantlume: %s\n", named->Refusal.c_str());
    return 1;
  }
  // The saver's windows have no frames. Asked whether it could draw them,
  // the wayland platform would load a GL stack (some 40 MB resident) to
  // find out; the dialog of "/C" keeps its frame.
  if (first.What != vantlume::SaverSwitch::Mode::Configure &&
      !qEnvironmentVariableIsSet("QT_WAYLAND_DISABLE_WINDOWDECORATION")) {
    qputenv("QT_WAYLAND_DISABLE_WINDOWDECORATION", "1");
  }

  // SIGTERM, SIGINT and SIGHUP end the saver through the event loop, so the
  // settings are written out as on any other way out. They are blocked before
  // the toolkit starts threads, which inherit the mask, and read from a descriptor.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  const int signalFd = ::signalfd(-1, &endSignals, SFD_CLOEXEC);

  qInstallMessageHandler(OpeningMessages);
  QApplication app(argc, argv);
  qInstallMessageHandler(nullptr);
  QApplication::setApplicationName(QStringLiteral("Vantlume"));
  QApplication::setOrganizationName(QStringLiteral("Vantlume"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  // The mode switch and the host options are what the table leaves.
  const vantlume::CommandOptions given = vantlume::ReadOptions(arguments);
  arguments = vantlume::RestOf(given);
  vantlume::SaverSwitch what = SwitchOf(arguments);
  if (what.What == vantlume::SaverSwitch::Mode::End) return 0;

  QSocketNotifier signalNotifier(signalFd, QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [signalFd] {
    signalfd_siginfo info;
    [[maybe_unused]] const ssize_t n = ::read(signalFd, &info, sizeof info);
    QCoreApplication::exit(0);
  });

  // A screen-saver host names the window to draw into; the mode switch
  // plays no part then.
  const auto host = vantlume::HostRequestFrom(arguments, qgetenv("XSCREENSAVER_WINDOW"));
  if (host) what = {};

  // "/C" ignores the options: the dialog, and the saver after Save, go by
  // the store. Otherwise options stand in for stored settings for this run,
  // and then nothing is written to the store. A host's module has no store:
  // its options and the saver's defaults are all it goes by, and the
  // settings file is neither read nor written; with -stored-settings (a host
  // that has no options dialog runs it so) it reads the file as the
  // full-screen saver does, and still writes nothing.
  const bool configuring = what.What == vantlume::SaverSwitch::Mode::Configure;
  const bool readOnly = !configuring && vantlume::WantsStoredSettings(arguments);
  if (!configuring) {
    for (const std::string& complaint : given.Complaints) {
      std::fprintf(stderr, "vantlume: %s\n", complaint.c_str());
    }
  }
  std::optional<vantlume::SettingsStore> store;
  vantlume::NoStoredSettings noStore;
  if (!host || readOnly) store.emplace();
  if (!host && !readOnly) vantlume::FlushEveryStoreAtExit();
  vantlume::SettingsPort& stored = store ? static_cast<vantlume::SettingsPort&>(*store) : noStore;
  qInstallMessageHandler(RunningMessages);
  std::optional<vantlume::SettingsOverlay> overlay;
  if (host || readOnly || (!configuring && given.SettingsGiven)) overlay.emplace(stored, given.Settings);
  vantlume::Sprites window(stored, vantlume::CommandHead(vantlume::CommandLine(arguments).toStdString()), host);
  if (overlay) window.ReadSettingsFrom(*overlay);
  if (!configuring && given.ShowFrameRate) window.ShowFrameRate();
  QtProgram program(store ? &*store : nullptr, window);
  return vantlume::RunSwitch(what, program);
}
