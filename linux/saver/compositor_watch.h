#pragma once
// What a Wayland compositor tells the saver beyond its windows, heard on
// Qt's connection: the desktop's order of outputs, whose first is its
// primary (KDE's kde_output_order_v1), and input anywhere on the seat, by the
// idle protocols (wayland/idle_notification.h: ext-idle-notify-v1, or
// org_kde_kwin_idle on sway 1.7):
// the keys and moves that go to a lock screen or another workspace while the
// saver's windows are out of view, which the saver never gets itself.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "wayland/idle_notification.h"

struct wl_display;
struct wl_event_queue;
struct wl_registry;
struct kde_output_order_v1;

namespace vantlume {

class CompositorWatch final : public QObject {
 public:
  struct Hooks {
    // The order of outputs changed.
    std::function<void()> orderChanged;
    // Input came after a moment without any.
    std::function<void()> input;
  };

  // Null when Qt is not on the wayland platform.
  static std::unique_ptr<CompositorWatch> Open(Hooks hooks);
  ~CompositorWatch() override;
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  // The outputs by name (wl_output's, as QScreen::name has them), the
  // desktop's primary first; empty where the compositor tells no order.
  const std::vector<QString>& OutputOrder() const { return order_; }

  // For the protocol listeners.
  void Global(wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version);
  void OrderedOutput(const char* name) { coming_.push_back(QString::fromUtf8(name)); }
  void OrderDone();

 private:
  CompositorWatch(wl_display* display, Hooks hooks);
  // Takes what Qt has read onto our queue.
  void Dispatch();
  // Input came: said once after each quiet moment.
  void Resumed();

  Hooks hooks_;
  wl_display* display_;  // Qt's connection
  wl_event_queue* queue_;
  wl_registry* registry_ = nullptr;
  kde_output_order_v1* outputOrder_ = nullptr;
  // Let go before the queue is.
  std::unique_ptr<IdleNotification> notification_ = std::make_unique<IdleNotification>();
  std::vector<QString> order_, coming_;
  bool idle_ = false;
};

}  // namespace vantlume
