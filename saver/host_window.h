#pragma once
// Running as a module of a screen-saver host: the host hands us a window
// (its own, or the root window) and we draw into it directly, making no
// window of our own. The host ends us with SIGTERM.

#include <QRect>
#include <QSize>
#include <QStringList>
#include <optional>
#include <vector>

#include "draw/surface.h"

struct xcb_connection_t;

namespace vantlume {

// The window a host asks us to draw into: "-window-id ID" (decimal or 0x
// hex), $XSCREENSAVER_WINDOW, or "-root" (the root window, id 0 here until
// the display is open). Nothing when the command line names no host window.
struct HostRequest {
  bool Root = false;
  quint32 Window = 0;
};
std::optional<HostRequest> HostRequestFrom(const QStringList& arguments,
                                           const QByteArray& xscreensaverWindow);

class HostWindow {
 public:
  // Opens the window over the application's X connection; an empty result
  // and a one-line reason when there is no such window or no X display.
  static std::optional<HostWindow> Open(const HostRequest& request, QString& reason);

  // The window's size now, asked of the server; empty when it has gone.
  QSize Size() const;

  // Puts the parts of the frame (0xFFRRGGBB, frameWidth wide) that fall in
  // the given areas into the window, the frame's (shiftX, shiftY) at the
  // window's top-left corner.
  void Put(const Bitmap& frame, int shiftX, int shiftY, const std::vector<QRect>& areas) const;

 private:
  HostWindow(xcb_connection_t* connection, quint32 window, quint32 gc, int depth);

  xcb_connection_t* connection_;
  quint32 window_;
  quint32 gc_;
  int depth_;
  std::size_t maxRequestBytes_;
  mutable std::vector<std::uint32_t> band_;  // rows of a narrow area, reused
};

}  // namespace vantlume
