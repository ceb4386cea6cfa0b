#include "saver/primary_screen.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QScreen>

#include "saver/compositor_watch.h"

namespace vantlume {

namespace {
const QString kDisplayConfig = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString kDisplayConfigPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
// Mutter answers at once; a session bus that hangs must not keep the
// saver from covering the screens for longer.
constexpr int kAnswerMillis = 500;

QDBusMessage AskCurrentState() {
  return QDBusMessage::createMethodCall(kDisplayConfig, kDisplayConfigPath, kDisplayConfig,
                                        QStringLiteral("GetCurrentState"));
}

QScreen* Named(const QString& name) {
  if (name.isEmpty()) return nullptr;
  for (QScreen* screen : QGuiApplication::screens()) {
    if (screen->name() == name) return screen;
  }
  return nullptr;
}
}  // namespace

QScreen* LeftMost(const QList<QScreen*>& screens) {
  QScreen* found = nullptr;
  for (QScreen* screen : screens) {
    const QPoint at = screen->geometry().topLeft();
    if (found == nullptr) {
      found = screen;
      continue;
    }
    const QPoint best = found->geometry().topLeft();
    if (at.x() < best.x() || (at.x() == best.x() && at.y() < best.y())) found = screen;
  }
  return found;
}

PrimaryScreen::PrimaryScreen(const CompositorWatch* compositor, std::function<void()> changed)
    : compositor_(compositor),
      changed_(std::move(changed)),
      wayland_(QGuiApplication::platformName() == QLatin1String("wayland")) {
  // KDE tells its order on the compositor's own connection; GNOME is asked
  // once here, and again whenever its monitors change.
  if (!wayland_ || (compositor_ != nullptr && !compositor_->OutputOrder().empty())) return;
  QDBusConnection session = QDBusConnection::sessionBus();
  if (!session.isConnected()) return;
  session.connect(kDisplayConfig, kDisplayConfigPath, kDisplayConfig, QStringLiteral("MonitorsChanged"), this,
                  SLOT(MonitorsChanged()));
  TakeGnomePrimary(session.call(AskCurrentState(), QDBus::Block, kAnswerMillis));
}

QScreen* PrimaryScreen::Screen() const {
  if (!wayland_) return QGuiApplication::primaryScreen();
  if (compositor_ != nullptr && !compositor_->OutputOrder().empty()) {
    if (QScreen* first = Named(compositor_->OutputOrder().front())) return first;
  }
  if (QScreen* gnome = Named(gnomePrimary_)) return gnome;
  return LeftMost(QGuiApplication::screens());
}

void PrimaryScreen::MonitorsChanged() {
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(AskCurrentState()), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    const QString before = gnomePrimary_;
    TakeGnomePrimary(call->reply());
    if (gnomePrimary_ != before && changed_) changed_();
  });
}

void PrimaryScreen::TakeGnomePrimary(const QDBusMessage& reply) {
  // (serial, monitors, logical monitors, properties); a logical monitor is
  // (x, y, scale, transform, primary, [(connector, vendor, product,
  // serial)], properties).
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 3) return;
  const auto logical = reply.arguments().at(2).value<QDBusArgument>();
  if (logical.currentSignature() != QLatin1String("a(iiduba(ssss)a{sv})")) return;
  QString primary;
  logical.beginArray();
  while (!logical.atEnd()) {
    int x = 0, y = 0;
    double scale = 1;
    uint transform = 0;
    bool isPrimary = false;
    logical.beginStructure();
    logical >> x >> y >> scale >> transform >> isPrimary;
    QStringList connectors;
    logical.beginArray();
    while (!logical.atEnd()) {
      QString connector, vendor, product, serial;
      logical.beginStructure();
      logical >> connector >> vendor >> product >> serial;
      logical.endStructure();
      connectors << connector;
    }
    logical.endArray();
    QVariantMap properties;
    logical >> properties;
    logical.endStructure();
    if (isPrimary && !connectors.isEmpty()) primary = connectors.front();
  }
  logical.endArray();
  gnomePrimary_ = primary;
}

}  // namespace vantlume
