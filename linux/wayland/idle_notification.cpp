/*
 * Binds the compositor's seat and its idle protocols as the registry announces them, then asks for
 * one idle timeout through whichever protocol was bound, choosing ext-idle-notify-v1 over
 * org_kde_kwin_idle. The C listeners below get the object as their user data and pass both events
 * on to Idled and Resumed, which call the hooks given to Start. Start succeeds only after Global
 * has seen a seat and a protocol, and only once per object, because a second call finds a
 * notification or timeout already made. The destructor releases whatever was bound.
 */
#include "wayland/idle_notification.h"

#include <cstring>
#include <utility>
#include <wayland-client.h>

#include "ext-idle-notify-v1-client-protocol.h"
#include "kde-idle-client-protocol.h"

namespace vantlume {

namespace {

// The listener's data is the IdleNotification registered in Start; the destructor destroys the
// notification before the object goes.
void OnIdled(void* data, ext_idle_notification_v1*) { static_cast<IdleNotification*>(data)->Idled(); }
void OnResumed(void* data, ext_idle_notification_v1*) { static_cast<IdleNotification*>(data)->Resumed(); }
constexpr ext_idle_notification_v1_listener kNotificationListener = {OnIdled, OnResumed};

// The KDE timeout sends the same two events, so both listener tables end in the same two methods.
void OnKdeIdle(void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleNotification*>(data)->Idled(); }
void OnKdeResumed(void* data, org_kde_kwin_idle_timeout*) { static_cast<IdleNotification*>(data)->Resumed(); }
constexpr org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = {OnKdeIdle, OnKdeResumed};

}  // namespace

IdleNotification::~IdleNotification() {
  if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
  if (notifier_ != nullptr) ext_idle_notifier_v1_destroy(notifier_);
  // The notification and the timeout go before the notifier, the idle global and the seat they
  // were made from.
  if (kdeTimeout_ != nullptr) org_kde_kwin_idle_timeout_release(kdeTimeout_);
  if (kdeIdle_ != nullptr) org_kde_kwin_idle_destroy(kdeIdle_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
}

void IdleNotification::Global(wl_registry* registry, std::uint32_t name, const char* interface) {
  // Version 1 of each interface is bound, whatever version is announced; a later announcement of
  // an interface already bound is ignored.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0 && notifier_ == nullptr) {
    notifier_ = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0 && kdeIdle_ == nullptr) {
    kdeIdle_ = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
  }
}

bool IdleNotification::Start(std::uint32_t millis, Hooks hooks) {
  if (seat_ == nullptr || !Offered() || notification_ != nullptr || kdeTimeout_ != nullptr) return false;
  hooks_ = std::move(hooks);
  // When both protocols are offered the ext notifier is used, which matches what Protocol reports.
  if (notifier_ != nullptr) {
    notification_ = ext_idle_notifier_v1_get_idle_notification(notifier_, millis, seat_);
    ext_idle_notification_v1_add_listener(notification_, &kNotificationListener, this);
  } else {
    kdeTimeout_ = org_kde_kwin_idle_get_idle_timeout(kdeIdle_, seat_, millis);
    org_kde_kwin_idle_timeout_add_listener(kdeTimeout_, &kKdeTimeoutListener, this);
  }
  return true;
}

const char* IdleNotification::Protocol() const {
  if (notifier_ != nullptr) return "ext-idle-notify-v1";
  // Neither protocol bound gives the empty string.
  return kdeIdle_ != nullptr ? "org_kde_kwin_idle" : "";
}

void IdleNotification::Idled() const {
  if (hooks_.idled) hooks_.idled();
}

void IdleNotification::Resumed() const {
  if (hooks_.resumed) hooks_.resumed();
}

}  // namespace vantlume
