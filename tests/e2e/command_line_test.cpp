// Which command lines run the saver and which end at once.

#include <gtest/gtest.h>

#include <QFile>
#include <QLibraryInfo>

#include <utility>
#include <vector>

#include "saver_harness.h"

namespace e2e {
namespace {

struct CommandLine {
  const char* name;
  QStringList args;
};

void PrintTo(const CommandLine& c, std::ostream* os) { *os << c.name; }

class PreviewSwitch : public ::testing::TestWithParam<CommandLine> {};

TEST_P(PreviewSwitch, EndsAtOnceWithoutAWindow) {
  Saver saver;
  saver.start(GetParam().args);
  ASSERT_TRUE(saver.waitForExit(2s)) << "still running 2 s after start";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

// The saver sees the arguments joined by blanks, so one argument "/P 1234"
// and the two arguments "/P" "1234" are the same command line.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, PreviewSwitch,
    ::testing::Values(CommandLine{"lower_p", {"/p"}},
                      CommandLine{"upper_p_with_handle_in_one_arg", {"/P 1234"}},
                      CommandLine{"upper_p_with_handle_as_second_arg", {"/P", "1234"}}),
    [](const auto& info) { return std::string(info.param.name); });

class SaverSwitch : public ::testing::TestWithParam<CommandLine> {};

TEST_P(SaverSwitch, ShowsAFullScreenWindow) {
  Saver saver;
  saver.start(GetParam().args);
  EXPECT_FALSE(saver.waitForWindow(2s).isEmpty())
      << "no full-screen window within 2 s; seen: " << saver.windowSeen()
      << "; stderr: " << saver.stderrText().toStdString();
  EXPECT_TRUE(saver.isRunning());
}

// A blank before "/p" makes it no preview switch, so the saver runs.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, SaverSwitch,
    ::testing::Values(CommandLine{"no_switch", {}}, CommandLine{"lower_s", {"/s"}},
                      CommandLine{"upper_s", {"/S"}}, CommandLine{"dash_s", {"-s"}},
                      CommandLine{"blank_then_p", {" /p"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Printing {
  const char* name;
  QStringList args;
  const char* starts;                   // the first line starts so
  std::vector<const char*> mentions;    // and the text names these
};

void PrintTo(const Printing& c, std::ostream* os) { *os << c.name; }

class PrintsAndEnds : public ::testing::TestWithParam<Printing> {};

// Help and the version need no display, and neither runs the saver.
TEST_P(PrintsAndEnds, WithoutADisplay) {
  const ToolResult run =
      runTool("env", QStringList{"-u", "DISPLAY", VANTLUME_BINARY} + GetParam().args, 2s);
  ASSERT_TRUE(run.finished) << "still running 2 s after start";
  EXPECT_EQ(run.exitCode, 0);
  const QString out = QString::fromUtf8(run.out);
  EXPECT_TRUE(out.startsWith(GetParam().starts)) << out.toStdString();
  for (const char* word : GetParam().mentions) {
    EXPECT_TRUE(out.contains(word)) << word << " missing in: " << out.toStdString();
  }
  EXPECT_EQ(run.err.toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, PrintsAndEnds,
    ::testing::Values(
        Printing{"help", {"--help"}, "Usage: vantlume",
                 {"/c", "/p", "-root", "-window-id", "-gravity", "-edge", "-strength", "-bounce",
                  "-count", "-speed", "kaleidoscope", "adaptive", "-preset", "fps",
                  "Vantlume/Vantlume.ini"}},
        Printing{"short_help_after_options", {"-count", "5", "-h"}, "Usage: vantlume", {}},
        Printing{"help_before_a_mode_switch", {"--help", "/s"}, "Usage: vantlume", {}},
        Printing{"version", {"--version"}, "vantlume " VANTLUME_VERSION "\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A value not taken costs one line, not the run: the saver starts with the
// stored value.
TEST(BadOption, IsSaidInOneLineAndTheSaverRuns) {
  Saver saver;
  saver.start({"-count", "500"});
  EXPECT_FALSE(saver.waitForWindow(2s).isEmpty()) << saver.windowSeen();
  EXPECT_TRUE(saver.isRunning());
  saver.sendTerminate();
  ASSERT_TRUE(saver.waitForExit(2s));
  const QString err = QString::fromUtf8(saver.stderrText());
  EXPECT_TRUE(err.startsWith("vantlume: -count \"500\": expects a whole number from 0 to 200"))
      << err.toStdString();
  EXPECT_EQ(err.count('\n'), 1) << err.toStdString();
}

struct Unstartable {
  const char* name;
  // Variables of the saver's environment; a null value unsets one.
  std::vector<std::pair<const char*, const char*>> environment;
  const char* says;
};

void PrintTo(const Unstartable& c, std::ostream* os) { *os << c.name; }

class StartUpFailure : public ::testing::TestWithParam<Unstartable> {};

// A saver that cannot start says why in one line and ends with status 1,
// rather than crashing or retrying for ever.
TEST_P(StartUpFailure, EndsWithOneLineAndStatusOne) {
  // The toolkit tries its wayland platform first when a compositor is named;
  // that platform must be there for its complaints to be heard at all.
  const QString waylandPlatform =
      QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
  ASSERT_TRUE(QFile::exists(waylandPlatform)) << "qt6-wayland is not installed";
  Saver saver;
  for (const auto& [variable, value] : GetParam().environment) {
    saver.setEnvironment(variable, value ? QString(value) : QString());
  }
  saver.start();
  ASSERT_TRUE(saver.waitForExit(10s)) << "still running 10 s after start";
  EXPECT_EQ(saver.exitDescription().toStdString(), "exit status 1");
  const QString err = QString::fromUtf8(saver.stderrText()).trimmed();
  EXPECT_FALSE(err.contains('\n')) << err.toStdString();
  EXPECT_TRUE(err.startsWith(QString("vantlume: ") + GetParam().says)) << err.toStdString();
}

// Without a forced platform the toolkit picks one itself: the wayland one
// first when WAYLAND_DISPLAY names a compositor, X after it. A folder of
// pictures that does not exist has no background to load.
INSTANTIATE_TEST_SUITE_P(
    Causes, StartUpFailure,
    ::testing::Values(
        Unstartable{"no_display",
                    {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}},
                    "cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set"},
        Unstartable{"display_not_there",
                    {{"DISPLAY", ":59"}, {"WAYLAND_DISPLAY", nullptr}, {"QT_QPA_PLATFORM", nullptr}},
                    "cannot open display \":59\""},
        Unstartable{"x_platform_display_not_there", {{"DISPLAY", ":59"}}, "cannot open display"},
        Unstartable{"compositor_not_there",
                    {{"DISPLAY", nullptr},
                     {"WAYLAND_DISPLAY", "vantlume-nowhere"},
                     {"QT_QPA_PLATFORM", nullptr}},
                    "cannot open display \"vantlume-nowhere\" (wayland); DISPLAY is not set"},
        Unstartable{"neither_there",
                    {{"DISPLAY", ":59"},
                     {"WAYLAND_DISPLAY", "vantlume-nowhere"},
                     {"QT_QPA_PLATFORM", nullptr}},
                    "cannot open display \"vantlume-nowhere\" (wayland) nor \":59\""},
        Unstartable{"wayland_platform_compositor_not_there",
                    {{"WAYLAND_DISPLAY", "vantlume-nowhere"}, {"QT_QPA_PLATFORM", "wayland"}},
                    "cannot open display"},
        // A host of another window system hands a token, not an X window
        // id: said before any display is looked for.
        Unstartable{"host_window_not_an_x_window",
                    {{"XSCREENSAVER_WINDOW", "wayland-embed:4f2a"}},
                    "XSCREENSAVER_WINDOW holds \"wayland-embed:4f2a\", which is not an X window id; "
                    "only X window ids (decimal or 0x hex) are taken"},
        Unstartable{"host_window_not_an_x_window_on_wayland",
                    {{"DISPLAY", nullptr},
                     {"WAYLAND_DISPLAY", "vantlume-nowhere"},
                     {"QT_QPA_PLATFORM", nullptr},
                     {"XSCREENSAVER_WINDOW", "wayland-embed:4f2a"}},
                    "XSCREENSAVER_WINDOW holds \"wayland-embed:4f2a\", which is not an X window id"},
        Unstartable{"no_background",
                    {{"VANTLUME_PICTURES", "/nonexistent"}},
                    "cannot start the saver after 3 attempts: cannot load "
                    "the picture /nonexistent/background.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// Started with no UTF-8 locale (cron, ssh, env -i, a locale not installed),
// the program says what it has to say and nothing else: a host shows a
// saver's error output, and the idle watcher logs its last line.
struct Locale {
  const char* name;
  std::vector<std::pair<const char*, const char*>> environment;
};

void PrintTo(const Locale& l, std::ostream* os) { *os << l.name; }

class WithoutUtf8Locale : public ::testing::TestWithParam<Locale> {
 protected:
  void Localise(Saver& saver) {
    for (const char* variable : {"LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES"}) {
      saver.setEnvironment(variable, QString());
    }
    for (const auto& [variable, value] : GetParam().environment) saver.setEnvironment(variable, value);
  }
};

TEST_P(WithoutUtf8Locale, TheSaverSaysOnlyItsOwnLine) {
  Saver saver;
  Localise(saver);
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    saver.setEnvironment(variable, QString());
  }
  saver.start();
  ASSERT_TRUE(saver.waitForExit(10s)) << "still running 10 s after start";
  EXPECT_EQ(saver.stderrText().toStdString(),
            "vantlume: cannot open display: neither WAYLAND_DISPLAY nor DISPLAY is set\n");
}

TEST_P(WithoutUtf8Locale, TheSaverAndTheDialogRunSilently) {
  for (const QStringList& args : {QStringList{}, QStringList{"/c"}}) {
    SCOPED_TRACE(args.isEmpty() ? "the saver" : "the dialog");
    Saver saver;
    Localise(saver);
    saver.start(args);
    const auto shown = [&] {
      if (args.isEmpty()) return !saver.waitForWindow(100ms).isEmpty();
      return !runTool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(saver.pid()),
                                  "--name", "^Configuration$"})
                  .out.trimmed()
                  .isEmpty();
    };
    EXPECT_TRUE(waitUntil(shown, 5s)) << saver.exitDescription().toStdString() << "; "
                                      << saver.stderrText().toStdString();
    saver.sendTerminate();
    ASSERT_TRUE(saver.waitForExit(3s)) << "still running 3 s after SIGTERM";
    EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
    EXPECT_EQ(saver.stderrText().toStdString(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Environments, WithoutUtf8Locale,
    ::testing::Values(Locale{"none", {}}, Locale{"posix", {{"LC_ALL", "C"}}},
                      Locale{"not_installed", {{"LANG", "xx_XX.UTF-8"}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
