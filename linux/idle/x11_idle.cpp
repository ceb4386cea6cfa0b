#include "idle/x11_idle.h"

#include <cstdlib>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

namespace vantlume {

std::unique_ptr<X11Idle> X11Idle::Open(std::chrono::seconds time, IdleEvents events, std::string& why) {
  const QByteArray name = qgetenv("DISPLAY");
  if (name.isEmpty()) {
    why = "no X display (DISPLAY is not set)";
    return nullptr;
  }
  const std::string display = "the X display \"" + name.toStdString() + "\"";
  std::unique_ptr<X11Idle> idle(new X11Idle(std::move(events)));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  idle->connection_ = c;
  if (xcb_connection_has_error(c) != 0) {
    why = "no answer from " + display;
    return nullptr;
  }
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_screensaver_id);
  if (extension == nullptr || extension->present == 0) {
    why = "no MIT-SCREEN-SAVER on " + display;
    return nullptr;
  }
  idle->firstEvent_ = extension->first_event;
  std::free(xcb_screensaver_query_version_reply(c, xcb_screensaver_query_version(c, 1, 1), nullptr));

  xcb_get_screen_saver_reply_t* saver = xcb_get_screen_saver_reply(c, xcb_get_screen_saver(c), nullptr);
  if (saver == nullptr) {
    why = display + " did not tell its screen-saver settings";
    return nullptr;
  }
  idle->timeout_ = saver->timeout;
  idle->interval_ = saver->interval;
  idle->preferBlanking_ = saver->prefer_blanking;
  idle->allowExposures_ = saver->allow_exposures;
  std::free(saver);

  // No cycling: the server would say "cycle" every interval.
  xcb_set_screen_saver(c, static_cast<int16_t>(time.count()), 0, idle->preferBlanking_, idle->allowExposures_);
  idle->changed_ = true;
  for (xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(c)); screen.rem != 0;
       xcb_screen_next(&screen)) {
    const xcb_window_t root = screen.data->root;
    xcb_screensaver_select_input(c, root, XCB_SCREENSAVER_EVENT_NOTIFY_MASK);
    // The server maps this tiny input-only window instead of blanking the
    // screen, which would hide the saver. Another client may hold the place
    // (BadAccess): then the server blanks as before.
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_screensaver_set_attributes_checked(c, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY, 0,
                                                  XCB_COPY_FROM_PARENT, 0, nullptr));
    std::free(error);
  }
  xcb_flush(c);
  if (xcb_connection_has_error(c) != 0) {
    why = display + " broke the connection";
    return nullptr;
  }
  idle->readable_ = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
  QObject::connect(idle->readable_.get(), &QSocketNotifier::activated, [raw = idle.get()] { raw->Read(); });
  return idle;
}

X11Idle::~X11Idle() {
  readable_.reset();
  if (connection_ == nullptr) return;
  if (changed_ && xcb_connection_has_error(connection_) == 0) {
    xcb_set_screen_saver(connection_, static_cast<int16_t>(timeout_), static_cast<int16_t>(interval_),
                         preferBlanking_, allowExposures_);
    // The attributes go with the connection.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  xcb_disconnect(connection_);
}

void X11Idle::Read() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    if ((event->response_type & 0x7f) == firstEvent_ + XCB_SCREENSAVER_NOTIFY) {
      const auto* notify = reinterpret_cast<const xcb_screensaver_notify_event_t*>(event);
      if (notify->state == XCB_SCREENSAVER_STATE_ON) events_.Idle();
    }
    std::free(event);
  }
  if (xcb_connection_has_error(connection_) != 0) {
    readable_->setEnabled(false);
    events_.Gone("the X display went away");
  }
}

}  // namespace vantlume
