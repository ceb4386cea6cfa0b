#pragma once
// The saver window on Qt: the windows, the clocks, the pictures and the
// presentation a SaverRun asks for, and the events it is handed.

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

#include "present/display_power.h"
#include "present/presenter.h"
#include "qt/frame_clock.h"
#include "qt/settings_store.h"
#include "rules/saver_run.h"
#include "saver/black_screen.h"
#include "saver/compositor_watch.h"
#include "saver/primary_screen.h"
#include "saver/screen_window.h"
#include "saver/session_lock_watch.h"

namespace vantlume {

// The saver on Qt: a scene on every screen (the first on the desktop's
// primary), or on the primary over black covers elsewhere, or in a host's
// window. As a widget it shows nothing itself: it owns the dialog of "/C".
class Sprites final : public QWidget, private SaverPort {
  Q_OBJECT

 public:
  // With a host request the saver runs as a module: it draws into the
  // host's window, shows no window of its own and leaves the pointer alone.
  Sprites(SettingsPort& store, const std::string& commandHead,
          std::optional<HostRequest> host = std::nullopt);
  ~Sprites() override;

  // Runs start-up, again after a failure, at most three attempts in all,
  // then gives every other screen its scene or its cover. False (with one
  // line on stderr) when every attempt failed.
  bool StartUp();

  const SceneState& Scene() const { return run_.Scene(); }
  // Settings to read (and write) instead of the store's; the store is still
  // flushed at the end.
  void ReadSettingsFrom(SettingsPort& settings) { run_.ReadSettingsFrom(settings); }
  // Writes the frame rate over the bottom-left corner of every frame.
  void ShowFrameRate() { run_.ShowFrameRate(); }

 private:
  // The primary screen's window, or the host's, for the first scene.
  SaverView TakeView() override;
  // The desktop's primary screen; null when there is none.
  QScreen* Primary() const;
  void SetPointer(Pointer pointer) override;
  void SetFrameClock(bool running) override;
  void Ended(int status) override;
  // The pictures from the resources, or from VANTLUME_PICTURES.
  Picture LoadPicture(SaverPicture which) override;
  // What the run asks of the first scene's display, handed on to its
  // window or to the host's presenter.
  std::uint32_t* LendFrame(int width, int height) override;
  std::uint32_t* NextFrameMemory(const DamageMap*& lacks) override;
  bool ReadyForFrame() override;
  bool WakeWhenReady() override;
  void BeginFrame() override;
  void Show(const Bitmap& frame, const std::vector<Rect16>& areas) override;
  void ForgetFrame() override;

  // A full-screen window on that screen for the first scene or another's.
  std::unique_ptr<ScreenWindow> MakeWindow(QScreen* screen, bool first);
  // The pointer moved to, or entered one of the windows at, `global`.
  void OnPointer(QPointF global, bool entered);
  void FollowHostSize();
  // Every screen but the primary gets a scene of its own, or a black cover
  // when the settings keep the scene to the primary; a screen that went
  // loses its own. The first scene moves to the primary when that changed.
  void FollowScreens();
  // After the event at hand, once however often asked: the toolkit has
  // moved its windows off a screen that went by then.
  void FollowScreensSoon();
  // That screen's scene starts again at the window's new size, soon.
  void StartScreenAgainSoon(ScreenPort& port);

  SaverRun run_;
  FrameClock frameClock_;  // the frame clock
  QTimer imageClock_;      // picks a new sprite image now and then
  QCursor onePixelPointer_;
  bool enteringMoves_ = false;  // a pointer entering a window may be a move
  bool pointerFound_ = false;   // the pointer has entered one of the windows
  std::optional<HostRequest> hostRequest_;
  // Hands the frames into the host's window.
  std::unique_ptr<Presenter> hostPresenter_;
  QTimer hostSizeClock_;  // follows the host window's size
  // The first scene's window, on the primary screen.
  std::unique_ptr<ScreenWindow> first_;
  // The other screens' scenes, or their black covers.
  std::vector<std::unique_ptr<ScreenWindow>> others_;
  std::vector<std::unique_ptr<BlackScreen>> blackScreens_;
  bool followDue_ = false;
  std::vector<ScreenPort*> startAgainDue_;
  std::vector<QRect> presentedAreas_;  // in the host's window, reused every frame
  // No frames while the monitor is off (X), nor past the session's lock.
  std::unique_ptr<DisplayPower> displayPower_;
  std::unique_ptr<SessionLockWatch> lockWatch_;
  // A Wayland compositor's order of outputs and input anywhere (null
  // elsewhere), and the primary screen they and the desktop tell.
  std::unique_ptr<CompositorWatch> compositor_;
  std::unique_ptr<PrimaryScreen> primary_;
};

}  // namespace vantlume
