#pragma once
// Wayland compositors, by their idle protocols (wayland/idle_notification.h:
// ext-idle-notify-v1 where offered, else org_kde_kwin_idle), on a
// connection of the watcher's own.

#include <QSocketNotifier>
#include <memory>

#include "idle/idle_source.h"
#include "wayland/idle_notification.h"

struct wl_display;
struct wl_registry;

namespace vantlume {

class WaylandIdle final : public IdleSource {
 public:
  // Null, with the reason in `why`, when no compositor answers or it offers
  // neither protocol; `answered` tells the two apart.
  static std::unique_ptr<WaylandIdle> Open(std::chrono::milliseconds time, IdleEvents events,
                                           std::string& why, bool& answered);
  ~WaylandIdle() override;
  std::string Interface() const override;
  // Idle for the set time or more since the compositor last said so, 0 since
  // it said input came: only that much can be told.
  std::optional<std::chrono::milliseconds> IdleNow() override;

  // For the registry's listener.
  void Global(wl_registry* registry, uint32_t name, const char* interface);

 private:
  WaylandIdle(std::chrono::milliseconds time, IdleEvents events) : time_(time), events_(std::move(events)) {}
  void Read();

  std::chrono::milliseconds time_;
  IdleEvents events_;
  // As the compositor last said, and whether it said "idle" in this read.
  bool idle_ = false, fired_ = false;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  // Let go before the connection is.
  std::unique_ptr<IdleNotification> notification_ = std::make_unique<IdleNotification>();
  std::unique_ptr<QSocketNotifier> readable_;
};

}  // namespace vantlume
