// The saver window's rules through a scripted platform: start-up in its
// order and its bounded restart, the frame tick's dispatch, the image tick,
// the mouse rule and the end.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <utility>
#include <stdexcept>
#include <string>
#include <vector>

#include "rules/saver_run.h"
#include "scene_fixture.h"

namespace vantlume {
namespace {

using test::FixedClock;
using test::MemorySettings;
using test::ScriptedRandom;

// Records what the saver asks of its platform, as one word a call, and
// answers with a view and pictures of its own.
class ScriptedPort final : public SaverPort {
 public:
  SaverView TakeView() override {
    calls.push_back("TakeView");
    if (viewFails > 0) {
      --viewFails;
      throw std::runtime_error("no screen to show the saver on");
    }
    return view;
  }
  Picture LoadPicture(SaverPicture which) override {
    calls.push_back(which == SaverPicture::Background ? "LoadBackground" : "LoadSheet");
    if (which == SaverPicture::SpriteSheet && sheetFails > 0) {
      --sheetFails;
      throw std::runtime_error("cannot load the picture sprites.png");
    }
    if (which == SaverPicture::SpriteSheet) return {96, 32, test::TestSheet()};
    return background;
  }
  std::uint32_t* LendFrame(int width, int height) override {
    calls.push_back("LendFrame");
    lent.assign(static_cast<std::size_t>(width) * height, 0);
    return lent.data();
  }
  void ForgetFrame() override { calls.push_back("ForgetFrame"); }
  bool ReadyForFrame() override { return ready; }
  bool WakeWhenReady() override {
    calls.push_back("WakeWhenReady");
    return wakes;
  }
  void BeginFrame() override { calls.push_back("BeginFrame"); }
  void Show(const Bitmap&, const std::vector<Rect16>& areas) override {
    calls.push_back("Show");
    shown.push_back(areas);
    // A slow display: its take-up is part of the frame's time.
    if (displayClock != nullptr) displayClock->now += displaySeconds;
  }
  void SetPointer(Pointer p) override {
    calls.push_back(p == Pointer::OnePixel ? "OnePixelPointer" : "DefaultPointer");
  }
  void SetFrameClock(bool running) override {
    calls.push_back(running ? "StartClock" : "StopClock");
    clockRunning = running;
  }
  void Ended(int status) override { endings.push_back(status); }
  void Report(const std::string& line) override { reports.push_back(line); }

  SaverView view{40, 30, 120};
  Picture background{4, 3, std::vector<std::uint32_t>(12, 0x123456)};
  int viewFails = 0;
  int sheetFails = 0;
  bool ready = true;
  bool wakes = true;
  FixedClock* displayClock = nullptr;
  float displaySeconds = 0;
  std::vector<std::uint32_t> lent;
  std::vector<std::string> calls;
  std::vector<std::vector<Rect16>> shown;
  std::vector<int> endings;
  std::vector<std::string> reports;
  bool clockRunning = false;
};

struct RunFixture {
  ScriptedPort port;
  MemorySettings store;
  FixedClock* clock = nullptr;
  ScriptedRandom* random = nullptr;
  std::unique_ptr<SaverRun> run;

  explicit RunFixture(bool hosted = false, std::vector<double> draws = {}) {
    auto c = std::make_unique<FixedClock>();
    clock = c.get();
    run = std::make_unique<SaverRun>(port, store, std::move(c), "/S", hosted);
    auto r = std::make_unique<ScriptedRandom>(std::move(draws));
    random = r.get();
    run->Scene().Random = std::move(r);
  }
  SceneState& s() { return run->Scene(); }
};

TEST(SaverStartUp, TakesItsStepsInOrderAndShowsTheCleanBackground) {
  RunFixture f(false, {0.7});
  f.store.texts = {{"adaptive", "1"}, {"elements", "150"}, {"gravity", "flock"}};
  f.clock->now = 3600.5f;
  ASSERT_TRUE(f.run->StartUp());

  EXPECT_EQ(f.port.calls, (std::vector<std::string>{"StopClock", "OnePixelPointer", "TakeView", "LoadBackground",
                                                    "LendFrame", "LoadSheet", "Show", "StartClock"}));
  // Settings read, the adaptive count starting at 4, the generator seeded
  // with the negated time of day before the image is drawn.
  EXPECT_EQ(f.s().GravityMode, "flock");
  EXPECT_EQ(f.s().ElementCount, 4);
  ASSERT_EQ(f.random->seeds.size(), 1u);
  EXPECT_EQ(f.random->seeds[0], std::make_pair(-3600.5f, 0));
  EXPECT_EQ(f.s().ImageIndex, 2);  // floor(3 x 0.7)
  EXPECT_EQ(f.s().SceneReady, 0);
  EXPECT_EQ(f.s().ViewWidth, 40);
  EXPECT_EQ(f.s().ViewHeight, 30);
  EXPECT_EQ(f.s().TwoInches, 240);

  // The presentation surface lives in the lent memory: (W + 7) x (H + 5),
  // the picture at its top-left corner over black, all of the view shown.
  const Bitmap& screen = *f.s().Surfaces.Target(f.s().PicbackDC);
  EXPECT_EQ(screen.Width, 47);
  EXPECT_EQ(screen.Height, 35);
  EXPECT_EQ(screen.Pixels.data(), f.port.lent.data());
  for (int y = 0; y < 35; ++y) {
    for (int x = 0; x < 47; ++x) {
      const std::uint32_t want = x < 4 && y < 3 ? 0xFF123456u : kOpaqueBlack;
      ASSERT_EQ(f.port.lent[static_cast<std::size_t>(y) * 47 + x], want) << x << "," << y;
    }
  }
  ASSERT_EQ(f.port.shown.size(), 1u);
  ASSERT_EQ(f.port.shown[0].size(), 1u);
  const Rect16 all = f.port.shown[0][0];
  EXPECT_EQ(std::vector<int>({all.Left, all.Top, all.Width, all.Height}), std::vector<int>({7, 5, 40, 30}));
}

TEST(SaverStartUp, HostedLeavesThePointerAloneAndStoredCountStandsWithoutAdaptive) {
  RunFixture f(true);
  f.store.texts = {{"adaptive", "0"}, {"elements", "150"}};
  ASSERT_TRUE(f.run->StartUp());
  EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "OnePixelPointer"), 0);
  EXPECT_EQ(f.s().ElementCount, 150);
}

TEST(SaverStartUp, AFailedAttemptIsTriedAgainWithinTheBound) {
  struct Case {
    const char* name;
    int viewFails, sheetFails;
    bool started;
  };
  for (const Case c : {Case{"view once", 1, 0, true}, Case{"sheet twice", 0, 2, true},
                       Case{"sheet always", 0, 99, false}, Case{"view always", 99, 0, false}}) {
    SCOPED_TRACE(c.name);
    RunFixture f;
    f.port.viewFails = c.viewFails;
    f.port.sheetFails = c.sheetFails;
    EXPECT_EQ(f.run->StartUp(), c.started);
    const long attempts = std::count(f.port.calls.begin(), f.port.calls.end(), "TakeView");
    EXPECT_EQ(attempts, c.started ? std::min(c.viewFails + c.sheetFails, 2) + 1 : kStartAttempts);
    // Every attempt seeds anew.
    EXPECT_EQ(f.random->seeds.size(), static_cast<std::size_t>(attempts));
    if (c.started) {
      EXPECT_TRUE(f.port.reports.empty());
      EXPECT_TRUE(f.port.clockRunning);
      continue;
    }
    const std::string cause = c.viewFails > 0 ? "no screen to show the saver on" : "cannot load the picture sprites.png";
    EXPECT_EQ(f.port.reports, std::vector<std::string>{"vantlume: cannot start the saver after 3 attempts: " + cause});
    EXPECT_FALSE(f.port.clockRunning);
    // Nothing an attempt made is kept.
    EXPECT_EQ(f.s().Surfaces.LiveContexts(), 0);
    EXPECT_EQ(f.s().Surfaces.LiveBitmaps(), 0);
  }
}

// A new size or a lost screen starts the scene again: the elements are placed
// anew, as in a saver started at that size, and the adaptive count goes back
// to 4.
TEST(SaverStartUp, StartingAgainPlacesTheElementsAnewFromFour) {
  struct Case {
    const char* name;
    SaverView view;
    int viewFails;
  };
  for (const Case& c : {Case{"resized", {80, 60, 120}, 0}, Case{"screen lost, another taken", {50, 20, 96}, 1}}) {
    SCOPED_TRACE(c.name);
    RunFixture f, fresh;
    for (RunFixture* run : {&f, &fresh}) run->store.texts = {{"adaptive", "1"}, {"gravity", "zero"}};
    ASSERT_TRUE(f.run->StartUp());
    for (int i = 0; i < 10; ++i) f.run->OnFrameTick();
    ASSERT_EQ(f.s().SceneReady, 1);
    ASSERT_GT(f.s().ElementCount, 4);
    f.port.view = c.view;
    f.port.viewFails = c.viewFails;
    f.run->StartAgain();
    ASSERT_FALSE(f.run->HasEnded());
    EXPECT_EQ(f.s().SceneReady, 0);
    EXPECT_EQ(f.s().ElementCount, 4);
    EXPECT_EQ(f.s().ViewWidth, c.view.Width);

    fresh.port.view = c.view;
    ASSERT_TRUE(fresh.run->StartUp());
    f.run->OnFrameTick();
    fresh.run->OnFrameTick();
    EXPECT_EQ(f.s().SceneReady, 1);
    EXPECT_EQ(f.s().PosX, fresh.s().PosX);
    EXPECT_EQ(f.s().PosY, fresh.s().PosY);
    EXPECT_EQ(f.s().ElementCount, fresh.s().ElementCount);
  }
}

// The tick runs the routine the preset picks: the same scene stepped by hand
// with that routine ends the same, to the last bit.
TEST(SaverFrameTick, RunsTheRoutineThePresetPicks) {
  struct Case {
    const char* preset;
    void (*routine)(SceneState&);
    double active;
  };
  const Case cases[] = {{"0", StepNormal, 0},       {"-1", StepNormal, 0},       {"3", StepNormal, 3},
                        {"1", StepFireworks, 1},    {"2", StepFollowLeader, 2},  {"4", StepWaterfall, 4},
                        {"5", nullptr, 5},          {"9", nullptr, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    RunFixture ticked, byHand;
    for (RunFixture* f : {&ticked, &byHand}) {
      f->store.texts = {{"preset", c.preset}, {"elements", "30"}, {"gravity", "norm"}, {"kaleido", "1"}};
      ASSERT_TRUE(f->run->StartUp());
      f->port.shown.clear();
    }
    for (int frame = 0; frame < 5; ++frame) {
      ticked.run->OnFrameTick();
      if (c.routine != nullptr) c.routine(byHand.s());
    }
    EXPECT_EQ(ticked.s().ActivePreset, c.active);
    EXPECT_EQ(ticked.s().PosX, byHand.s().PosX);
    EXPECT_EQ(ticked.s().VelY, byHand.s().VelY);
    EXPECT_EQ(ticked.s().ElementCount, byHand.s().ElementCount);
    // A preset with no scene shows nothing: the clean background stays.
    EXPECT_EQ(ticked.port.shown.size(), c.routine != nullptr ? 5u : 0u);
  }
}

TEST(SaverFrameTick, NoFrameWhileTheDisplayIsNotReady) {
  RunFixture f;
  f.store.texts = {{"elements", "10"}, {"gravity", "zero"}};
  ASSERT_TRUE(f.run->StartUp());
  f.port.calls.clear();
  f.port.ready = false;
  f.run->OnFrameTick();
  EXPECT_TRUE(f.port.calls.empty());
  f.port.ready = true;
  f.run->OnFrameTick();
  EXPECT_EQ(f.port.calls, (std::vector<std::string>{"BeginFrame", "Show"}));
}

// The display's take-up is in the frame's time: a display slower than a
// fast frame keeps the adaptive count from growing.
TEST(SaverFrameTick, TheDisplaysTimeCountsInTheFrame) {
  for (const float display : {0.0f, 0.025f}) {
    SCOPED_TRACE(display);
    RunFixture f;
    f.store.texts = {{"adaptive", "1"}, {"gravity", "zero"}};
    ASSERT_TRUE(f.run->StartUp());
    f.port.displayClock = f.clock;
    f.port.displaySeconds = display;
    for (int i = 0; i < 10; ++i) f.run->OnFrameTick();
    EXPECT_EQ(f.s().ElementCount, display == 0 ? 14 : 4);
  }
}

TEST(SaverFrameTick, ARuleThatCannotGoOnStartsTheSaverAgainOrEndsIt) {
  for (const bool startsAgain : {true, false}) {
    SCOPED_TRACE(startsAgain);
    RunFixture f;
    ASSERT_TRUE(f.run->StartUp());
    f.s().RestartRequested = true;
    f.s().Preset = 9;  // no frame of its own
    if (!startsAgain) f.port.viewFails = 99;
    f.port.calls.clear();
    f.run->OnFrameTick();
    EXPECT_FALSE(f.s().RestartRequested);
    EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "TakeView"), startsAgain ? 1 : kStartAttempts);
    EXPECT_EQ(f.port.endings, startsAgain ? std::vector<int>{} : std::vector<int>{1});
    EXPECT_EQ(f.run->HasEnded(), !startsAgain);
  }
}

// While nobody can see the scene no frame is drawn and the clock rests; once
// someone can, the scene goes on from the frame where it stopped, one step a
// tick, with no catch-up, and the adaptive count neither grows nor is written
// for the frames that were not drawn.
TEST(SaverUnseen, NoFrameWhileUnseenAndTheSceneGoesOnWhereItStopped) {
  for (const Unseen why : {Unseen::Covered, Unseen::DisplayOff, Unseen::SessionLocked}) {
    SCOPED_TRACE(static_cast<unsigned>(why));
    RunFixture paused, straight;
    for (RunFixture* f : {&paused, &straight}) {
      f->store.texts = {{"adaptive", "1"}, {"gravity", "norm"}, {"edge", "bounce"}};
      ASSERT_TRUE(f->run->StartUp());
      for (int i = 0; i < 3; ++i) f->run->OnFrameTick();
    }
    paused.port.calls.clear();
    const int writes = paused.store.writes;
    const auto positions = paused.s().PosX;

    paused.run->SetUnseen(why, true);
    EXPECT_FALSE(paused.run->Drawing());
    // A cover and the monitor going off together: seen again only when both have gone.
    paused.run->SetUnseen(Unseen::Covered, true);
    paused.run->SetUnseen(why, false);
    if (why != Unseen::Covered) {
      EXPECT_FALSE(paused.run->Drawing());
    }
    paused.run->SetUnseen(Unseen::Covered, false);
    // A tick already on its way when the clock stopped draws nothing.
    paused.run->SetUnseen(why, true);
    paused.clock->now += 600;  // ten minutes unseen
    for (int i = 0; i < 5; ++i) paused.run->OnFrameTick();
    EXPECT_EQ(paused.s().PosX, positions);
    EXPECT_EQ(paused.store.writes, writes);
    EXPECT_EQ(paused.s().ElementCount, 7);
    paused.run->SetUnseen(why, false);
    EXPECT_TRUE(paused.run->Drawing());
    EXPECT_EQ(paused.port.calls, (std::vector<std::string>{"StopClock", "StartClock", "StopClock", "StartClock"}));

    for (int i = 0; i < 4; ++i) {
      paused.run->OnFrameTick();
      straight.run->OnFrameTick();
    }
    EXPECT_EQ(paused.s().PosX, straight.s().PosX);
    EXPECT_EQ(paused.s().VelY, straight.s().VelY);
    EXPECT_EQ(paused.s().ElementCount, straight.s().ElementCount);
    EXPECT_EQ(paused.port.shown.size(), straight.port.shown.size());
  }
}

TEST(SaverUnseen, ADisplayThatTakesNoFrameLetsTheClockRestUntilItIsReady) {
  for (const bool wakes : {true, false}) {
    SCOPED_TRACE(wakes);
    RunFixture f;
    f.store.texts = {{"elements", "10"}, {"gravity", "zero"}};
    ASSERT_TRUE(f.run->StartUp());
    f.port.calls.clear();
    f.port.wakes = wakes;
    f.port.ready = false;
    for (int i = 0; i < kUnreadyTicksBeforeRest + 2; ++i) f.run->OnFrameTick();
    // A port that cannot say when the display is ready keeps the clock asking.
    EXPECT_EQ(f.run->Drawing(), !wakes);
    EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "StopClock"), wakes ? 1 : 0);
    EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "Show"), 0);
    f.port.ready = true;
    if (wakes) f.run->OnDisplayReady();
    EXPECT_TRUE(f.run->Drawing());
    f.port.calls.clear();
    f.run->OnFrameTick();
    EXPECT_EQ(f.port.calls, (std::vector<std::string>{"BeginFrame", "Show"}));
  }
}

TEST(SaverUnseen, ALockedSessionEndsTheFullScreenSaverAndLeavesAHostsToItsHost) {
  for (const bool hosted : {false, true}) {
    SCOPED_TRACE(hosted);
    RunFixture f(hosted);
    ASSERT_TRUE(f.run->StartUp());
    f.port.calls.clear();
    f.run->OnSessionLocked();
    EXPECT_EQ(f.run->HasEnded(), !hosted);
    if (hosted) {
      EXPECT_TRUE(f.port.calls.empty());
      continue;
    }
    // As the mouse rule ends it: the pointer back, the settings on the disk.
    EXPECT_EQ(f.port.calls, (std::vector<std::string>{"DefaultPointer", "StopClock"}));
    EXPECT_EQ(f.store.flushes, 1);
    EXPECT_EQ(f.port.endings, std::vector<int>{0});
    // A cover going after the end starts nothing.
    f.run->SetUnseen(Unseen::Covered, true);
    f.run->SetUnseen(Unseen::Covered, false);
    EXPECT_FALSE(f.run->Drawing());
  }
}

// Locks before start-up (the dialog of "/C" open) leave the run as it is:
// the saver that Save starts runs as usual, and a lock then ends it.
TEST(SaverUnseen, ALockBeforeStartUpChangesNothing) {
  RunFixture f;
  f.run->OnSessionLocked();
  f.run->OnSessionLocked();
  EXPECT_FALSE(f.run->HasEnded());
  EXPECT_TRUE(f.port.calls.empty());
  EXPECT_TRUE(f.port.endings.empty());
  EXPECT_EQ(f.store.flushes, 0);
  ASSERT_TRUE(f.run->StartUp());
  EXPECT_TRUE(f.run->Drawing());
  const std::size_t shown = f.port.shown.size();
  f.run->OnFrameTick();
  EXPECT_GT(f.port.shown.size(), shown);
  f.run->OnSessionLocked();
  EXPECT_EQ(f.port.endings, std::vector<int>{0});
}

// Input somewhere else than the saver's windows (a lock screen's password,
// another workspace) ends it only while nobody can see a scene; in view the
// mouse rule alone decides, and a host's saver is the host's to end.
TEST(SaverUnseen, InputElsewhereEndsTheSaverOnlyWhileNoSceneIsSeen) {
  struct Case {
    const char* name;
    bool hosted;
    bool started;
    std::optional<Unseen> unseen;  // set before the input
    bool ends;
  };
  const Case cases[] = {
      {"in view", false, true, std::nullopt, false},
      {"covered", false, true, Unseen::Covered, true},
      {"locked session", false, true, Unseen::SessionLocked, true},
      {"display taking no frames", false, true, Unseen::DisplayWaiting, true},
      {"monitor off", false, true, Unseen::DisplayOff, true},
      {"not started yet", false, false, Unseen::Covered, false},
      {"in a host's window", true, true, Unseen::Covered, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunFixture f(c.hosted);
    if (c.started) {
      ASSERT_TRUE(f.run->StartUp());
    }
    if (c.unseen == Unseen::DisplayWaiting) {
      f.port.wakes = true;
      f.port.ready = false;
      for (int i = 0; i < kUnreadyTicksBeforeRest + 1; ++i) f.run->OnFrameTick();
    } else if (c.unseen) {
      f.run->SetUnseen(*c.unseen, true);
    }
    f.port.calls.clear();
    f.run->OnInputElsewhere();
    EXPECT_EQ(f.run->HasEnded(), c.ends);
    if (c.ends) {
      // As the mouse rule ends it: the pointer back, the settings on the disk.
      EXPECT_EQ(f.port.calls.front(), "DefaultPointer");
      EXPECT_EQ(f.store.flushes, 1);
      EXPECT_EQ(f.port.endings, std::vector<int>{0});
    } else {
      EXPECT_TRUE(f.port.endings.empty());
    }
  }
}

TEST(SaverImageTick, DrawsTheImageAfresh) {
  RunFixture f(false, {0.1, 0.5, 0.99, 0.34});
  ASSERT_TRUE(f.run->StartUp());
  EXPECT_EQ(f.s().ImageIndex, 0);
  std::vector<int> images;
  for (int i = 0; i < 3; ++i) {
    f.run->OnImageTick();
    images.push_back(f.s().ImageIndex);
  }
  EXPECT_EQ(images, (std::vector<int>{1, 2, 1}));
}

// Moves as (x, y) in the view's pixels; whether the last one ends the saver.
struct MouseCase {
  const char* name;
  std::vector<std::pair<double, double>> moves;
  bool ends;
};

void PrintTo(const MouseCase& c, std::ostream* os) { *os << c.name; }

class MouseRule : public ::testing::TestWithParam<MouseCase> {};

TEST_P(MouseRule, TheSixthMoveToAnotherPlaceEndsTheSaver) {
  for (const bool hosted : {false, true}) {
    SCOPED_TRACE(hosted ? "hosted" : "full screen");
    RunFixture f(hosted);
    ASSERT_TRUE(f.run->StartUp());
    f.port.calls.clear();
    for (const auto& [x, y] : GetParam().moves) f.run->OnPointerMove(x, y);
    const bool ends = GetParam().ends && !hosted;  // a host ends its saver itself
    EXPECT_EQ(f.run->HasEnded(), ends);
    if (!ends) {
      EXPECT_TRUE(f.port.endings.empty());
      EXPECT_EQ(f.store.flushes, 0);
      continue;
    }
    // The pointer is the system's again, the clock stops, the settings
    // reach the disk, and the program ends with status 0.
    EXPECT_EQ(f.port.calls, (std::vector<std::string>{"DefaultPointer", "StopClock"}));
    EXPECT_EQ(f.store.flushes, 1);
    EXPECT_EQ(f.port.endings, std::vector<int>{0});
    // Later events change nothing.
    f.run->OnPointerMove(500, 500);
    f.run->OnFrameTick();
    f.run->End(0);
    EXPECT_EQ(f.port.endings, std::vector<int>{0});
    EXPECT_EQ(f.store.flushes, 1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Moves, MouseRule,
    ::testing::Values(MouseCase{"five_anywhere", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}}, false},
                      MouseCase{"sixth_at_the_fifths_place", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {5, 5}}, false},
                      MouseCase{"sixth_elsewhere", {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {5, 6}}, true},
                      MouseCase{"six_in_one_place_then_one_away",
                                {{9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {9, 9}, {9.5, 9}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SaverMouseRule, PositionsAreKeptInThePresentationSurfacesScale) {
  RunFixture f;
  ASSERT_TRUE(f.run->StartUp());
  f.run->OnPointerMove(10, 20);
  EXPECT_EQ(f.s().MouseMoves, 1);
  EXPECT_EQ(f.s().LastMouseX, 17);
  EXPECT_EQ(f.s().LastMouseY, 25);
}

// Another screen: its own view and presentation, as one word a call.
class ScriptedScreen final : public ScreenPort {
 public:
  ScriptedScreen(int width, int height) : view{width, height, 96} {}
  SaverView TakeView() override {
    calls.push_back("TakeView");
    if (viewFails > 0) {
      --viewFails;
      throw std::runtime_error("the screen has gone");
    }
    return view;
  }
  std::uint32_t* LendFrame(int width, int height) override {
    lent.assign(static_cast<std::size_t>(width) * height, 0);
    return lent.data();
  }
  void ForgetFrame() override { calls.push_back("ForgetFrame"); }
  bool ReadyForFrame() override { return ready; }
  bool WakeWhenReady() override { return true; }
  void Show(const Bitmap&, const std::vector<Rect16>&) override {
    ++shows;
    if (displayClock != nullptr) displayClock->now += displaySeconds;
  }

  SaverView view;
  int viewFails = 0;
  bool ready = true;
  int shows = 0;
  FixedClock* displayClock = nullptr;
  float displaySeconds = 0;
  std::vector<std::uint32_t> lent;
  std::vector<std::string> calls;
};

// The saver on the fixture's screen (40 x 30) and two more, started
// together; the first scene draws as the others do, not from a script.
struct ScreensFixture : RunFixture {
  ScriptedScreen left{24, 20}, right{50, 36};

  explicit ScreensFixture(std::map<std::string, std::string> texts) {
    store.texts = std::move(texts);
    s().Random = std::make_unique<TwisterRandom>();
    clock->now = 3600.5f;
    EXPECT_TRUE(run->AddScreen(left));
    EXPECT_TRUE(run->AddScreen(right));
    EXPECT_TRUE(run->StartUp());
  }
  const SceneState& on(const ScreenPort& screen) { return *run->SceneOn(screen); }
};

TEST(SaverScreens, EveryScreenShowsASceneOfItsOwnAtItsSize) {
  ScreensFixture f({{"gravity", "zero"}, {"elements", "20"}, {"adaptive", "0"}});
  ASSERT_EQ(f.run->Screens(), 3);
  const ScriptedScreen* others[] = {&f.left, &f.right};
  for (const ScriptedScreen* screen : others) {
    const SceneState& scene = f.on(*screen);
    EXPECT_EQ(scene.ViewWidth, screen->view.Width);
    EXPECT_EQ(scene.ViewHeight, screen->view.Height);
    EXPECT_EQ(scene.ElementCount, 20);  // the same settings
    EXPECT_EQ(scene.GravityMode, "zero");
    // The picture at the screen's own top-left corner, black beyond it.
    const int width = screen->view.Width + kPicbackShiftX;
    EXPECT_EQ(screen->lent[0], 0xFF123456u);
    EXPECT_EQ(screen->lent[static_cast<std::size_t>(2) * width + 3], 0xFF123456u);
    EXPECT_EQ(screen->lent[4], kOpaqueBlack);
    EXPECT_EQ(screen->shows, 1);  // the clean background
  }
  // One clock, started once, for all of them.
  EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "StartClock"), 1);

  // One tick draws a frame on every screen.
  for (int i = 0; i < 4; ++i) f.run->OnFrameTick();
  EXPECT_EQ(f.left.shows, 5);
  EXPECT_EQ(f.right.shows, 5);
  EXPECT_EQ(f.port.shown.size(), 5u);
  // Seeded at the same moment, the scenes still differ.
  EXPECT_NE(f.s().PosX, f.on(f.left).PosX);
  EXPECT_NE(f.s().PosX, f.on(f.right).PosX);
  EXPECT_NE(f.on(f.left).PosX, f.on(f.right).PosX);
  // A move anywhere ends all.
  for (int i = 0; i < 6; ++i) f.run->OnPointerMove(i, i);
  EXPECT_EQ(f.port.endings, std::vector<int>{0});
}

// The adaptive rule times the whole tick: three screens that each take a
// fast frame but together a slow tick keep the count, and the count they
// reach is one, written once a tick.
TEST(SaverScreens, TheAdaptiveCountTimesTheWholeTickAndIsStoredOnce) {
  struct Case {
    float perScreen;  // seconds each screen's display takes
    int count;        // after ten ticks
  };
  for (const Case c : {Case{0, 14}, Case{0.008f, 4}}) {
    SCOPED_TRACE(c.perScreen);
    ScreensFixture f({{"gravity", "zero"}, {"adaptive", "1"}});
    f.port.displayClock = f.left.displayClock = f.right.displayClock = f.clock;
    f.port.displaySeconds = f.left.displaySeconds = f.right.displaySeconds = c.perScreen;
    const int writes = f.store.writes;
    for (int i = 0; i < 10; ++i) f.run->OnFrameTick();
    for (const SceneState* scene : {&std::as_const(f.s()), &f.on(f.left), &f.on(f.right)}) {
      EXPECT_EQ(scene->ElementCount, c.count);
    }
    EXPECT_EQ(f.store.writes - writes, c.count - 4);
    if (c.count > 4) {
      EXPECT_EQ(f.store.texts["elements"], std::to_string(c.count));
    }
  }
}

// A covered screen, or one whose display takes no frame, draws nothing while
// the others go on; the clock rests only when no screen can be seen.
TEST(SaverScreens, AScreenNobodySeesRestsAndTheOthersGoOn) {
  ScreensFixture f({{"gravity", "zero"}, {"adaptive", "0"}});
  f.run->SetUnseen(f.left, Unseen::Covered, true);
  f.right.ready = false;
  for (int i = 0; i < kUnreadyTicksBeforeRest + 2; ++i) f.run->OnFrameTick();
  EXPECT_EQ(f.left.shows, 1);
  EXPECT_EQ(f.right.shows, 1);
  EXPECT_EQ(f.port.shown.size(), 1u + kUnreadyTicksBeforeRest + 2);
  EXPECT_TRUE(f.run->Drawing());

  f.run->SetUnseen(f.port, Unseen::Covered, true);
  EXPECT_FALSE(f.run->Drawing());  // the right one waits for its display
  f.right.ready = true;
  f.run->OnDisplayReady(f.right);
  EXPECT_TRUE(f.run->Drawing());
  f.run->OnFrameTick();
  EXPECT_EQ(f.right.shows, 2);
  EXPECT_EQ(f.left.shows, 1);
  f.run->SetUnseen(f.left, Unseen::Covered, false);
  f.run->OnFrameTick();
  EXPECT_EQ(f.left.shows, 2);
  // The run's own reasons stop every screen.
  f.run->SetUnseen(Unseen::DisplayOff, true);
  EXPECT_FALSE(f.run->Drawing());
}

TEST(SaverScreens, AScreenPluggedInJoinsAndOneRemovedLeavesTheRestRunning) {
  ScreensFixture f({{"gravity", "zero"}, {"adaptive", "1"}});
  for (int i = 0; i < 6; ++i) f.run->OnFrameTick();
  ASSERT_EQ(f.s().ElementCount, 10);

  // A new screen starts at once, at the count the others reached.
  ScriptedScreen plugged(30, 22);
  ASSERT_TRUE(f.run->AddScreen(plugged));
  EXPECT_EQ(f.on(plugged).ElementCount, 10);
  EXPECT_EQ(f.on(plugged).ViewWidth, 30);
  EXPECT_EQ(plugged.shows, 1);
  f.run->OnFrameTick();
  EXPECT_EQ(plugged.shows, 2);

  // A screen that goes gives its frame back; the rest draw on unstarted.
  const auto positions = f.on(f.right).PosX;
  f.run->RemoveScreen(f.left);
  EXPECT_EQ(f.left.calls.back(), "ForgetFrame");
  EXPECT_EQ(f.run->SceneOn(f.left), nullptr);
  EXPECT_EQ(f.run->Screens(), 3);
  f.run->OnFrameTick();
  EXPECT_EQ(f.left.shows, 8);
  EXPECT_EQ(f.right.shows, 9);
  EXPECT_NE(f.on(f.right).PosX, positions);
  EXPECT_EQ(std::count(f.right.calls.begin(), f.right.calls.end(), "TakeView"), 1);
  EXPECT_TRUE(f.run->Drawing());
  // The first screen's scene stays whatever is asked.
  f.run->RemoveScreen(f.port);
  EXPECT_EQ(f.run->Screens(), 3);

  // A screen that cannot start gets no scene, said once; the saver goes on.
  ScriptedScreen broken(10, 10);
  broken.viewFails = 99;
  EXPECT_FALSE(f.run->AddScreen(broken));
  EXPECT_EQ(std::count(broken.calls.begin(), broken.calls.end(), "TakeView"), kStartAttempts);
  EXPECT_EQ(f.port.reports,
            std::vector<std::string>{"vantlume: cannot show the saver on another screen: the screen has gone"});
  EXPECT_EQ(f.run->Screens(), 3);
  EXPECT_FALSE(f.run->HasEnded());

  // Alone again, the scene times its own frames as before.
  f.run->RemoveScreen(f.right);
  f.run->RemoveScreen(plugged);
  EXPECT_FALSE(f.s().CountByTick);
}

// A scene whose rule cannot go on starts again alone, at the count the
// others reached; the first one's too.
TEST(SaverScreens, ASceneThatCannotGoOnStartsAgainAlone) {
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "first" : "other");
    ScreensFixture f({{"gravity", "zero"}, {"adaptive", "1"}});
    for (int i = 0; i < 3; ++i) f.run->OnFrameTick();
    SceneState& failing = first ? f.s() : *f.run->SceneOn(f.left);
    failing.RestartRequested = true;
    failing.Preset = 9;  // no frame of its own
    const auto rightPositions = f.on(f.right).PosX;
    f.run->OnFrameTick();
    EXPECT_EQ(std::count(f.port.calls.begin(), f.port.calls.end(), "TakeView"), first ? 2 : 1);
    EXPECT_EQ(std::count(f.left.calls.begin(), f.left.calls.end(), "TakeView"), first ? 1 : 2);
    EXPECT_EQ(std::count(f.right.calls.begin(), f.right.calls.end(), "TakeView"), 1);
    EXPECT_NE(f.on(f.right).PosX, rightPositions);
    EXPECT_EQ(failing.SceneReady, 0);
    EXPECT_EQ(failing.ElementCount, f.on(f.right).ElementCount);
    EXPECT_TRUE(f.run->Drawing());
  }
}

// The settings changed while the saver ran, and one scene started again
// with them: the adaptive count is that of the scenes whose own adaptive
// setting is on, and a scene with it off keeps the count it read.
TEST(SaverScreens, TheAdaptiveCountIsTheAdaptiveScenesAlone) {
  struct Case {
    const char* what;
    const char* adaptiveBefore;
    const char* adaptiveAfter;
    bool restartFirst;  // the first scene starts again, or the left one
    int first, left, right;  // the counts after four more ticks
  };
  const Case cases[] = {
      // The others grow on from 7; the left one keeps the stored 50.
      {"adaptive turned off, another scene again", "1", "0", false, 11, 50, 11},
      {"adaptive turned off, the first scene again", "1", "0", true, 50, 11, 11},
      // Only the left one counts, from 4; the others keep the stored 50.
      {"adaptive turned on, another scene again", "0", "1", false, 50, 8, 50},
      {"adaptive turned on, the first scene again", "0", "1", true, 8, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScreensFixture f({{"gravity", "zero"}, {"adaptive", c.adaptiveBefore}, {"elements", "50"}});
    for (int i = 0; i < 3; ++i) f.run->OnFrameTick();
    const int before = std::string(c.adaptiveBefore) == "1" ? 7 : 50;
    ASSERT_EQ(f.s().ElementCount, before);
    f.store.texts["adaptive"] = c.adaptiveAfter;
    f.store.texts["elements"] = "50";
    ScreenPort& again = c.restartFirst ? static_cast<ScreenPort&>(f.port) : f.left;
    f.run->StartScreenAgain(again);
    for (int i = 0; i < 4; ++i) f.run->OnFrameTick();
    EXPECT_EQ(f.s().ElementCount, c.first);
    EXPECT_EQ(f.on(f.left).ElementCount, c.left);
    EXPECT_EQ(f.on(f.right).ElementCount, c.right);
    // What is stored is the adaptive count.
    EXPECT_EQ(f.store.texts["elements"], std::to_string(std::min({c.first, c.left, c.right})));
  }
}

// Each screen's frames are, pixel for pixel, those of the plain composition
// at that screen's size.
TEST(SaverScreens, EveryScreensFramesMatchThePlainComposition) {
  const std::map<std::string, std::string> texts = {
      {"gravity", "flock"}, {"edge", "bounce"}, {"adaptive", "0"}, {"elements", "60"}, {"kaleido", "1"}};
  ScreensFixture usual(texts), plain(texts);
  for (ScreensFixture* f : {&usual, &plain}) {
    const bool reference = f == &plain;
    f->s().ReferenceComposition = reference;
    f->run->SceneOn(f->left)->ReferenceComposition = reference;
    f->run->SceneOn(f->right)->ReferenceComposition = reference;
  }
  for (int frame = 0; frame < 12; ++frame) {
    usual.run->OnFrameTick();
    plain.run->OnFrameTick();
    const auto pixels = [](const SceneState& s) { return s.Surfaces.Target(s.PicbackDC)->Pixels; };
    ASSERT_EQ(pixels(usual.s()), pixels(plain.s())) << "first screen, frame " << frame;
    ASSERT_EQ(pixels(usual.on(usual.left)), pixels(plain.on(plain.left))) << "left screen, frame " << frame;
    ASSERT_EQ(pixels(usual.on(usual.right)), pixels(plain.on(plain.right))) << "right screen, frame " << frame;
  }
  EXPECT_NE(usual.on(usual.left).PosX, usual.on(usual.right).PosX);
}

TEST(SaverScreens, AHostsWindowKeepsOneScene) {
  RunFixture f(true);
  ScriptedScreen other(20, 20);
  EXPECT_FALSE(f.run->AddScreen(other));
  ASSERT_TRUE(f.run->StartUp());
  EXPECT_EQ(f.run->Screens(), 1);
  EXPECT_TRUE(other.calls.empty());
}

TEST(SaverView, FollowsTheHostsWindow) {
  RunFixture f(true);
  ASSERT_TRUE(f.run->StartUp());
  EXPECT_TRUE(f.run->FollowView(40, 30));
  f.port.view = {60, 50, 96};
  EXPECT_FALSE(f.run->FollowView(60, 50));
  EXPECT_EQ(f.s().ViewWidth, 60);
  EXPECT_FALSE(f.run->HasEnded());
  // The window went: nothing left to draw on.
  EXPECT_FALSE(f.run->FollowView(0, 0));
  EXPECT_EQ(f.port.endings, std::vector<int>{0});
}

}  // namespace
}  // namespace vantlume
