// Suspends the X server's screen saver as a video player does
// (XScreenSaverSuspend), for tests. Says "suspended" once the server has
// taken it, and holds it until its standard input ends.

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <xcb/screensaver.h>
#include <xcb/xcb.h>

int main(void) {
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) {
    fprintf(stderr, "x11_suspend: cannot open the display\n");
    return 1;
  }
  xcb_screensaver_suspend(c, 1);
  // A reply after the request: the server has handled it.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), NULL));
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("suspended\n");
  char text[64];
  while (read(STDIN_FILENO, text, sizeof text) > 0) {
  }
  // The suspension ends with the connection.
  xcb_disconnect(c);
  return 0;
}
