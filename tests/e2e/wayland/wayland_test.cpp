// The saver in a Wayland session: a headless sway (with-sway.sh) with two
// outputs, HEADLESS-1 of 1280x800 and HEADLESS-2 of 800x600 at its right;
// the left-most is the primary.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPoint>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "compositor.h"
#include "saver_harness.h"

namespace e2e {
namespace {

std::string keep(const QImage& shot, const std::string& name) {
  const QString path = QDir::current().absoluteFilePath(QString("wayland-%1.png").arg(name.c_str()));
  shot.save(path);
  return path.toStdString();
}

std::optional<int> storedElements(const Saver& saver) {
  auto text = saver.storedValue("elements");
  bool ok = false;
  const int n = text ? text->toInt(&ok) : 0;
  return ok ? std::optional<int>(n) : std::nullopt;
}

// Waits (up to 4 s) until the adaptive rule has stored a count above 4.
std::optional<int> grownCount(const Saver& saver) {
  QElapsedTimer clock;
  clock.start();
  do {
    const auto stored = storedElements(saver);
    if (stored && *stored > 4) return stored;
    sleepFor(100ms);
  } while (clock.elapsed() < 4000);
  return std::nullopt;
}

// The outputs the windows of a process are on, from the compositor's tree,
// with the number of its windows on each that fill the output.
std::map<QString, int> fullOutputWindows(qint64 pid) {
  std::map<QString, int> found;
  const ToolResult r = runTool("swaymsg", {"-r", "-t", "get_tree"});
  const auto walk = [&](const auto& self, const QJsonObject& node, const QString& output,
                        const QRect& outputRect) -> void {
    QString on = output;
    QRect onRect = outputRect;
    if (node.value("type").toString() == "output") {
      on = node.value("name").toString();
      const QJsonObject r = node.value("rect").toObject();
      onRect = QRect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                     r.value("height").toInt());
    }
    if (node.value("pid").toInteger() == pid) {
      const QJsonObject r = node.value("rect").toObject();
      const QRect rect(r.value("x").toInt(), r.value("y").toInt(), r.value("width").toInt(),
                       r.value("height").toInt());
      if (rect == onRect) found[on] += 1;
    }
    for (const char* children : {"nodes", "floating_nodes"}) {
      for (const QJsonValue& child : node.value(children).toArray()) {
        self(self, child.toObject(), on, onRect);
      }
    }
  };
  walk(walk, QJsonDocument::fromJson(r.out).object(), QString(), QRect());
  return found;
}

// Polls until the process has a full-output window on each of `want`
// outputs and none elsewhere.
bool waitForWindowsOn(qint64 pid, const std::map<QString, int>& want, Ms within,
                      std::map<QString, int>& seen) {
  QElapsedTimer clock;
  clock.start();
  do {
    seen = fullOutputWindows(pid);
    if (seen == want) return true;
    sleepFor(100ms);
  } while (clock.elapsed() < within.count());
  return false;
}

std::string describe(const std::map<QString, int>& windows) {
  std::string text;
  for (const auto& [output, count] : windows) {
    text += output.toStdString() + ": " + std::to_string(count) + "; ";
  }
  return text.empty() ? "none" : text;
}

// With preset 5 no frame is drawn: every output shows the clean background
// at its corner, unscaled, each in one window of its own; with
// screens=primary the other stays black.
// The same whether the frames go onto the window's surface directly or
// through the toolkit's painting, and when the toolkit scales by 2.
struct Showing {
  const char* name;
  const char* variable;  // set to 1 (or the scale) for this case, or null
  const char* value;
};

void PrintTo(const Showing& s, std::ostream* os) { *os << s.name; }

class WaylandCover : public ::testing::TestWithParam<Showing> {};

TEST_P(WaylandCover, EveryOutputShowsItsSceneOrWithScreensPrimaryBlack) {
  for (const bool primary : {false, true}) {
    SCOPED_TRACE(primary ? "screens=primary" : "screens=all");
    Saver saver;
    if (GetParam().variable != nullptr) saver.setEnvironment(GetParam().variable, GetParam().value);
    saver.writeSettings(primary ? "preset=5\nscreens=primary" : "preset=5");
    saver.start();
    QImage shot;
    ASSERT_TRUE(waitForScene("HEADLESS-1", 5s, &shot))
        << "the scene did not cover HEADLESS-1 within 5 s; saver: "
        << saver.exitDescription().toStdString() << ", " << saver.stderrText().toStdString()
        << "; picture kept at " << keep(shot, GetParam().name);
    std::map<QString, int> windows;
    EXPECT_TRUE(waitForWindowsOn(saver.pid(), {{"HEADLESS-1", 1}, {"HEADLESS-2", 1}}, 2s, windows))
        << "full-output windows: " << describe(windows);
    sleepFor(300ms);

    shot = outputShot("HEADLESS-1");
    ASSERT_EQ(shot.size(), QSize(1280, 800));
    QString samples;
    EXPECT_EQ(BackgroundMismatches(shot, samples), 0)
        << "samples:" << samples.toStdString() << "; picture kept at "
        << keep(shot, GetParam().name);
    const QImage second = outputShot("HEADLESS-2");
    ASSERT_EQ(second.size(), QSize(800, 600));
    const std::string kept = std::string(GetParam().name) + (primary ? "-primary" : "") + "-second";
    if (primary) {
      EXPECT_EQ(litPixels(second), 0) << "picture kept at " << keep(second, kept);
    } else {
      EXPECT_EQ(BackgroundMismatches(second, samples), 0)
          << "samples:" << samples.toStdString() << "; picture kept at " << keep(second, kept);
    }
    EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
    EXPECT_EQ(saver.stderrText().toStdString(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, WaylandCover,
                         ::testing::Values(Showing{"own_surface", nullptr, nullptr},
                                           Showing{"toolkit_paint", "VANTLUME_TOOLKIT_PAINT", "1"},
                                           Showing{"scale_2", "QT_SCALE_FACTOR", "2"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Moves the pointer, a second and a half apart (the saver hears of input
// after a second without any), until `endsWithin` says the saver ended
// within the time given; false when it still runs after five moves.
bool MovesUntilEnded(Pointer& pointer, const std::function<bool(Ms)>& endsWithin) {
  for (int i = 0; i < 5; ++i) {
    if (!pointer.moveTo(300 + 41 * i, 200 + 29 * i)) return false;
    if (endsWithin(1500ms)) return true;
  }
  return false;
}

// The workspace an output shows, or an empty name.
QString CurrentWorkspace(const QString& output) {
  const ToolResult r = runTool("swaymsg", {"-r", "-t", "get_outputs"});
  for (const QJsonValue& v : QJsonDocument::fromJson(r.out).array()) {
    const QJsonObject o = v.toObject();
    if (o.value("name").toString() == output) return o.value("current_workspace").toString();
  }
  return {};
}

// On another workspace the compositor sends the saver's window no frame
// callbacks: that output's scene draws no frame, the other's goes on, and
// with both out of view nothing wakes, until a workspace is back.
TEST(WaylandUnseen, NoWakeupOnAnotherWorkspaceAndTheSceneBackAfter) {
  Saver saver;
  saver.start();
  QImage shot;
  ASSERT_TRUE(waitForScene("HEADLESS-1", 5s, &shot))
      << "no scene within 5 s; saver: " << saver.stderrText().toStdString() << "; picture kept at "
      << keep(shot, "unseen-start");
  EXPECT_GT(WakeupsOver(saver.pid(), 1s), 20) << "the saver is not drawing";
  const QString first = CurrentWorkspace("HEADLESS-1"), second = CurrentWorkspace("HEADLESS-2");
  ASSERT_FALSE(first.isEmpty() || second.isEmpty());
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-1; workspace 9"}));
  EXPECT_GT(WakeupsOver(saver.pid(), 1s), 20) << "the scene still in view stopped with the other";
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-2; workspace 8"}));
  ASSERT_TRUE(Rests(saver.pid())) << "the saver goes on waking on workspaces nobody sees";
  EXPECT_LE(WakeupsOver(saver.pid(), 3s), 3);
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-1; workspace " + first}));
  EXPECT_GT(WakeupsOver(saver.pid(), 1s), 20) << "no frames once the workspace is back";
  EXPECT_TRUE(waitForScene("HEADLESS-1", 5s, &shot)) << keep(shot, "unseen-back");
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-2; workspace " + second}));
  EXPECT_TRUE(waitForScene("HEADLESS-2", 5s, &shot)) << keep(shot, "unseen-back-second");
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

// The person switched the saver's workspaces away and works elsewhere: the
// saver, hidden and without the focus, ends on their first input, as it does
// behind a lock screen.
TEST(WaylandUnseen, InputWhileTheSaverIsOnAnotherWorkspaceEndsIt) {
  Pointer pointer;
  ASSERT_TRUE(pointer.ready()) << pointer.failure().toStdString();
  ASSERT_TRUE(pointer.moveTo(640, 400));
  Saver saver;
  saver.start({"-count", "10", "-no-adaptive"});
  ASSERT_TRUE(waitForScene("HEADLESS-1", 5s)) << saver.stderrText().toStdString();
  std::map<QString, int> windows;
  ASSERT_TRUE(waitForWindowsOn(saver.pid(), {{"HEADLESS-1", 1}, {"HEADLESS-2", 1}}, 3s, windows))
      << "full-output windows: " << describe(windows);
  const QString first = CurrentWorkspace("HEADLESS-1"), second = CurrentWorkspace("HEADLESS-2");
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-1; workspace 9; focus output HEADLESS-2; workspace 8"}));
  EXPECT_TRUE(MovesUntilEnded(pointer, [&saver](Ms within) { return saver.waitForExit(within); }))
      << "the saver still runs on its hidden workspaces after five pointer moves elsewhere";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
  swaymsg({"focus output HEADLESS-1; workspace " + first + "; focus output HEADLESS-2; workspace " + second});
}

// How a running saver is ended, and what it must leave behind: a status of
// 0 and the element count the adaptive rule reached, stored.
struct Ending {
  const char* name;
  void (*end)(Saver& saver, Pointer& pointer);
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

// The pointer sits at a spot of its own before the saver comes up; the
// saver's windows appear under it, which is no move. Five moves at new
// spots, over either output, leave the saver running.
void FiveMoves(Saver& saver, Pointer& pointer) {
  const QPoint spots[] = {{100, 100}, {1400, 100}, {300, 200}, {1500, 300}, {500, 300}};
  for (const QPoint& p : spots) {
    ASSERT_TRUE(pointer.moveTo(p.x(), p.y()));
    sleepFor(100ms);
  }
  ASSERT_FALSE(saver.waitForExit(300ms))
      << "ended after five pointer moves: " << saver.exitDescription().toStdString();
}

class WaylandEnd : public ::testing::TestWithParam<Ending> {};

TEST_P(WaylandEnd, EndsCleanlyWithTheCountStored) {
  Pointer pointer;
  ASSERT_TRUE(pointer.ready()) << pointer.failure().toStdString();
  ASSERT_TRUE(pointer.moveTo(640, 400));
  Saver saver;  // no settings: adaptive, from 4 elements up
  saver.start();
  QImage shot;
  ASSERT_TRUE(waitForScene("HEADLESS-1", 5s, &shot))
      << "no scene within 5 s; saver: " << saver.exitDescription().toStdString() << ", "
      << saver.stderrText().toStdString() << "; picture kept at " << keep(shot, GetParam().name);
  const std::optional<int> before = grownCount(saver);
  ASSERT_TRUE(before) << "the adaptive count was never stored above 4";

  ASSERT_NO_FATAL_FAILURE(GetParam().end(saver, pointer));
  ASSERT_TRUE(saver.waitForExit(3s)) << "still running 3 s after the end";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
  const auto after = storedElements(saver);
  EXPECT_TRUE(after && *after >= *before)
      << "stored before the end " << *before << ", after " << (after ? *after : -1);
  const QString err = QString::fromUtf8(saver.stderrText()).trimmed();
  EXPECT_FALSE(err.contains('\n')) << "more than one line: " << err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WaylandEnd,
    ::testing::Values(
        Ending{"sixth_move_over_the_scene",
               [](Saver& saver, Pointer& pointer) {
                 FiveMoves(saver, pointer);
                 ASSERT_TRUE(pointer.moveTo(600, 350));
               }},
        Ending{"sixth_move_over_the_black_output",
               [](Saver& saver, Pointer& pointer) {
                 FiveMoves(saver, pointer);
                 ASSERT_TRUE(pointer.moveTo(1700, 500));
               }},
        Ending{"sigterm", [](Saver& saver, Pointer&) { saver.sendTerminate(); }},
        Ending{"sigint",
               [](Saver& saver, Pointer&) { ASSERT_EQ(::kill(saver.pid(), SIGINT), 0); }},
        Ending{"compositor_closes_its_windows",
               [](Saver& saver, Pointer&) {
                 ASSERT_TRUE(swaymsg({QString("[pid=%1]").arg(saver.pid()), "kill"}));
               }}),
    [](const auto& info) { return std::string(info.param.name); });

// swayidle in the session, with the saver's settings and runtime folder in
// a home of their own; each "vantlume" of its commands starts the saver
// and notes its pid.
class Swayidle {
 public:
  explicit Swayidle(const QString& settings = {}) {
    QDir(home_.path()).mkpath("config/Vantlume");
    QDir(home_.path()).mkpath("runtime");
    QFile::setPermissions(home_.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (!settings.isEmpty()) {
      QFile file(SettingsPath());
      if (file.open(QIODevice::WriteOnly)) file.write(("[Settings]\n" + settings + "\n").toUtf8());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", home_.path() + "/config");
    env.insert("XDG_RUNTIME_DIR", home_.path() + "/runtime");
    process_.setProcessEnvironment(env);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());  // D-Bus warnings without a session bus
  }
  ~Swayidle() {
    process_.terminate();
    if (!process_.waitForFinished(2000)) process_.kill();
  }
  bool Start(QStringList args) {
    const QString saver = QString("echo $$ > %1/saver.pid; exec %2").arg(home_.path(), VANTLUME_BINARY);
    args.replaceInStrings(QRegularExpression("^vantlume$"), saver);
    process_.start("swayidle", args);
    return process_.waitForStarted(5000);
  }
  // The pid of the saver it started, or 0.
  qint64 SaverPid() const {
    QFile text(home_.path() + "/saver.pid");
    bool ok = false;
    const qint64 pid = text.open(QIODevice::ReadOnly) ? text.readAll().trimmed().toLongLong(&ok) : 0;
    return ok ? pid : 0;
  }
  QString SettingsPath() const { return home_.path() + "/config/Vantlume/Vantlume.ini"; }

 private:
  QTemporaryDir home_;
  QProcess process_;
};

bool Runs(qint64 pid) { return QFile::exists(QString("/proc/%1/exe").arg(pid)); }

// The line the README gives, with a timeout of a second: the compositor's
// idle manager starts the saver, and the pointer's moves end it.
TEST(WaylandIdle, SwayidleStartsItAndPointerMovesEndIt) {
  Pointer pointer;
  ASSERT_TRUE(pointer.ready()) << pointer.failure().toStdString();
  ASSERT_TRUE(pointer.moveTo(640, 400));
  Swayidle idle("preset=5");
  ASSERT_TRUE(idle.Start({"-w", "timeout", "1", "vantlume"}));

  QImage shot;
  EXPECT_TRUE(waitForScene("HEADLESS-1", 8s, &shot)) << "no scene within 8 s; picture kept at "
                                                     << keep(shot, "idle");
  const qint64 pid = idle.SaverPid();
  ASSERT_GT(pid, 0) << "swayidle did not start the saver";

  // Pointer moves until the saver is gone (six, as the rule goes).
  for (int i = 0; i < 10 && Runs(pid); ++i) {
    ASSERT_TRUE(pointer.moveTo(100 + 37 * i, 100 + 23 * i));
    sleepFor(150ms);
  }
  EXPECT_FALSE(Runs(pid)) << "the saver is still running after ten pointer moves";
}

// With a lock screen of its own (swaylock, which tells no one else), the
// compositor hides the saver's windows and gives the focus to the lock: the
// first input there, the person about to unlock, ends the saver as a
// pointer move would, so they do not meet it again once unlocked. Started
// as sway users have it: swayidle starts the saver, and later the lock.
TEST(WaylandLock, InputAtSwaylockEndsTheSaverBehindIt) {
  if (runTool("sh", {"-c", "command -v swaylock"}).exitCode != 0) GTEST_SKIP() << "swaylock is not installed";
  Pointer pointer;
  ASSERT_TRUE(pointer.ready()) << pointer.failure().toStdString();
  ASSERT_TRUE(pointer.moveTo(640, 400));
  Swayidle idle;
  // No -w: swayidle goes on watching while the saver runs, and locks over it.
  ASSERT_TRUE(idle.Start({"timeout", "1", "vantlume", "timeout", "3", "swaylock -f -c 000080"}));

  ASSERT_TRUE(waitForScene("HEADLESS-1", 8s)) << "swayidle did not start the saver";
  const qint64 pid = idle.SaverPid();
  ASSERT_GT(pid, 0) << "no saver's pid";
  // The lock's colour over every output (a corner: the pointer and the
  // lock's ring stay in the middle).
  const auto locked = [] {
    for (const char* output : {"HEADLESS-1", "HEADLESS-2"}) {
      const QImage shot = outputShot(output);
      if (shot.isNull() || (shot.pixel(10, 10) & 0xFFFFFF) != 0x000080) return false;
    }
    return true;
  };
  ASSERT_TRUE(waitUntil(locked, 10s)) << "swaylock did not lock; picture kept at "
                                      << keep(outputShot("HEADLESS-1"), "lock");
  EXPECT_TRUE(Runs(pid)) << "the lock alone ended the saver";
  const auto ended = [pid] { return !Runs(pid); };
  EXPECT_TRUE(MovesUntilEnded(pointer, [&ended](Ms within) { return waitUntil(ended, within); }))
      << "the saver still runs behind the lock after five pointer moves";
  // Ended as a pointer move ends it: the settings written out.
  QFile settings(idle.SettingsPath());
  EXPECT_TRUE(settings.open(QIODevice::ReadOnly) && settings.readAll().contains("elements="))
      << "the adaptive count was not stored";
}

// The tests that change the compositor run in one of their own, in this
// order: an output is added, then the compositor goes.
TEST(WaylandCompositorChanges, AnOutputAddedGetsASceneOfItsOwn) {
  Saver saver;
  saver.writeSettings("preset=5");
  saver.start();
  std::map<QString, int> windows;
  ASSERT_TRUE(waitForWindowsOn(saver.pid(), {{"HEADLESS-1", 1}, {"HEADLESS-2", 1}}, 5s, windows))
      << "full-output windows: " << describe(windows);
  ASSERT_TRUE(swaymsg({"create_output"}));
  EXPECT_TRUE(waitForWindowsOn(saver.pid(),
                               {{"HEADLESS-1", 1}, {"HEADLESS-2", 1}, {"HEADLESS-3", 1}}, 3s,
                               windows))
      << "full-output windows: " << describe(windows);
  sleepFor(300ms);
  QImage added;
  EXPECT_TRUE(waitForScene("HEADLESS-3", 3s, &added))
      << "no scene on the output added; picture kept at " << keep(added, "added-output");
  QImage shot;
  EXPECT_TRUE(waitForScene("HEADLESS-1", 2s, &shot))
      << "the scene left HEADLESS-1; picture kept at " << keep(shot, "after-adding");
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

// Frames are drawn straight into the buffers the compositor has let go of:
// two in sway, which keeps the shown one until the next comes, each
// lacking what the frame before changed. What the output shows is the clean
// background but where the sprites are, never places an older frame left
// in the other buffer (which would grow into trails); so too once the
// saver's workspace was out of view, with no frame callbacks, and is back,
// and once the output's size changed.
TEST(WaylandCompositorChanges, FramesShowTheSpritesAndNothingElseAfterUnseenAndResized) {
  constexpr int kSprites = 20;
  Saver saver;
  saver.start({"-count", QString::number(kSprites), "-no-kaleidoscope", "-no-adaptive", "-gravity",
               "zero", "-edge", "bounce"});
  QString samples;
  long differing = 0;
  // Waits until HEADLESS-1 shows that, of the given size, for up to 5 s.
  const auto spritesOnly = [&](QSize size, QImage& shot) {
    QElapsedTimer clock;
    clock.start();
    do {
      shot = outputShot("HEADLESS-1");
      differing = shot.size() == size ? BackgroundMismatches(shot, samples = {}) : -1;
      if (differing > 0 && differing <= kSprites * 32 * 32) return true;
      sleepFor(200ms);
    } while (clock.elapsed() < 5000);
    return false;
  };
  QImage shot;
  ASSERT_TRUE(spritesOnly(QSize(1280, 800), shot))
      << differing << " pixels differ from the clean background, samples:" << samples.toStdString()
      << "; picture kept at " << keep(shot, "frames-start");
  const QString first = CurrentWorkspace("HEADLESS-1");
  ASSERT_FALSE(first.isEmpty());
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-1; workspace 9"}));
  // Out of view for a while: the window gets no frame callbacks meanwhile,
  // and the test holds whatever the length.
  sleepFor(500ms);
  ASSERT_TRUE(swaymsg({"focus output HEADLESS-1; workspace " + first}));
  EXPECT_TRUE(spritesOnly(QSize(1280, 800), shot))
      << "back in view: " << differing << " pixels differ, samples:" << samples.toStdString()
      << "; picture kept at " << keep(shot, "frames-unseen-back");
  ASSERT_TRUE(swaymsg({"output HEADLESS-1 resolution 1024x768"}));
  EXPECT_TRUE(spritesOnly(QSize(1024, 768), shot))
      << "resized: " << differing << " pixels differ, samples:" << samples.toStdString()
      << "; picture kept at " << keep(shot, "frames-resized");
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

// sway has no primary output: the saver takes the left-most, and follows
// it when the outputs move.
TEST(WaylandCompositorChanges, ThePrimaryIsTheLeftMostOutput) {
  const auto place = [](int first, int second) {
    return swaymsg(
        {QString("output HEADLESS-1 position %1 0; output HEADLESS-2 position %2 0").arg(first).arg(second)});
  };
  // Only where the scene is, and black on the other.
  const auto sceneOnlyOn = [](const QString& scene, const QString& black, const std::string& name) {
    QImage shot;
    EXPECT_TRUE(waitForScene(scene, 5s, &shot)) << "no scene on " << scene.toStdString()
                                                << "; picture kept at " << keep(shot, name);
    const QImage other = outputShot(black);
    EXPECT_EQ(litPixels(other), 0) << black.toStdString() << " is not black; picture kept at "
                                   << keep(other, name + "-black");
  };
  ASSERT_TRUE(place(800, 0));
  Saver saver;
  saver.writeSettings("preset=5\nscreens=primary");
  saver.start();
  sceneOnlyOn("HEADLESS-2", "HEADLESS-1", "leftmost-second");
  ASSERT_TRUE(place(0, 1280));
  sceneOnlyOn("HEADLESS-1", "HEADLESS-2", "leftmost-first");
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

TEST(WaylandCompositorChanges, GoingAwayEndsWithOneLineAndTheCountStored) {
  Saver saver;
  saver.start();
  ASSERT_TRUE(waitForScene("HEADLESS-1", 5s))
      << "no scene within 5 s; saver: " << saver.exitDescription().toStdString();
  const std::optional<int> before = grownCount(saver);
  ASSERT_TRUE(before) << "the adaptive count was never stored above 4";

  swaymsg({"exit"});  // no answer comes: the compositor is gone before it
  ASSERT_TRUE(saver.waitForExit(3s)) << "still running 3 s after the compositor ended";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
  const auto after = storedElements(saver);
  EXPECT_TRUE(after && *after >= *before)
      << "stored before the end " << *before << ", after " << (after ? *after : -1);
  EXPECT_EQ(saver.stderrText().toStdString(), "vantlume: the display went away\n");
}

}  // namespace
}  // namespace e2e
