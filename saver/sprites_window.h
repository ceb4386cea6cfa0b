#pragma once
// The saver window: start-up, the two clocks, presentation and the mouse rule.

#include <QCursor>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "present/presenter.h"
#include "qt/frame_clock.h"
#include "qt/settings_store.h"
#include "saver/black_screen.h"
#include "scene/frame_rate.h"
#include "scene/scene_state.h"

namespace vantlume {

class Sprites final : public QWidget, private DisplayPort {
  Q_OBJECT

 public:
  // With a host request the saver runs as a module: it draws into the
  // host's window, shows no window of its own and leaves the pointer alone.
  Sprites(SettingsStore& store, QString commandHead,
          std::optional<HostRequest> host = std::nullopt);

  // Runs start-up, again after a failure, at most three attempts in all.
  // False (with one line on stderr) when every attempt failed.
  bool StartUp();

  const SceneState& Scene() const { return scene_; }
  // Settings to read (and write) instead of the store's; the store is still
  // flushed at the end.
  void ReadSettingsFrom(SettingsPort& settings) { scene_.Settings = &settings; }
  // Writes the frame rate over the bottom-left corner of every frame.
  void ShowFrameRate() { showFrameRate_ = true; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  QPaintEngine* paintEngine() const override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The window system closed the window: the saver ends.
  void closeEvent(QCloseEvent* event) override;

 private:
  void RunStartUp();
  // Sizes the scene to the screen (or the host's window) in device pixels.
  void TakeView();
  // Puts what the last presentation changed on the screen.
  void ShowPresented();
  // The end of every frame's presentation: the display has it on return.
  void TakeFrame() override;
  // The mouse rule, for a move at (x, y) in the window's own coordinates.
  void OnPointerMove(QPointF position);
  // The pointer entered one of the windows at (x, y) in this one's coordinates.
  void OnPointerEnter(QPointF position);
  void FollowHostSize();
  // A black window on every screen but the scene's, and none on screens
  // that have gone.
  void CoverOtherScreens();
  // A screen came (null) or went: the covers follow, and the scene moves
  // on when its own screen went.
  void OnScreensChanged(QScreen* removed);
  // Start-up again once the event at hand is handled, once however often asked.
  void StartAgainSoon();
  void ReleaseSurfaces();
  void OnFrameTick();
  void OnImageTick();
  void End(int status);

  SceneState scene_;
  SettingsStore& store_;
  FrameClock frameClock_;  // the frame clock
  QTimer imageClock_;      // picks a new sprite image now and then
  QCursor onePixelPointer_;
  double pixelRatio_ = 1;  // device pixels per window unit
  bool ended_ = false;
  bool enteringMoves_ = false;  // a pointer entering a window may be a move
  bool pointerFound_ = false;   // the pointer has entered one of the windows
  std::optional<HostRequest> hostRequest_;
  // Hands the frames to the display: into the host's window, or over this one.
  std::unique_ptr<Presenter> presenter_;
  QTimer hostSizeClock_;  // follows the host window's size
  QScreen* sceneScreen_ = nullptr;  // the screen the scene is shown on
  bool startAgainDue_ = false;
  std::vector<std::unique_ptr<BlackScreen>> blackScreens_;
  std::vector<QRect> presentedAreas_;  // in the window, reused every frame
  bool showFrameRate_ = false;
  FrameRate frameRate_;
  Rect16 frameRateBox_;  // where the last frame's display went, if anywhere
  std::chrono::steady_clock::time_point tickStarted_;  // of the frame being made
};

}  // namespace vantlume
