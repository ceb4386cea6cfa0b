#pragma once
// The saver window: start-up, the two clocks, presentation and the mouse rule.

#include <QCursor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "saver/frame_clock.h"
#include "settings/settings_store.h"
#include "sim/scene_state.h"

namespace vantlume {

class Sprites final : public QWidget {
  Q_OBJECT

 public:
  Sprites(SettingsStore& store, QString commandHead);

  // Runs start-up, again after a failure, at most three attempts in all.
  // False (with one line on stderr) when every attempt failed.
  bool StartUp();

  const SceneState& Scene() const { return scene_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void RunStartUp();
  void ReleaseSurfaces();
  void OnFrameTick();
  void OnImageTick();
  void End(int status);

  SceneState scene_;
  SettingsStore& store_;
  FrameClock frameClock_;  // the frame clock
  QTimer imageClock_;      // picks a new sprite image now and then
  QCursor onePixelPointer_;
  QImage presented_;  // a view of the presentation surface's pixels
  bool ended_ = false;
};

}  // namespace vantlume
