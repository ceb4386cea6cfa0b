#include "saver/sprites_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "draw/buffers.h"
#include "draw/sprite.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "saver/time_of_day.h"
#include "settings/readers.h"
#include "sim/rounding.h"
#include "sim/standard_frame.h"

namespace vantlume {

namespace {
// The presentation surface sits at (-7, -5) in the window.
constexpr int kShiftX = 7;
constexpr int kShiftY = 5;
constexpr int kStartAttempts = 3;

QImage LoadPicture(const QString& path) {
  QImage image(path);
  if (image.isNull()) throw std::runtime_error("cannot load the picture " + path.toStdString());
  return image.convertToFormat(QImage::Format_RGB32);
}

SurfaceHandle MakeSurface(SurfaceTable& table, const QImage& image) {
  const SurfaceHandle surface = table.CreatePicture(
      image.width(), image.height(), reinterpret_cast<const std::uint32_t*>(image.constBits()));
  if (surface == 0) throw std::runtime_error("cannot make a drawing surface");
  return surface;
}

QCursor MakeOnePixelPointer() {
  QPixmap pixel(1, 1);
  pixel.fill(Qt::black);
  return QCursor(pixel, 0, 0);
}
}  // namespace

Sprites::Sprites(SettingsStore& store, QString commandHead)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      store_(store),
      onePixelPointer_(MakeOnePixelPointer()) {
  scene_.CommandHead = commandHead.toStdString();
  scene_.Clock = std::make_unique<LocalTimeOfDay>();
  scene_.Settings = &store_;
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  connect(&frameClock_, &FrameClock::Tick, this, &Sprites::OnFrameTick);
  imageClock_.setInterval(65535);
  connect(&imageClock_, &QTimer::timeout, this, &Sprites::OnImageTick);
  imageClock_.start();
}

bool Sprites::StartUp() {
  std::string cause;
  for (int attempt = 1; attempt <= kStartAttempts; ++attempt) {
    try {
      RunStartUp();
      return true;
    } catch (const std::exception& e) {
      cause = e.what();
    }
  }
  std::fprintf(stderr, "vantlume: cannot start the saver: %s\n", cause.c_str());
  return false;
}

void Sprites::RunStartUp() {
  frameClock_.Stop();
  LoadSettings(scene_);
  setCursor(onePixelPointer_);
  if (scene_.AdaptiveOn == 1) scene_.ElementCount = 4;
  scene_.Random->Seed(-scene_.Clock->TimeOfDay());

  scene_.SceneReady = 0;
  ReleaseSurfaces();
  scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2);

  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) throw std::runtime_error("no screen to show the saver on");
  // Without a window manager showFullScreen alone may not cover the screen.
  setGeometry(screen->geometry());
  showFullScreen();
  scene_.ViewWidth = width();
  scene_.ViewHeight = height();
  scene_.TwoInches = 2.0 * screen->logicalDotsPerInchX();

  // The presentation surface: the background picture unscaled at its
  // top-left corner over black, wide enough to reach the window's far edges.
  const QImage background = LoadPicture(QStringLiteral(":/background.png"));
  QImage picback(width() + kShiftX, height() + kShiftY, QImage::Format_RGB32);
  if (picback.isNull()) throw std::runtime_error("cannot make the screen surface");
  picback.fill(Qt::black);
  {
    QPainter painter(&picback);
    painter.drawImage(0, 0, background);
  }
  scene_.PicbackDC = MakeSurface(scene_.Surfaces, picback);

  const QImage sheet = LoadPicture(QStringLiteral(":/sprites.png"));
  scene_.PicspriteDC = MakeSurface(scene_.Surfaces, sheet);
  // The mask's first content plays no part: MakeMask writes all of it.
  QImage mask(sheet.size(), QImage::Format_RGB32);
  mask.fill(Qt::black);
  scene_.PicmaskDC = MakeSurface(scene_.Surfaces, mask);
  InitSprite(scene_);
  MakeMask(scene_.Surfaces, scene_.PicmaskDC, scene_.PicspriteDC);

  BuildBuffers(scene_);
  RestoreBackground(scene_);
  PresentFrame(scene_);
  const Bitmap* shown = scene_.Surfaces.Target(scene_.PicbackDC);
  presented_ = QImage(reinterpret_cast<const uchar*>(shown->Pixels.data()), shown->Width,
                      shown->Height, QImage::Format_RGB32);
  update();

  frameClock_.Start(screen->refreshRate());
}

void Sprites::ReleaseSurfaces() {
  presented_ = QImage();
  ReleaseMemDCs(scene_.Surfaces, scene_.Mem);
  scene_.BgDC = scene_.BackDC = 0;
  for (SurfaceHandle* box : {&scene_.PicbackDC, &scene_.PicspriteDC, &scene_.PicmaskDC}) {
    scene_.Surfaces.ReleasePicture(*box);
    *box = 0;
  }
}

void Sprites::OnFrameTick() {
  if (ended_) return;
  scene_.ActivePreset = scene_.Preset;
  if (scene_.ActivePreset == -1) scene_.ActivePreset = 0;
  const std::uint64_t presentedBefore = scene_.Presented;
  const double preset = scene_.ActivePreset;
  if (preset == 0 || preset == 3) {
    StepNormal(scene_);
  } else if (preset == 1) {
    StepFireworks(scene_);
  } else if (preset == 2) {
    StepFollowLeader(scene_);
  } else if (preset == 4) {
    StepWaterfall(scene_);
  }
  if (scene_.Presented != presentedBefore) update();
  if (scene_.RestartRequested) {
    scene_.RestartRequested = false;
    if (!StartUp()) End(1);
  }
}

void Sprites::OnImageTick() { scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2); }

void Sprites::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  if (presented_.isNull()) {
    painter.fillRect(event->rect(), Qt::black);
    return;
  }
  const QRect area = event->rect();
  painter.drawImage(area, presented_, area.translated(kShiftX, kShiftY));
}

void Sprites::mouseMoveEvent(QMouseEvent* event) {
  // Positions in the presentation surface's scale.
  const double x = event->position().x() + kShiftX;
  const double y = event->position().y() + kShiftY;
  scene_.MouseMoves += 1;
  if (scene_.MouseMoves > 5 && (x != scene_.LastMouseX || y != scene_.LastMouseY)) {
    unsetCursor();
    End(0);
    return;
  }
  scene_.LastMouseX = x;
  scene_.LastMouseY = y;
}

void Sprites::End(int status) {
  if (ended_) return;
  ended_ = true;
  frameClock_.Stop();
  imageClock_.stop();
  store_.Flush();
  hide();
  QCoreApplication::exit(status);
}

}  // namespace vantlume
