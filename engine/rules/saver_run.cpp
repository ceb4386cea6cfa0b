#include "rules/saver_run.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "base/rounding.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "scene/buffers.h"
#include "scene/sprite.h"
#include "settings/readers.h"
#include "sim/standard_frame.h"

namespace vantlume {

std::uint32_t* ScreenPort::LendFrame(int, int) { return nullptr; }
void ScreenPort::ForgetFrame() {}
bool ScreenPort::ReadyForFrame() { return true; }
bool ScreenPort::WakeWhenReady() { return false; }
void ScreenPort::BeginFrame() {}
std::uint32_t* ScreenPort::NextFrameMemory(const DamageMap*&) { return nullptr; }
void SaverPort::SetPointer(Pointer) {}
void SaverPort::Report(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

namespace {
SurfaceHandle MakeSurface(SurfaceTable& table, const Picture& picture, std::uint32_t* memory = nullptr) {
  const SurfaceHandle surface =
      table.CreatePictureIn(picture.Width, picture.Height, picture.Pixels.data(), memory);
  if (surface == 0) throw std::runtime_error("cannot make a drawing surface");
  return surface;
}

int RandomImage(SceneState& s) { return ToWholeInRange(std::floor(3 * Rnd(s)), 0, 2); }

// Every scene reads the run's one time of day.
class RunClock final : public TimeSource {
 public:
  explicit RunClock(TimeSource& clock) : clock_(clock) {}
  float TimeOfDay() override { return clock_.TimeOfDay(); }

 private:
  TimeSource& clock_;
};

// Another screen's generator: seeded from the same time of day, at the same
// moment, it must still draw otherwise, so every seed it is given is moved
// by the screen's own salt.
class SaltedRandom final : public RandomSource {
 public:
  explicit SaltedRandom(int salt) : salt_(static_cast<float>(salt)) {}
  void Seed(float seed) override { random_.Seed(seed - salt_); }
  double Next() override { return random_.Next(); }

 private:
  TwisterRandom random_;
  float salt_;
};
}  // namespace

// One screen's scene, with what its frames hand on.
struct SaverRun::Screen final : DisplayPort {
  Screen(SaverRun& run, ScreenPort& port) : run(run), port(port) {}
  void TakeFrame() override { run.TakeFrame(*this); }

  SaverRun& run;
  ScreenPort& port;
  SceneState scene;
  bool started = false;
  unsigned unseen = 0;    // the Unseen reasons that hold for this scene alone
  int unreadyTicks = 0;   // ticks in a row its display was not ready
  FrameRate frameRate;
  Rect16 frameRateBox;         // where the last frame's rate went, if anywhere
  std::vector<Rect16> shown;   // the areas handed on, reused every frame
};

SaverRun::SaverRun(SaverPort& port, SettingsPort& store, std::unique_ptr<TimeSource> clock,
                   std::string commandHead, bool hosted)
    : port_(port), store_(store), settings_(&store), clock_(std::move(clock)), hosted_(hosted) {
  auto& first = *screens_.emplace_back(std::make_unique<Screen>(*this, port_));
  first.scene.CommandHead = std::move(commandHead);
  first.scene.Clock = std::make_unique<RunClock>(*clock_);
  first.scene.Settings = settings_;
  first.scene.Display = &first;
}

SaverRun::~SaverRun() = default;

SceneState& SaverRun::Scene() { return screens_.front()->scene; }
const SceneState& SaverRun::Scene() const { return screens_.front()->scene; }

void SaverRun::ReadSettingsFrom(SettingsPort& settings) {
  settings_ = &settings;
  for (auto& screen : screens_) screen->scene.Settings = settings_;
}

SaverRun::Screen* SaverRun::Find(const ScreenPort& port) const {
  for (const auto& screen : screens_) {
    if (&screen->port == &port) return screen.get();
  }
  return nullptr;
}

const SceneState* SaverRun::SceneOn(const ScreenPort& port) const {
  const Screen* screen = Find(port);
  return screen != nullptr && screen->started ? &screen->scene : nullptr;
}

std::optional<std::string> SaverRun::StartScreen(Screen& screen) {
  std::string cause;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    try {
      if (&screen == screens_.front().get()) StartSaver();
      RunStartUp(screen);
      return std::nullopt;
    } catch (const std::exception& e) {
      cause = e.what();
    }
  }
  // What the last attempt made before it failed goes back too.
  ReleaseSurfaces(screen);
  return cause;
}

bool SaverRun::StartUp() {
  // Every scene starts afresh, none joining what another had reached.
  for (auto& screen : screens_) screen->started = false;
  Screen& first = *screens_.front();
  if (const auto cause = StartScreen(first)) {
    ReportFailure(first, *cause);
    return false;
  }
  // Another screen that cannot start stays without a scene; the rest go on.
  for (std::size_t i = 1; i < screens_.size();) {
    if (const auto cause = StartScreen(*screens_[i])) {
      ReportFailure(*screens_[i], *cause);
      screens_.erase(screens_.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
  CountByTick();
  clockWanted_ = true;
  ApplyFrameClock();
  return true;
}

void SaverRun::ReportFailure(const Screen& screen, const std::string& cause) {
  if (&screen == screens_.front().get()) {
    port_.Report("vantlume: cannot start the saver after " + std::to_string(kStartAttempts) +
                 " attempts: " + cause);
  } else {
    port_.Report("vantlume: cannot show the saver on another screen: " + cause);
  }
}

void SaverRun::StartAgain() {
  if (!ended_ && !StartUp()) End(1);
}

bool SaverRun::AddScreen(ScreenPort& port) {
  if (ended_ || hosted_ || Find(port) != nullptr) return false;
  auto& screen = *screens_.emplace_back(std::make_unique<Screen>(*this, port));
  screen.scene.CommandHead = Scene().CommandHead;
  screen.scene.Random = std::make_unique<SaltedRandom>(++seedSalt_);
  screen.scene.Clock = std::make_unique<RunClock>(*clock_);
  screen.scene.Settings = settings_;
  screen.scene.Display = &screen;
  // Before the saver has started, its start-up starts this scene too.
  if (!clockWanted_) return true;
  if (const auto cause = StartScreen(screen)) {
    ReportFailure(screen, *cause);
    screens_.pop_back();
    return false;
  }
  CountByTick();
  ApplyFrameClock();
  return true;
}

void SaverRun::RemoveScreen(ScreenPort& port) {
  Screen* screen = Find(port);
  if (screen == nullptr || screen == screens_.front().get()) return;
  ReleaseSurfaces(*screen);
  std::erase_if(screens_, [screen](const auto& s) { return s.get() == screen; });
  CountByTick();
  ApplyFrameClock();
}

void SaverRun::StartScreenAgain(ScreenPort& port) {
  Screen* screen = Find(port);
  if (ended_ || screen == nullptr) return;
  const bool first = screen == screens_.front().get();
  if (const auto cause = StartScreen(*screen)) {
    ReportFailure(*screen, *cause);
    if (first) {
      End(1);
    } else {
      RemoveScreen(port);
    }
    return;
  }
  // The first scene's start-up stopped the clock for its own steps.
  if (first) clockWanted_ = true;
  CountByTick();
  ApplyFrameClock();
}

void SaverRun::StartSaver() {
  clockWanted_ = clockRunning_ = false;
  port_.SetFrameClock(false);
  if (!hosted_) port_.SetPointer(Pointer::OnePixel);
}

void SaverRun::RunStartUp(Screen& screen) {
  SceneState& scene = screen.scene;
  screen.started = false;
  LoadSettings(scene);
  if (scene.AdaptiveOn == 1) {
    // A scene that starts while others run joins the count they reached.
    const auto running = std::find_if(screens_.begin(), screens_.end(), [&screen](const auto& other) {
      return other.get() != &screen && other->started && other->scene.AdaptiveOn == 1;
    });
    scene.ElementCount = running != screens_.end() ? (*running)->scene.ElementCount : 4;
  }
  scene.Random->Seed(-scene.Clock->TimeOfDay());

  scene.SceneReady = 0;
  ReleaseSurfaces(screen);
  scene.ImageIndex = RandomImage(scene);

  const SaverView view = screen.port.TakeView();
  if (view.Width <= 0 || view.Height <= 0) throw std::runtime_error("the view has no size");
  scene.ViewWidth = view.Width;
  scene.ViewHeight = view.Height;
  scene.TwoInches = 2.0 * view.DotsPerInch;

  // The presentation surface: the background picture unscaled at its
  // top-left corner over black, wide enough to reach the window's far edges.
  Picture picback;
  {
    const Picture background = port_.LoadPicture(SaverPicture::Background);
    picback.Width = view.Width + kPicbackShiftX;
    picback.Height = view.Height + kPicbackShiftY;
    picback.Pixels.assign(static_cast<std::size_t>(picback.Width) * picback.Height, kOpaqueBlack);
    const int rows = std::min(background.Height, picback.Height);
    const int columns = std::min(background.Width, picback.Width);
    for (int y = 0; y < rows; ++y) {
      const std::uint32_t* from = background.Pixels.data() + static_cast<std::size_t>(y) * background.Width;
      std::copy(from, from + columns, picback.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * picback.Width);
    }
  }
  // Frames are drawn on it: in memory the display reads them from where it
  // can, so they reach the screen without a copy.
  scene.PicbackDC = MakeSurface(scene.Surfaces, picback, screen.port.LendFrame(picback.Width, picback.Height));
  picback = Picture{};

  const Picture sheet = port_.LoadPicture(SaverPicture::SpriteSheet);
  scene.PicspriteDC = MakeSurface(scene.Surfaces, sheet);
  // The mask's first content plays no part: MakeMask writes all of it.
  const Picture mask{sheet.Width, sheet.Height, std::vector<std::uint32_t>(sheet.Pixels.size(), kOpaqueBlack)};
  scene.PicmaskDC = MakeSurface(scene.Surfaces, mask);
  InitSprite(scene);
  MakeMask(scene.Surfaces, scene.PicmaskDC, scene.PicspriteDC);

  BuildBuffers(scene);
  RestoreBackground(scene);
  PresentFrame(scene);
  screen.shown.assign(1, Rect16{kPicbackShiftX, kPicbackShiftY, static_cast<std::int16_t>(view.Width),
                                static_cast<std::int16_t>(view.Height)});
  screen.port.Show(*scene.Surfaces.Target(scene.PicbackDC), screen.shown);
  screen.unreadyTicks = 0;
  screen.unseen &= ~static_cast<unsigned>(Unseen::DisplayWaiting);
  screen.started = true;
}

void SaverRun::CountByTick() {
  const bool byTick = screens_.size() > 1;
  for (auto& screen : screens_) {
    screen->scene.CountByTick = byTick;
    screen->scene.CountDue = false;
  }
}

void SaverRun::SetUnseen(Unseen why, bool holds) {
  const unsigned bit = static_cast<unsigned>(why);
  unseen_ = holds ? (unseen_ | bit) : (unseen_ & ~bit);
  if (why == Unseen::DisplayWaiting) {
    for (auto& screen : screens_) screen->unreadyTicks = 0;
  }
  ApplyFrameClock();
}

void SaverRun::SetUnseen(ScreenPort& port, Unseen why, bool holds) {
  Screen* screen = Find(port);
  if (screen == nullptr) return;
  const unsigned bit = static_cast<unsigned>(why);
  screen->unseen = holds ? (screen->unseen | bit) : (screen->unseen & ~bit);
  if (why == Unseen::DisplayWaiting) screen->unreadyTicks = 0;
  ApplyFrameClock();
}

void SaverRun::OnDisplayReady() {
  const unsigned bit = static_cast<unsigned>(Unseen::DisplayWaiting);
  unseen_ &= ~bit;
  for (auto& screen : screens_) {
    screen->unseen &= ~bit;
    screen->unreadyTicks = 0;
  }
  ApplyFrameClock();
}

void SaverRun::ApplyFrameClock() {
  const bool seen = std::any_of(screens_.begin(), screens_.end(),
                                [](const auto& screen) { return screen->started && screen->unseen == 0; });
  const bool run = clockWanted_ && !ended_ && unseen_ == 0 && seen;
  if (run == clockRunning_) return;
  clockRunning_ = run;
  // A pause is no slow frame: the rate shown counts from the frame after it.
  if (run) {
    for (auto& screen : screens_) screen->frameRate = FrameRate{};
  }
  port_.SetFrameClock(run);
}

void SaverRun::OnSessionLocked() {
  // Before start-up the dialog of "/C" is open with choices not saved yet:
  // a lock leaves it open, and the saver its Save starts ends on a later one.
  if (hosted_ || ended_ || !clockWanted_) return;
  port_.SetPointer(Pointer::SystemDefault);
  End(0);
}

void SaverRun::OnInputElsewhere() {
  // Seen means drawing: started, and a scene's display taking frames.
  if (!clockWanted_ || clockRunning_) return;
  OnSessionLocked();
}

void SaverRun::ReleaseSurfaces(Screen& screen) {
  SceneState& scene = screen.scene;
  screen.started = false;
  if (scene.PicbackDC != 0) screen.port.ForgetFrame();
  scene.FrameBlocks.clear();
  ReleaseMemDCs(scene.Surfaces, scene.Mem);
  scene.BgDC = scene.BackDC = 0;
  for (SurfaceHandle* box : {&scene.PicbackDC, &scene.PicspriteDC, &scene.PicmaskDC}) {
    scene.Surfaces.ReleasePicture(*box);
    *box = 0;
  }
}

void FrameTick(SceneState& s) {
  s.ActivePreset = s.Preset;
  if (s.ActivePreset == -1) s.ActivePreset = 0;
  // The comparisons are numeric: a stored "3" is Zone Out, and a preset
  // with no scene makes no frame.
  const double preset = s.ActivePreset;
  if (preset == 0 || preset == 3) {
    StepNormal(s);
  } else if (preset == 1) {
    StepFireworks(s);
  } else if (preset == 2) {
    StepFollowLeader(s);
  } else if (preset == 4) {
    StepWaterfall(s);
  }
}

void SaverRun::OnFrameTick() {
  // No frame nobody would see (a tick may be queued as the clock stops),
  // nor one the display would not show yet.
  if (ended_ || !clockRunning_) return;
  tickStarted_ = std::chrono::steady_clock::now();
  const float tickStart = clock_->TimeOfDay();
  // By index: a scene that cannot start again leaves the list.
  for (std::size_t i = 0; i < screens_.size() && !ended_; ++i) {
    Screen& screen = *screens_[i];
    if (!screen.started || screen.unseen != 0) continue;
    if (!screen.port.ReadyForFrame()) {
      // A display that takes no frame for a while is one nobody sees: the
      // scene rests until it takes one, rather than asking 60 times a second.
      if (++screen.unreadyTicks >= kUnreadyTicksBeforeRest && screen.port.WakeWhenReady()) {
        SetUnseen(screen.port, Unseen::DisplayWaiting, true);
      }
      continue;
    }
    screen.unreadyTicks = 0;
    screen.port.BeginFrame();
    const DamageMap* lacks = nullptr;
    if (std::uint32_t* memory = screen.port.NextFrameMemory(lacks)) {
      MoveFrameMemory(screen.scene, memory, lacks != nullptr ? *lacks : DamageMap{});
    }
    FrameTick(screen.scene);
    if (screen.scene.RestartRequested) {
      screen.scene.RestartRequested = false;
      // Only this scene starts again; one that cannot leaves the list.
      const std::size_t before = screens_.size();
      StartScreenAgain(screen.port);
      if (screens_.size() < before) --i;
    }
  }
  if (!ended_) AdaptCountForTick(tickStart);
}

void SaverRun::AdaptCountForTick(float tickStart) {
  const bool due = std::any_of(screens_.begin(), screens_.end(),
                               [](const auto& screen) { return screen->scene.CountDue; });
  if (!due) return;
  for (auto& screen : screens_) screen->scene.CountDue = false;
  // Timed as a frame is: both times in single precision, whole milliseconds.
  const double millis = std::floor(1000.0 * static_cast<double>(clock_->TimeOfDay() - tickStart));
  if (!(millis < 20)) return;
  // The count is the adaptive scenes' alone: a scene that started again
  // after the settings changed may have the adaptive setting off, and keeps
  // the count it read.
  int count = 0;
  for (const auto& screen : screens_) {
    if (screen->started && screen->scene.AdaptiveOn == 1) count = std::max(count, screen->scene.ElementCount);
  }
  count = std::min(count + 1, kMaxElements);
  for (auto& screen : screens_) {
    if (screen->scene.AdaptiveOn == 1) screen->scene.ElementCount = count;
  }
  settings_->WriteSetting("elements", std::to_string(count));
}

void SaverRun::OnImageTick() {
  for (auto& screen : screens_) {
    if (screen->started) screen->scene.ImageIndex = RandomImage(screen->scene);
  }
}

void SaverRun::TakeFrame(Screen& screen) {
  SceneState& scene = screen.scene;
  const Bitmap* shown = scene.Surfaces.Target(scene.PicbackDC);
  if (shown == nullptr) return;
  screen.shown.assign(scene.PresentedAreas.begin(), scene.PresentedAreas.end());
  if (showFrameRate_) {
    const auto now = std::chrono::steady_clock::now();
    screen.frameRate.Count(std::chrono::duration<double>(now.time_since_epoch()).count(),
                           std::chrono::duration<double>(now - tickStarted_).count());
    screen.frameRateBox = DrawFrameRate(scene, screen.frameRate, kPicbackShiftX, kPicbackShiftY);
    if (screen.frameRateBox.Width > 0) screen.shown.push_back(screen.frameRateBox);
  }
  // Only what the frame changed is handed on.
  screen.port.Show(*shown, screen.shown);
}

void SaverRun::OnPointerMove(double x, double y) {
  if (hosted_ || ended_) return;  // a host ends its saver itself
  SceneState& scene = Scene();
  // Positions in the presentation surface's scale.
  const double px = x + kPicbackShiftX;
  const double py = y + kPicbackShiftY;
  scene.MouseMoves += 1;
  if (scene.MouseMoves > 5 && (px != scene.LastMouseX || py != scene.LastMouseY)) {
    port_.SetPointer(Pointer::SystemDefault);
    End(0);
    return;
  }
  scene.LastMouseX = px;
  scene.LastMouseY = py;
}

bool SaverRun::FollowView(int width, int height) {
  if (ended_) return false;
  if (width <= 0 || height <= 0) {
    End(0);  // the host took its window away: nothing left to draw on
    return false;
  }
  if (width == Scene().ViewWidth && height == Scene().ViewHeight) return true;
  StartAgain();
  return false;
}

void SaverRun::End(int status) {
  if (ended_) return;
  ended_ = true;
  clockWanted_ = clockRunning_ = false;
  port_.SetFrameClock(false);
  store_.Flush();
  port_.Ended(status);
}

}  // namespace vantlume
