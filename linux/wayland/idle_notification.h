#pragma once
// The idle protocols of Wayland compositors, for the watcher and the saver
// alike: ext-idle-notify-v1 where offered (KWin, sway 1.10), else
// org_kde_kwin_idle (sway 1.7). The compositor says when the seat has had
// no input for the time asked, and when input came after that; it holds
// the first back while a visible surface carries an idle inhibitor. Plain
// C++ over the Wayland client library: the connection, the registry and who
// reads them stay with the caller, and the objects bound here are on the
// registry's queue.

#include <cstdint>
#include <functional>

struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace vantlume {

class IdleNotification {
 public:
  struct Hooks {
    std::function<void()> idled;    // no input for the time asked
    std::function<void()> resumed;  // input came after that
  };

  IdleNotification() = default;
  ~IdleNotification();
  IdleNotification(const IdleNotification&) = delete;
  IdleNotification& operator=(const IdleNotification&) = delete;

  // A global the registry announced: the first seat and the first of each
  // protocol are bound.
  void Global(wl_registry* registry, std::uint32_t name, const char* interface);
  // Whether the compositor offers either protocol, and a seat.
  bool Offered() const { return notifier_ != nullptr || kdeIdle_ != nullptr; }
  bool HasSeat() const { return seat_ != nullptr; }
  // Asks to hear of `millis` without input on the seat, by the first
  // protocol offered; false when there is none, or no seat.
  bool Start(std::uint32_t millis, Hooks hooks);
  // The protocol it asks by, or would: "ext-idle-notify-v1" or
  // "org_kde_kwin_idle"; empty when the compositor offers neither.
  const char* Protocol() const;

  // For the protocols' listeners.
  void Idled() const;
  void Resumed() const;

 private:
  Hooks hooks_;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  org_kde_kwin_idle* kdeIdle_ = nullptr;
  org_kde_kwin_idle_timeout* kdeTimeout_ = nullptr;
};

}  // namespace vantlume
