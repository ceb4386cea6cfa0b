// What GNOME's session gives a test that headless Mutter lacks, on the
// session bus: a stand-in for the session manager (org.gnome.SessionManager)
// whose idle inhibitor Mutter obeys, as a video player would take one, and a
// pointer moved through Mutter's remote desktop. Reads lines from stdin:
//   move DX DY   move the pointer by that much; answers "moved" (or "not
//                moved: WHY")
//   inhibit      hold an idle inhibitor; answers "inhibited"
//   uninhibit    let it go; answers "uninhibited"
// Says "ready" once it owns the session manager's name and can move the pointer.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

namespace {

constexpr QLatin1String kManager("org.gnome.SessionManager");
constexpr QLatin1String kManagerPath("/org/gnome/SessionManager");
constexpr QLatin1String kProperties("org.freedesktop.DBus.Properties");
constexpr uint kIdleFlag = 8;

// The session manager's few calls a desktop's idle monitor needs: the
// InhibitedActions property, and Inhibit / Uninhibit for completeness.
class SessionManager final : public QDBusVirtualObject {
 public:
  explicit SessionManager(QDBusConnection bus) : bus_(std::move(bus)) {}

  void SetInhibited(uint actions) {
    actions_ = actions;
    QDBusMessage changed = QDBusMessage::createSignal(kManagerPath, kProperties, QStringLiteral("PropertiesChanged"));
    changed << QString(kManager) << QVariantMap{{QStringLiteral("InhibitedActions"), QVariant::fromValue(actions_)}}
            << QStringList();
    bus_.send(changed);
  }

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    const QString member = message.member();
    const QList<QVariant> in = message.arguments();
    QDBusMessage reply;
    if (message.interface() == kProperties && member == QLatin1String("Get")) {
      reply = message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(actions_))));
    } else if (message.interface() == kProperties && member == QLatin1String("GetAll")) {
      reply = message.createReply(QVariantMap{{QStringLiteral("InhibitedActions"), QVariant::fromValue(actions_)}});
    } else if (member == QLatin1String("Inhibit") && in.size() == 4) {
      SetInhibited(actions_ | in[3].toUInt());
      reply = message.createReply(QVariant::fromValue(1u));
    } else if (member == QLatin1String("Uninhibit")) {
      SetInhibited(0);
      reply = message.createReply();
    } else if (member == QLatin1String("IsInhibited") && in.size() == 1) {
      reply = message.createReply((actions_ & in[0].toUInt()) != 0);
    } else {
      return false;
    }
    connection.send(reply);
    return true;
  }

 private:
  QDBusConnection bus_;
  uint actions_ = 0;
};

void Say(const char* line) {
  std::printf("%s\n", line);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  SessionManager manager(bus);
  if (!bus.registerVirtualObject(kManagerPath, &manager) || !bus.registerService(kManager)) {
    std::fprintf(stderr, "gnome_session: cannot stand in for the session manager\n");
    return 1;
  }
  const QString desktop = QStringLiteral("org.gnome.Mutter.RemoteDesktop");
  const QDBusReply<QDBusObjectPath> created =
      bus.call(QDBusMessage::createMethodCall(desktop, QStringLiteral("/org/gnome/Mutter/RemoteDesktop"), desktop,
                                              QStringLiteral("CreateSession")));
  if (!created.isValid()) {
    std::fprintf(stderr, "gnome_session: no remote desktop session: %s\n", qPrintable(created.error().message()));
    return 1;
  }
  const QString session = created.value().path();
  const QString sessionInterface = desktop + QStringLiteral(".Session");
  const QDBusMessage started =
      bus.call(QDBusMessage::createMethodCall(desktop, session, sessionInterface, QStringLiteral("Start")));
  if (started.type() == QDBusMessage::ErrorMessage) {
    std::fprintf(stderr, "gnome_session: the remote desktop session did not start: %s\n",
                 qPrintable(started.errorMessage()));
    return 1;
  }

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QByteArray pending;
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      QCoreApplication::quit();
      return;
    }
    pending.append(buffer, n);
    for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
      const QList<QByteArray> words = pending.left(end).simplified().split(' ');
      pending.remove(0, end + 1);
      if (words.value(0) == "move" && words.size() == 3) {
        QDBusMessage move = QDBusMessage::createMethodCall(desktop, session, sessionInterface,
                                                           QStringLiteral("NotifyPointerMotionRelative"));
        move << words[1].toDouble() << words[2].toDouble();
        const QDBusMessage moved = bus.call(move);
        if (moved.type() == QDBusMessage::ErrorMessage) {
          std::printf("not moved: %s\n", qPrintable(moved.errorMessage()));
          std::fflush(stdout);
        } else {
          Say("moved");
        }
      } else if (words.value(0) == "inhibit") {
        manager.SetInhibited(kIdleFlag);
        Say("inhibited");
      } else if (words.value(0) == "uninhibit") {
        manager.SetInhibited(0);
        Say("uninhibited");
      }
    }
  });
  // Mutter takes a moment to notice the session manager's new owner.
  QTimer::singleShot(500, [] { Say("ready"); });
  return QCoreApplication::exec();
}
