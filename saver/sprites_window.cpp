#include "saver/sprites_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "scene/buffers.h"
#include "scene/sprite.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "qt/time_of_day.h"
#include "settings/readers.h"
#include "base/rounding.h"
#include "sim/standard_frame.h"

namespace vantlume {

namespace {
// The presentation surface sits at (-7, -5) in the window.
constexpr int kShiftX = 7;
constexpr int kShiftY = 5;
constexpr int kStartAttempts = 3;

// The built-in picture, or the one of that name in the folder that
// VANTLUME_PICTURES names when it is set: other pictures can be tried
// without a build, and a test can make start-up fail.
QString PicturePath(const char* name) {
  const QString folder = qEnvironmentVariable("VANTLUME_PICTURES");
  return (folder.isEmpty() ? QStringLiteral(":") : folder) + QLatin1Char('/') +
         QLatin1String(name);
}

QImage LoadPicture(const QString& path) {
  QImage image(path);
  if (image.isNull()) throw std::runtime_error("cannot load the picture " + path.toStdString());
  return image.convertToFormat(QImage::Format_RGB32);
}

SurfaceHandle MakeSurface(SurfaceTable& table, const QImage& image,
                          std::uint32_t* memory = nullptr) {
  const SurfaceHandle surface =
      table.CreatePictureIn(image.width(), image.height(),
                            reinterpret_cast<const std::uint32_t*>(image.constBits()), memory);
  if (surface == 0) throw std::runtime_error("cannot make a drawing surface");
  return surface;
}

QCursor MakeOnePixelPointer() {
  QPixmap pixel(1, 1);
  pixel.fill(Qt::black);
  return QCursor(pixel, 0, 0);
}
}  // namespace

Sprites::Sprites(SettingsStore& store, QString commandHead, std::optional<HostRequest> host)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      store_(store),
      onePixelPointer_(MakeOnePixelPointer()),
      hostRequest_(host) {
  scene_.CommandHead = commandHead.toStdString();
  scene_.Clock = std::make_unique<LocalTimeOfDay>();
  scene_.Settings = &store_;
  scene_.Display = this;
  if (!hostRequest_) PrepareWindow(*this);
  enteringMoves_ = QGuiApplication::platformName() == QLatin1String("wayland");
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setMouseTracking(true);
  connect(&frameClock_, &FrameClock::Tick, this, &Sprites::OnFrameTick);
  imageClock_.setInterval(65535);
  connect(&imageClock_, &QTimer::timeout, this, &Sprites::OnImageTick);
  imageClock_.start();
  connect(qApp, &QGuiApplication::screenAdded, this, [this] { OnScreensChanged(nullptr); });
  connect(qApp, &QGuiApplication::screenRemoved, this, &Sprites::OnScreensChanged);
  hostSizeClock_.setInterval(1000);
  connect(&hostSizeClock_, &QTimer::timeout, this, &Sprites::FollowHostSize);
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
  // What the last attempt made before it failed goes back too.
  ReleaseSurfaces();
  std::fprintf(stderr, "vantlume: cannot start the saver after %d attempts: %s\n", kStartAttempts,
               cause.c_str());
  return false;
}

void Sprites::RunStartUp() {
  frameClock_.Stop();
  LoadSettings(scene_);
  if (!hostRequest_) setCursor(onePixelPointer_);
  if (scene_.AdaptiveOn == 1) scene_.ElementCount = 4;
  scene_.Random->Seed(-scene_.Clock->TimeOfDay());

  scene_.SceneReady = 0;
  ReleaseSurfaces();
  scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2);

  TakeView();
  const int width = static_cast<int>(scene_.ViewWidth);
  const int height = static_cast<int>(scene_.ViewHeight);

  // The presentation surface: the background picture unscaled at its
  // top-left corner over black, wide enough to reach the window's far edges.
  const QImage background = LoadPicture(PicturePath("background.png"));
  QImage picback(width + kShiftX, height + kShiftY, QImage::Format_RGB32);
  if (picback.isNull()) throw std::runtime_error("cannot make the screen surface");
  picback.fill(Qt::black);
  {
    QPainter painter(&picback);
    painter.drawImage(0, 0, background);
  }
  // Frames are drawn on it: in memory the display server reads them from
  // where it can, so they reach the screen without a copy.
  scene_.PicbackDC = MakeSurface(scene_.Surfaces, picback,
                                 presenter_->LendFrame(picback.width(), picback.height()));

  const QImage sheet = LoadPicture(PicturePath("sprites.png"));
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
  presenter_->Show(*scene_.Surfaces.Target(scene_.PicbackDC), QPoint(kShiftX, kShiftY),
                   {QRect(0, 0, width, height)});

  const QScreen* screen = QGuiApplication::primaryScreen();
  frameClock_.Start(screen != nullptr ? screen->refreshRate() : 0);
}

void Sprites::TakeView() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) throw std::runtime_error("no screen to show the saver on");
  if (hostRequest_) {
    if (!presenter_) {
      QString reason;
      presenter_ = PresentIntoHost(*hostRequest_, reason);
      if (!presenter_) throw std::runtime_error(reason.toStdString());
      hostSizeClock_.start();
    }
    const QSize size = presenter_->Size();
    if (size.isEmpty()) throw std::runtime_error("the host's window has gone");
    pixelRatio_ = 1;
    scene_.ViewWidth = size.width();
    scene_.ViewHeight = size.height();
  } else {
    // Without a window manager showFullScreen alone may not cover the screen.
    setGeometry(screen->geometry());
    showFullScreen();
    // The scene works in device pixels, so sprites stay sharp on dense screens.
    pixelRatio_ = devicePixelRatioF();
    scene_.ViewWidth = std::round(width() * pixelRatio_);
    scene_.ViewHeight = std::round(height() * pixelRatio_);
    const QSize view(static_cast<int>(scene_.ViewWidth), static_cast<int>(scene_.ViewHeight));
    if (presenter_) {
      presenter_->Resize(view);
    } else {
      presenter_ = PresentOnWindow(*this, view);
    }
    sceneScreen_ = screen;
    CoverOtherScreens();
  }
  scene_.TwoInches = 2.0 * screen->logicalDotsPerInchX() * screen->devicePixelRatio();
}

void Sprites::CoverOtherScreens() {
  const QList<QScreen*> screens = QGuiApplication::screens();
  std::erase_if(blackScreens_, [&](const std::unique_ptr<BlackScreen>& black) {
    return black->Covers() == sceneScreen_ || !screens.contains(black->Covers());
  });
  for (QScreen* other : screens) {
    const bool covered = std::any_of(blackScreens_.begin(), blackScreens_.end(),
                                     [other](const auto& black) { return black->Covers() == other; });
    if (other == sceneScreen_ || covered) continue;
    blackScreens_.push_back(std::make_unique<BlackScreen>(
        other, onePixelPointer_,
        [this](QPointF global, bool entered) {
          if (entered) {
            OnPointerEnter(mapFromGlobal(global));
          } else {
            OnPointerMove(mapFromGlobal(global));
          }
        },
        [this] { End(0); }));
  }
}

void Sprites::OnScreensChanged(QScreen* removed) {
  if (hostRequest_ || ended_ || sceneScreen_ == nullptr) return;
  if (removed == nullptr || removed != sceneScreen_) {
    CoverOtherScreens();
    return;
  }
  // The scene's own screen went: the scene starts again on the screen that
  // is now the first, once the toolkit has moved the window off the old one.
  sceneScreen_ = nullptr;
  StartAgainSoon();
}

void Sprites::StartAgainSoon() {
  if (startAgainDue_) return;
  startAgainDue_ = true;
  QTimer::singleShot(0, this, [this] {
    startAgainDue_ = false;
    if (!ended_ && !StartUp()) End(1);
  });
}

void Sprites::resizeEvent(QResizeEvent*) {
  // A window manager or compositor may size the window after it is shown,
  // as when its screen changes: the scene starts again at the new size.
  if (hostRequest_ || ended_ || !presenter_) return;
  const double ratio = devicePixelRatioF();
  if (std::round(width() * ratio) != scene_.ViewWidth ||
      std::round(height() * ratio) != scene_.ViewHeight) {
    StartAgainSoon();
  }
}

void Sprites::FollowHostSize() {
  if (!hostRequest_ || !presenter_ || ended_) return;
  const QSize size = presenter_->Size();
  if (size.isEmpty()) {
    End(0);  // the host took its window away: nothing left to draw on
    return;
  }
  if (size.width() != scene_.ViewWidth || size.height() != scene_.ViewHeight) {
    if (!StartUp()) End(1);
  }
}

void Sprites::ShowPresented() {
  const Bitmap* shown = scene_.Surfaces.Target(scene_.PicbackDC);
  if (shown == nullptr || !presenter_) return;
  presentedAreas_.clear();
  for (const Rect16& r : scene_.PresentedAreas) {
    presentedAreas_.emplace_back(r.Left - kShiftX, r.Top - kShiftY, r.Width, r.Height);
  }
  if (frameRateBox_.Width > 0) {
    const Rect16& r = frameRateBox_;
    presentedAreas_.emplace_back(r.Left - kShiftX, r.Top - kShiftY, r.Width, r.Height);
  }
  presenter_->Show(*shown, QPoint(kShiftX, kShiftY), presentedAreas_);
}

void Sprites::TakeFrame() {
  if (showFrameRate_) {
    const auto now = std::chrono::steady_clock::now();
    frameRate_.Count(std::chrono::duration<double>(now.time_since_epoch()).count(),
                     std::chrono::duration<double>(now - tickStarted_).count());
    frameRateBox_ = DrawFrameRate(scene_, frameRate_, kShiftX, kShiftY);
  }
  // Only what the frame changed is handed on.
  ShowPresented();
  if (presenter_) presenter_->FinishShow();
}

void Sprites::ReleaseSurfaces() {
  if (presenter_) presenter_->Forget();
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
  // No frame the display would not show, or not yet.
  if (presenter_ && !presenter_->ReadyForFrame()) return;
  tickStarted_ = std::chrono::steady_clock::now();
  // The frame routine hands its frame on (TakeFrame) and waits for the
  // display; what was put back after an exposure since may still be read
  // from the memory this frame is drawn in.
  if (presenter_) presenter_->FinishShow();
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
  if (scene_.RestartRequested) {
    scene_.RestartRequested = false;
    if (!StartUp()) End(1);
  }
}

void Sprites::OnImageTick() { scene_.ImageIndex = ToWholeInRange(std::floor(3 * Rnd(scene_)), 0, 2); }

QPaintEngine* Sprites::paintEngine() const {
  return testAttribute(Qt::WA_PaintOnScreen) ? nullptr : QWidget::paintEngine();
}

void Sprites::paintEvent(QPaintEvent* event) {
  // What the presenter does not paint (nothing shown yet) stays black.
  if (testAttribute(Qt::WA_PaintOnScreen)) return;
  QPainter(this).fillRect(event->rect(), Qt::black);
}

void Sprites::mouseMoveEvent(QMouseEvent* event) { OnPointerMove(event->position()); }

void Sprites::enterEvent(QEnterEvent* event) { OnPointerEnter(event->position()); }

void Sprites::closeEvent(QCloseEvent* event) {
  event->ignore();  // End hides the windows itself
  End(0);
}

void Sprites::OnPointerMove(QPointF position) {
  if (hostRequest_) return;  // a host ends its module itself
  // Positions in the presentation surface's scale.
  const double x = position.x() * pixelRatio_ + kShiftX;
  const double y = position.y() * pixelRatio_ + kShiftY;
  scene_.MouseMoves += 1;
  if (scene_.MouseMoves > 5 && (x != scene_.LastMouseX || y != scene_.LastMouseY)) {
    unsetCursor();
    for (auto& black : blackScreens_) black->unsetCursor();
    End(0);
    return;
  }
  scene_.LastMouseX = x;
  scene_.LastMouseY = y;
}

void Sprites::OnPointerEnter(QPointF position) {
  // On Wayland the move that brings the pointer from one of our windows
  // over another comes as the other's entering, with no move of its own (on
  // X a move follows), so it counts as a move. The first entering is the
  // pointer found where it was when the windows appeared: no move, as on X.
  if (!enteringMoves_) return;
  if (pointerFound_) {
    OnPointerMove(position);
  } else {
    pointerFound_ = true;
  }
}

void Sprites::End(int status) {
  if (ended_) return;
  ended_ = true;
  frameClock_.Stop();
  imageClock_.stop();
  hostSizeClock_.stop();
  store_.Flush();
  hide();
  for (auto& black : blackScreens_) black->hide();
  QCoreApplication::exit(status);
}

}  // namespace vantlume
