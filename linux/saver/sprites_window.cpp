#include "saver/sprites_window.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <stdexcept>


namespace vantlume {

namespace {
// The built-in picture, or the one of that name in the folder that
// VANTLUME_PICTURES names when it is set: other pictures can be tried
// without a build, and a test can make start-up fail.
QString PicturePath(SaverPicture which) {
  const QString folder = qEnvironmentVariable("VANTLUME_PICTURES");
  const QLatin1String name(which == SaverPicture::Background ? "background.png" : "sprites.png");
  return (folder.isEmpty() ? QStringLiteral(":") : folder) + QLatin1Char('/') + name;
}

QCursor MakeOnePixelPointer() {
  QPixmap pixel(1, 1);
  pixel.fill(Qt::black);
  return QCursor(pixel, 0, 0);
}
}  // namespace

Sprites::Sprites(SettingsPort& store, const std::string& commandHead, std::optional<HostRequest> host)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      run_(*this, store, std::make_unique<LocalTimeOfDay>(), commandHead, host.has_value()),
      onePixelPointer_(MakeOnePixelPointer()),
      hostRequest_(host) {
  enteringMoves_ = QGuiApplication::platformName() == QLatin1String("wayland");
  connect(&frameClock_, &FrameClock::Tick, this, [this] { run_.OnFrameTick(); });
  imageClock_.setInterval(kImageClockMillis);
  connect(&imageClock_, &QTimer::timeout, this, [this] { run_.OnImageTick(); });
  imageClock_.start();
  // Screens that come, go or move (the primary on Wayland may be the
  // left-most) are followed once the toolkit has settled.
  const auto followMoves = [this](QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &Sprites::FollowScreensSoon);
  };
  for (QScreen* screen : QGuiApplication::screens()) followMoves(screen);
  connect(qApp, &QGuiApplication::screenAdded, this, followMoves);
  connect(qApp, &QGuiApplication::screenAdded, this, &Sprites::FollowScreensSoon);
  connect(qApp, &QGuiApplication::screenRemoved, this, &Sprites::FollowScreensSoon);
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, &Sprites::FollowScreensSoon);
  hostSizeClock_.setInterval(1000);
  connect(&hostSizeClock_, &QTimer::timeout, this, &Sprites::FollowHostSize);
  displayPower_ = DisplayPower::Watch([this](bool on) { run_.SetUnseen(Unseen::DisplayOff, !on); });
  // A host ends its saver when its session locks.
  if (hostRequest_) return;
  lockWatch_ = std::make_unique<SessionLockWatch>([this] { run_.OnSessionLocked(); });
  // A lock screen of its own over a Wayland desktop (swaylock) tells no
  // one; the keys and moves of the person who unlocks come while none of
  // the saver's windows has the focus.
  CompositorWatch::Hooks hooks;
  hooks.orderChanged = [this] { FollowScreensSoon(); };
  hooks.input = [this] {
    if (QGuiApplication::focusWindow() == nullptr) run_.OnInputElsewhere();
  };
  compositor_ = CompositorWatch::Open(std::move(hooks));
  primary_ = std::make_unique<PrimaryScreen>(compositor_.get(), [this] { FollowScreensSoon(); });
}

Sprites::~Sprites() = default;

bool Sprites::StartUp() {
  if (!run_.StartUp()) return false;
  FollowScreens();
  return true;
}

std::unique_ptr<ScreenWindow> Sprites::MakeWindow(QScreen* screen, bool first) {
  // The run knows the first scene by this port, the others by their window.
  auto key = std::make_shared<ScreenPort*>(first ? static_cast<ScreenPort*>(this) : nullptr);
  ScreenWindow::Hooks hooks;
  hooks.pointer = [this](QPointF global, bool entered) { OnPointer(global, entered); };
  hooks.close = [this] { run_.End(0); };
  hooks.resized = [this, key](QSize size) {
    const SceneState* scene = run_.SceneOn(**key);
    if (scene != nullptr && (size.width() != scene->ViewWidth || size.height() != scene->ViewHeight)) {
      StartScreenAgainSoon(**key);
    }
  };
  // The scene stops while its window is covered whole.
  hooks.seen = [this, key](bool seen) { run_.SetUnseen(**key, Unseen::Covered, !seen); };
  hooks.ready = [this, key] { run_.OnDisplayReady(**key); };
  auto window = std::make_unique<ScreenWindow>(screen, onePixelPointer_, std::move(hooks));
  if (!first) *key = window.get();
  return window;
}

QScreen* Sprites::Primary() const { return primary_ ? primary_->Screen() : QGuiApplication::primaryScreen(); }

SaverView Sprites::TakeView() {
  QScreen* screen = Primary();
  if (screen == nullptr) throw std::runtime_error("no screen to show the saver on");
  if (hostRequest_) {
    if (!hostPresenter_) {
      QString reason;
      hostPresenter_ = PresentIntoHost(*hostRequest_, reason);
      if (!hostPresenter_) throw std::runtime_error(reason.toStdString());
      hostPresenter_->WhenSeenChanges([this](bool seen) { run_.SetUnseen(*this, Unseen::Covered, !seen); });
      hostSizeClock_.start();
    }
    const QSize size = hostPresenter_->Size();
    if (size.isEmpty()) throw std::runtime_error("the host's window has gone");
    return {size.width(), size.height(), screen->logicalDotsPerInchX() * screen->devicePixelRatio()};
  }
  if (!first_) {
    first_ = MakeWindow(screen, true);
  } else {
    first_->MoveTo(screen);
  }
  return first_->TakeView();
}

Picture Sprites::LoadPicture(SaverPicture which) {
  const QString path = PicturePath(which);
  QImage image(path);
  if (image.isNull()) throw std::runtime_error("cannot load the picture " + path.toStdString());
  image = image.convertToFormat(QImage::Format_RGB32);
  Picture picture{image.width(), image.height(), {}};
  picture.Pixels.reserve(static_cast<std::size_t>(image.width()) * image.height());
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    picture.Pixels.insert(picture.Pixels.end(), row, row + image.width());
  }
  return picture;
}

std::uint32_t* Sprites::LendFrame(int width, int height) {
  if (first_) return first_->LendFrame(width, height);
  return hostPresenter_ ? hostPresenter_->LendFrame(width, height) : nullptr;
}

std::uint32_t* Sprites::NextFrameMemory(const DamageMap*& lacks) {
  if (first_) return first_->NextFrameMemory(lacks);
  return hostPresenter_ ? hostPresenter_->NextFrameMemory(lacks) : nullptr;
}

void Sprites::ForgetFrame() {
  if (first_) first_->ForgetFrame();
  if (hostPresenter_) hostPresenter_->Forget();
}

bool Sprites::ReadyForFrame() {
  if (first_) return first_->ReadyForFrame();
  return !hostPresenter_ || hostPresenter_->ReadyForFrame();
}

bool Sprites::WakeWhenReady() {
  if (first_) return first_->WakeWhenReady();
  return hostPresenter_ && hostPresenter_->WakeWhenReady([this] { run_.OnDisplayReady(*this); });
}

void Sprites::BeginFrame() {
  if (first_) first_->BeginFrame();
  if (hostPresenter_) hostPresenter_->FinishShow();
}

void Sprites::Show(const Bitmap& frame, const std::vector<Rect16>& areas) {
  if (first_) {
    first_->Show(frame, areas);
    return;
  }
  if (!hostPresenter_) return;
  AreasInWindow(areas, presentedAreas_);
  hostPresenter_->Show(frame, QPoint(kPicbackShiftX, kPicbackShiftY), presentedAreas_);
  hostPresenter_->FinishShow();
}

void Sprites::SetPointer(Pointer pointer) {
  if (pointer == Pointer::OnePixel) {
    // Each window is given the one-pixel pointer as it is made.
    return;
  }
  if (first_) first_->unsetCursor();
  for (auto& other : others_) other->unsetCursor();
  for (auto& black : blackScreens_) black->unsetCursor();
}

void Sprites::SetFrameClock(bool running) {
  if (!running) {
    frameClock_.Stop();
    return;
  }
  // One clock for every screen, at the primary's rate.
  const QScreen* screen = Primary();
  frameClock_.Start(screen != nullptr ? screen->refreshRate() : 0);
}

void Sprites::Ended(int status) {
  imageClock_.stop();
  hostSizeClock_.stop();
  if (first_) first_->hide();
  for (auto& other : others_) other->hide();
  for (auto& black : blackScreens_) black->hide();
  QCoreApplication::exit(status);
}

void Sprites::FollowScreens() {
  if (hostRequest_ || run_.HasEnded() || !first_) return;
  const QList<QScreen*> screens = QGuiApplication::screens();
  QScreen* primary = Primary();
  if (primary == nullptr) return;
  const bool everyScreen = Scene().SceneOnEveryScreen;
  // The toolkit may make the screens anew when one of them changes (as for
  // RandR monitors): a window whose screen went moves to the one now at the
  // same place, of the same size and scale, and its scene goes on.
  const auto follow = [&](ScreenWindow& window) {
    if (window.Shows() != nullptr && screens.contains(window.Shows())) return;
    for (QScreen* screen : screens) {
      if (screen->geometry() == window.geometry() && screen->devicePixelRatio() == window.PixelRatio()) {
        window.MoveTo(screen);
        return;
      }
    }
  };
  follow(*first_);
  for (auto& other : others_) follow(*other);
  // Windows on screens that went, on the primary, or of the other kind go.
  const auto stays = [&](QScreen* screen, bool scene) {
    return screen != primary && screens.contains(screen) && scene == everyScreen;
  };
  for (auto it = others_.begin(); it != others_.end();) {
    if (stays((*it)->Shows(), true)) {
      ++it;
      continue;
    }
    run_.RemoveScreen(**it);
    std::erase(startAgainDue_, it->get());
    it = others_.erase(it);
  }
  std::erase_if(blackScreens_, [&](const auto& black) { return !stays(black->Covers(), false); });
  // The first scene's screen went, or another became the primary: the
  // first scene starts again there; the others go on.
  if (first_->Shows() != primary) run_.StartScreenAgain(*this);
  if (run_.HasEnded()) return;
  for (QScreen* screen : screens) {
    if (screen == primary) continue;
    if (everyScreen) {
      const bool shown = std::any_of(others_.begin(), others_.end(),
                                     [screen](const auto& other) { return other->Shows() == screen; });
      if (shown) continue;
      others_.push_back(MakeWindow(screen, false));
      // A screen whose scene cannot start keeps its window, black.
      run_.AddScreen(*others_.back());
    } else {
      const bool covered = std::any_of(blackScreens_.begin(), blackScreens_.end(),
                                       [screen](const auto& black) { return black->Covers() == screen; });
      if (covered) continue;
      blackScreens_.push_back(std::make_unique<BlackScreen>(
          screen, onePixelPointer_, [this](QPointF global, bool entered) { OnPointer(global, entered); },
          [this] { run_.End(0); }));
    }
  }
}

void Sprites::FollowScreensSoon() {
  if (followDue_) return;
  followDue_ = true;
  QTimer::singleShot(0, this, [this] {
    followDue_ = false;
    FollowScreens();
  });
}

void Sprites::StartScreenAgainSoon(ScreenPort& port) {
  if (std::find(startAgainDue_.begin(), startAgainDue_.end(), &port) != startAgainDue_.end()) return;
  startAgainDue_.push_back(&port);
  QTimer::singleShot(0, this, [this, key = &port] {
    // Unless its screen went meanwhile.
    if (std::erase(startAgainDue_, key) > 0) run_.StartScreenAgain(*key);
  });
}

void Sprites::FollowHostSize() {
  if (!hostRequest_ || !hostPresenter_) return;
  const QSize size = hostPresenter_->Size();
  run_.FollowView(size.width(), size.height());
}

void Sprites::OnPointer(QPointF global, bool entered) {
  // On Wayland the move that brings the pointer from one of our windows
  // over another comes as the other's entering, with no move of its own (on
  // X a move follows), so it counts as a move. The first entering is the
  // pointer found where it was when the windows appeared: no move, as on X.
  if (entered) {
    if (!enteringMoves_) return;
    if (!pointerFound_) {
      pointerFound_ = true;
      return;
    }
  }
  if (!first_) return;
  // Every window's moves in the first window's device pixels, so a move from
  // one screen to another is a move.
  const QPointF position = first_->mapFromGlobal(global);
  run_.OnPointerMove(position.x() * first_->PixelRatio(), position.y() * first_->PixelRatio());
}

}  // namespace vantlume
