// An idle inhibitor as a video player holds one, for tests: a small window
// (xdg-shell) whose surface carries zwp_idle_inhibitor_v1. Says "inhibiting"
// once the window is shown and the inhibitor made, and holds it until its
// standard input ends.

#define _GNU_SOURCE
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

enum { kWidth = 200, kHeight = 150 };

// Holds the globals found in the registry, each NULL until bound. configured turns 1 once the
// first xdg_surface configure has been acknowledged.
struct client {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* wm_base;
  struct zwp_idle_inhibit_manager_v1* inhibit_manager;
  int configured;
};

// Binds version 1 of each global the client needs and ignores every other interface.
static void on_global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                      uint32_t version) {
  (void)version;
  struct client* c = data;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    c->compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 1);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    c->shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    c->wm_base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
  } else if (strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0) {
    c->inhibit_manager = wl_registry_bind(registry, name, &zwp_idle_inhibit_manager_v1_interface, 1);
  }
}
static void on_global_remove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data;
  (void)registry;
  (void)name;
}
static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

// xdg-shell expects every ping to be answered with its serial. A client that stays silent may be
// treated as unresponsive.
static void on_ping(void* data, struct xdg_wm_base* wm_base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(wm_base, serial);
}
static const struct xdg_wm_base_listener wm_base_listener = {on_ping};

static void on_configure(void* data, struct xdg_surface* surface, uint32_t serial) {
  struct client* c = data;
  // The configure must be acknowledged before a buffer is attached, which is why main waits on
  // configured.
  xdg_surface_ack_configure(surface, serial);
  c->configured = 1;
}
static const struct xdg_surface_listener surface_listener = {on_configure};

static void on_toplevel_configure(void* data, struct xdg_toplevel* toplevel, int32_t width, int32_t height,
                                  struct wl_array* states) {
  (void)data;
  (void)toplevel;
  (void)width;
  (void)height;
  (void)states;
}
static void on_toplevel_close(void* data, struct xdg_toplevel* toplevel) {
  (void)data;
  (void)toplevel;
}
// Sent only from versions 4 and 5 of xdg_wm_base; this client binds version 1.
static const struct xdg_toplevel_listener toplevel_listener = {on_toplevel_configure, on_toplevel_close, NULL,
                                                               NULL};

// Returns a mid-grey buffer, or NULL on failure. Each row is 200 x 4 = 800 bytes, the whole buffer
// is 800 x 150 = 120000 bytes, and every byte is set to 0x80.
static struct wl_buffer* grey_buffer(struct wl_shm* shm) {
  const int stride = kWidth * 4, size = stride * kHeight;
  const int fd = memfd_create("inhibit_client", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return NULL;
  unsigned char* pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (pixels == MAP_FAILED) return NULL;
  memset(pixels, 0x80, size);
  // The compositor maps the shared memory through the fd, so this mapping is only needed for
  // filling.
  munmap(pixels, size);
  struct wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  struct wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
  // Buffers made from a pool stay valid after the pool is destroyed. The pool request carries its
  // own copy of the fd, so both the pool and the fd can go now.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

int main(void) {
  struct wl_display* display = wl_display_connect(NULL);
  if (display == NULL) {
    fprintf(stderr, "inhibit_client: cannot connect to the compositor\n");
    return 1;
  }
  // Zeroing leaves every global NULL and configured 0 until the compositor says otherwise.
  struct client c = {0};
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &registry_listener, &c);
  // One roundtrip lets the registry announce every global before the check below.
  wl_display_roundtrip(display);
  if (c.compositor == NULL || c.shm == NULL || c.wm_base == NULL || c.inhibit_manager == NULL) {
    fprintf(stderr, "inhibit_client: the compositor lacks xdg-shell, shm or idle-inhibit\n");
    return 1;
  }
  xdg_wm_base_add_listener(c.wm_base, &wm_base_listener, NULL);
  struct wl_surface* surface = wl_compositor_create_surface(c.compositor);
  struct xdg_surface* xdg = xdg_wm_base_get_xdg_surface(c.wm_base, surface);
  xdg_surface_add_listener(xdg, &surface_listener, &c);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(xdg);
  xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
  xdg_toplevel_set_title(toplevel, "inhibit_client");
  // The first commit carries no buffer; it asks the compositor for the initial configure that the
  // loop below waits for.
  wl_surface_commit(surface);
  while (!c.configured && wl_display_dispatch(display) >= 0) {
  }
  struct wl_buffer* buffer = grey_buffer(c.shm);
  if (buffer == NULL) {
    fprintf(stderr, "inhibit_client: no buffer\n");
    return 1;
  }
  wl_surface_attach(surface, buffer, 0, 0);
  wl_surface_damage(surface, 0, 0, kWidth, kHeight);
  // The inhibitor is tied to the surface, and the protocol honours it only while that surface is
  // visible, hence the buffer attached above.
  struct zwp_idle_inhibitor_v1* inhibitor =
      zwp_idle_inhibit_manager_v1_create_inhibitor(c.inhibit_manager, surface);
  wl_surface_commit(surface);
  // The roundtrip makes sure the compositor has handled the commit and the inhibitor before the
  // test is told inhibiting.
  wl_display_roundtrip(display);
  // Line buffering sends each line at once, even when stdout is a pipe.
  setvbuf(stdout, NULL, _IOLBF, 0);
  printf("inhibiting\n");

  // Standard input is watched only for its end. The display's fd is watched so that pings keep
  // being answered while the inhibitor is held.
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wl_display_get_fd(display), POLLIN, 0}};
  for (;;) {
    wl_display_flush(display);
    if (poll(fds, 2, -1) < 0) break;
    if (fds[0].revents != 0) {
      char text[64];
      // Any text read is thrown away; only end of input or an error leaves the loop.
      if (read(STDIN_FILENO, text, sizeof text) <= 0) break;
    }
    if (fds[1].revents != 0 && wl_display_dispatch(display) < 0) break;
  }
  // Destroying the inhibitor and waiting for a roundtrip lets the compositor drop it before the
  // connection closes.
  zwp_idle_inhibitor_v1_destroy(inhibitor);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
