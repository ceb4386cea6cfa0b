#pragma once
// The screen the desktop calls its primary, which gets the first scene (and,
// with screens=primary, the only one). On X it is the toolkit's, RandR's
// primary output. On Wayland the toolkit knows none and takes the first
// output the compositor announced, which no desktop means: there it is the
// first output of KDE's order (KWin's kde_output_order_v1, Plasma's
// "primary"), GNOME's primary monitor (Mutter's DisplayConfig on the session
// bus, the one with the top bar), and, on desktops without a primary (sway
// and the other wlroots compositors, Weston), the left-most output of the
// layout, the top one where several start as far left.

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QDBusMessage;
class QScreen;

namespace vantlume {

class CompositorWatch;

class PrimaryScreen final : public QObject {
  Q_OBJECT

 public:
  // `compositor` (null off Wayland) tells KDE's order; `changed` hears when
  // GNOME names another primary.
  PrimaryScreen(const CompositorWatch* compositor, std::function<void()> changed);

  // The primary among the toolkit's screens; null when there is none.
  QScreen* Screen() const;

 private slots:
  void MonitorsChanged();

 private:
  // GNOME's primary monitor from an answer of GetCurrentState.
  void TakeGnomePrimary(const QDBusMessage& reply);

  const CompositorWatch* compositor_;
  std::function<void()> changed_;
  bool wayland_;
  QString gnomePrimary_;  // the connector's name, as the toolkit names the screen
};

// The left-most screen, the top one of those as far left; null when none.
QScreen* LeftMost(const QList<QScreen*>& screens);

}  // namespace vantlume
