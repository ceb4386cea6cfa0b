// Moves KWin's pointer for tests, through its fake-input protocol (KWin
// offers it to any client when started with its permission checks off).
// Reads lines "DX DY" from stdin, moves the pointer by that much, and answers
// each with "moved" once KWin has handled it. Says "ready" first.

#include <stdio.h>
#include <string.h>
#include <wayland-client.h>

#include "fake-input-client-protocol.h"

static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)version;
  struct org_kde_kwin_fake_input** fake = data;
  if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
    *fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 1);
  }
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "fake_pointer: cannot connect to the compositor\n");
    return 1;
  }
  struct org_kde_kwin_fake_input* fake = NULL;
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &fake);
  wl_display_roundtrip(display);
  if (fake == NULL) {
    fprintf(stderr, "fake_pointer: the compositor offers no fake input\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fake, "vantlume tests", "moving the pointer");
  wl_display_roundtrip(display);
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("ready\n");
  double dx, dy;
  while (scanf("%lf %lf", &dx, &dy) == 2) {
    org_kde_kwin_fake_input_pointer_motion(fake, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    if (wl_display_roundtrip(display) < 0) return 1;
    printf("moved\n");
  }
  wl_display_disconnect(display);
  return 0;
}
