#pragma once
// The saver window's rules, the same on every platform: start-up in its
// order with a bounded restart, the frame tick's dispatch on the preset, the
// image tick, the mouse rule and the end. A front-end makes the windows, the
// clocks and the pictures (SaverPort) and hands its events on to a SaverRun.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/services.h"
#include "draw/damage.h"
#include "draw/surface.h"
#include "scene/frame_rate.h"
#include "scene/scene_state.h"

namespace vantlume {

// The presentation surface lies at (-7, -5) in the window: its first seven
// columns and five rows are never seen.
inline constexpr int kPicbackShiftX = 7;
inline constexpr int kPicbackShiftY = 5;
// The image clock picks a new sprite image this often.
inline constexpr int kImageClockMillis = 65535;
// Start-up is tried this often before the saver gives up.
inline constexpr int kStartAttempts = 3;
// Ticks in a row the display may be not ready before the frame clock rests
// until it is (a window nobody sees gets no frame callbacks, say).
inline constexpr int kUnreadyTicksBeforeRest = 3;

// Why nobody can see the scene now. No frame is drawn, and the frame clock
// does not run, while any of them holds; the scene goes on from where it
// stopped once none does.
enum class Unseen : unsigned {
  Covered = 1,        // every window that shows the scene is covered
  DisplayOff = 2,     // the monitor is in standby, suspended or off
  SessionLocked = 4,  // the session is locked, where the saver outlives a lock
  DisplayWaiting = 8, // the display has not taken a frame for a few ticks
};

// A picture as loaded: 0x??RRGGBB pixels, row by row from the top.
struct Picture {
  int Width = 0;
  int Height = 0;
  std::vector<std::uint32_t> Pixels;
};

// The two pictures start-up loads: "background.png" and "sprites.png".
enum class SaverPicture { Background, SpriteSheet };

// What the saver draws on, in device pixels, and the dots per inch there.
struct SaverView {
  int Width = 0;
  int Height = 0;
  double DotsPerInch = 96;
};

enum class Pointer { OnePixel, SystemDefault };

// What only the platform can do for one screen's scene: its window, and how
// its frames reach the display. A call that cannot do what it is asked
// throws std::runtime_error with a one-line reason; start-up then tries again.
class ScreenPort {
 public:
  virtual ~ScreenPort() = default;
  // Shows the scene's window (full screen, or in the host's window) and gives its size.
  virtual SaverView TakeView() = 0;
  // Memory for a presentation surface of width x height that the display
  // reads where it lies, so frames drawn there are shown without a copy;
  // null when there is none. It stays until ForgetFrame.
  virtual std::uint32_t* LendFrame(int width, int height);
  // The presentation surface is about to go.
  virtual void ForgetFrame();
  // False while the display is not ready for another frame (none of the
  // window is in view, or the last frame is not shown yet): the tick draws none.
  virtual bool ReadyForFrame();
  // The display has not been ready for a few ticks: true when the port will
  // call SaverRun::OnDisplayReady once it is (never from within this call),
  // so the scene may rest until then; false, the default, when it cannot
  // tell, and the clock keeps asking.
  virtual bool WakeWhenReady();
  // A frame is about to draw on the presentation surface: whatever the
  // display still reads there is taken first.
  virtual void BeginFrame();
  // Where the display reads frames from several blocks of memory in turn:
  // the block (room for the presentation surface's pixels) the next frame
  // is to be drawn in, when it is another than the last frame's, with
  // `lacks` marking where it does not hold the last frame, over
  // [0, W) x [0, H) of the surface; null to draw where the last frame was
  // drawn. Asked once the display is ready for the frame, before it is drawn.
  virtual std::uint32_t* NextFrameMemory(const DamageMap*& lacks);
  // Hands on these areas of the presentation surface, in its own pixels, and
  // returns once the display has taken them: that time is the frame's.
  virtual void Show(const Bitmap& frame, const std::vector<Rect16>& areas) = 0;
};

// What only the platform can do for the saver as a whole, and the first
// screen's scene: the primary screen's, or the host's window.
class SaverPort : public ScreenPort {
 public:
  virtual Picture LoadPicture(SaverPicture which) = 0;
  virtual void SetPointer(Pointer pointer);
  // Starts the frame clock at the display's rate, or stops it.
  virtual void SetFrameClock(bool running) = 0;
  // The saver has ended with this status: the windows go, the program ends.
  virtual void Ended(int status) = 0;
  // A failure a person must act on, one line without its newline, said
  // where that person looks: standard error unless the platform has better.
  virtual void Report(const std::string& line);
};

// One tick of the frame clock: ActivePreset from Preset (-1 runs as 0), then
// the frame routine it selects; none for a preset with no scene.
void FrameTick(SceneState& s);

// The saver on one screen or several: a scene on each, every one with its
// own window, SceneState and seed and the same settings, all driven by one
// frame clock. The first scene is the SaverPort's own and lasts the whole
// run; the mouse rule and the run's Unseen reasons belong to the saver as a
// whole.
class SaverRun final {
 public:
  // `hosted`: the saver draws in a host's window (a screen-saver host's, a
  // preview), which ends it: the pointer is the host's.
  SaverRun(SaverPort& port, SettingsPort& store, std::unique_ptr<TimeSource> clock,
           std::string commandHead, bool hosted);
  ~SaverRun();
  SaverRun(const SaverRun&) = delete;
  SaverRun& operator=(const SaverRun&) = delete;

  // Start-up, again after a failure, at most kStartAttempts times in all.
  // False, with the reason reported once, when every attempt failed; what
  // the attempts made is given back.
  bool StartUp();
  // Start-up again (a new view size, a lost screen) of every scene; the
  // saver ends with status 1 when the first scene cannot start.
  void StartAgain();
  // A scene of its own on another screen, started at once (within the
  // bound of attempts) once the saver has started. False, with the reason
  // reported, when it cannot start: that screen gets no scene.
  bool AddScreen(ScreenPort& screen);
  // That screen has gone: its scene goes, the others go on. Not the first.
  void RemoveScreen(ScreenPort& screen);
  // Start-up again of that screen's scene alone (its size changed, a rule
  // could not go on), joining the others' count; the others go on. When it
  // cannot, another screen loses its scene and the first ends the saver.
  void StartScreenAgain(ScreenPort& screen);
  // How many scenes there are, the first's included.
  int Screens() const { return static_cast<int>(screens_.size()); }
  // The scene shown on that screen; null when it has none.
  const SceneState* SceneOn(const ScreenPort& screen) const;
  SceneState* SceneOn(const ScreenPort& screen) {
    return const_cast<SceneState*>(std::as_const(*this).SceneOn(screen));
  }

  void OnFrameTick();
  void OnImageTick();
  // Starts or ends one reason why nobody sees any scene.
  void SetUnseen(Unseen why, bool holds);
  // Starts or ends one reason why nobody sees that screen's scene: it draws
  // no frame meanwhile, and the clock rests while no scene can be seen.
  void SetUnseen(ScreenPort& screen, Unseen why, bool holds);
  // The display is ready again after WakeWhenReady: every screen's, or one.
  void OnDisplayReady();
  void OnDisplayReady(ScreenPort& screen) { SetUnseen(screen, Unseen::DisplayWaiting, false); }
  // True while the scenes are drawn: started, not ended, and one seen.
  bool Drawing() const { return clockRunning_; }
  // The session was locked: a running full-screen saver ends as if the
  // pointer had moved, so the person who unlocks finds their desktop; a
  // host ends its own saver. Before start-up (the dialog still open) it
  // changes nothing.
  void OnSessionLocked();
  // Input came (anywhere on the seat) while none of the saver's windows has
  // the focus. When no scene can be seen either, something else stands in
  // front of them (a lock screen, another workspace) and the person is
  // there: the saver ends as if the pointer had moved, so they do not meet
  // it afterwards. While a scene is seen the mouse rule alone decides.
  void OnInputElsewhere();
  // The mouse rule, for a move to (x, y) in the first view's device pixels
  // (a move over another screen too, in the same coordinates).
  void OnPointerMove(double x, double y);
  // The host's view is now width x height: none ends the saver, another size
  // starts it again. True when nothing changed.
  bool FollowView(int width, int height);
  // Stops the clocks, puts the settings on the disk and ends; once.
  void End(int status);
  bool HasEnded() const { return ended_; }

  // Settings to read and write instead of the store's, for this run.
  void ReadSettingsFrom(SettingsPort& settings);
  // Writes the frame rate over the bottom-left corner of every frame.
  void ShowFrameRate() { showFrameRate_ = true; }
  bool Hosted() const { return hosted_; }

  // The first scene's.
  SceneState& Scene();
  const SceneState& Scene() const;

 private:
  struct Screen;
  Screen* Find(const ScreenPort& port) const;
  // One screen's start-up, tried at most kStartAttempts times; the reason
  // of the last failure when none succeeded.
  std::optional<std::string> StartScreen(Screen& screen);
  void RunStartUp(Screen& screen);
  void ReportFailure(const Screen& screen, const std::string& cause);
  // The steps of start-up that are the saver's, not a scene's.
  void StartSaver();
  void ReleaseSurfaces(Screen& screen);
  // The end of every frame's presentation: what changed goes to the display.
  void TakeFrame(Screen& screen);
  // With several scenes the tick, not each frame, is timed for the adaptive
  // count, which is one for all and stored once.
  void CountByTick();
  void AdaptCountForTick(float tickStart);
  // The frame clock runs while the scenes are started, not ended, and one seen.
  void ApplyFrameClock();

  SaverPort& port_;
  SettingsPort& store_;
  SettingsPort* settings_;  // what the scenes read and write
  std::vector<std::unique_ptr<Screen>> screens_;  // the first is port_'s
  std::unique_ptr<TimeSource> clock_;  // the scenes' time of day
  bool hosted_;
  bool ended_ = false;
  bool showFrameRate_ = false;
  bool clockWanted_ = false;   // start-up has finished and the end not come
  bool clockRunning_ = false;  // as last asked of the port
  unsigned unseen_ = 0;        // the Unseen reasons that hold for all scenes
  int seedSalt_ = 0;           // the last screen's, so every scene's seeds differ
  std::chrono::steady_clock::time_point tickStarted_;  // of the frame being made
};

}  // namespace vantlume
