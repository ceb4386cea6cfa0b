# Shared by scripts/run and scripts/test: install what is missing, then build.
# Sourced, not executed.

VANTLUME_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# A checkout shared by two systems (scripts/debian13 runs this one's scripts in
# a Debian 13 system beside the machine's own) keeps each system's builds
# apart: there every build folder, and dist/, carry the suffix "-debian13".
VANTLUME_BUILD_SUFFIX=${VANTLUME_BUILD_SUFFIX:-}
VANTLUME_BUILD="$VANTLUME_ROOT/build$VANTLUME_BUILD_SUFFIX"

# What it takes to build, the xcb platform plugin (shipped in libqt6gui6)
# so the saver can open a window on X, and the wayland platform plugin
# (qt6-wayland) so it can in a Wayland session; libwayland-dev and the
# toolkit's platform interface (qt6-base-private-dev) for frames straight
# onto the saver window's Wayland surface; xcb's power-management extension
# (DPMS) so the saver draws nothing while the monitor is off; xcb's
# screen-saver extension and the descriptions of the compositors' idle
# protocols for the idle watcher.
# VANTLUME_SHIP_PACKAGES builds what ships; the tests and the benchmarks add
# GoogleTest and Google Benchmark.
VANTLUME_SHIP_PACKAGES=(build-essential cmake ninja-build qt6-base-dev libqt6gui6 pkg-config
  libxcb1-dev libxcb-shm0-dev libxcb-dpms0-dev qt6-wayland libwayland-dev qt6-base-private-dev
  libxcb-screensaver0-dev wayland-protocols plasma-wayland-protocols)
VANTLUME_BUILD_PACKAGES=("${VANTLUME_SHIP_PACKAGES[@]}"
  libgtest-dev libgmock-dev googletest libbenchmark-dev)

# The end-to-end tests on Wayland: a headless compositor, its idle manager,
# a screenshot tool, and wayland-scanner for the test's pointer client.
VANTLUME_WAYLAND_TEST_PACKAGES=(sway swayidle grim libwayland-bin)

# The desktops most people use, headless, for the idle watcher's tests:
# Mutter (GNOME's compositor) and KWin (KDE's), each with a session bus of
# its own; xset reads the X server's screen-saver time, and gio launches an
# autostart entry as a login does. Pictures of their screens for the
# saver's tests there: KWin's screenshot interface over D-Bus (python3-dbus),
# Mutter's screen cast through PipeWire, one frame taken with GStreamer.
VANTLUME_DESKTOP_TEST_PACKAGES=(mutter kwin-wayland dbus-daemon x11-xserver-utils libglib2.0-bin
  pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools gstreamer1.0-plugins-base
  gstreamer1.0-plugins-good python3-dbus python3-gi)

# MATE's screen saver, the other host that runs the saver as a module, and
# an X server of several monitors for it: Xorg with the dummy video driver
# (Xvfb has a single output, so GTK sees one monitor there).
VANTLUME_MATE_TEST_PACKAGES=(mate-screensaver xserver-xorg-core xserver-xorg-video-dummy)

# The sanitizer build: clang, and its runtimes for the sanitizers and
# libFuzzer, which Debian ships apart from the compiler.
VANTLUME_SANITIZE_BUILD="$VANTLUME_ROOT/build-sanitize$VANTLUME_BUILD_SUFFIX"
VANTLUME_SANITIZE_PACKAGES=(clang libclang-rt-14-dev)

# The Windows build: the mingw-w64 cross compiler (posix threads, for
# std::thread and std::mutex), Wine to run what it makes, Python for the
# icon's sizes (scripts/make-ico.py), and GoogleTest's sources (package
# googletest, above) built with that compiler. wixl (msitools' Windows
# Installer builder, packaged on its own) makes the .msi that administrators
# deploy.
VANTLUME_WINDOWS_BUILD="$VANTLUME_ROOT/build-windows$VANTLUME_BUILD_SUFFIX"
VANTLUME_WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix python3 wixl)
VANTLUME_WINDOWS_PACKAGES=("${VANTLUME_WINDOWS_BUILD_PACKAGES[@]}" wine64 wine)

# Runs a command as root, through sudo when we are not root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# Installs the packages given that dpkg does not report as installed.
# apt-get update runs once, and only when something has to be installed.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    if ! dpkg -s "$p" 2>/dev/null | grep -q '^Status: install ok installed'; then
      missing+=("$p")
    fi
  done
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  # Another install may hold dpkg's lock (a second checkout's build): wait for it.
  as_root apt-get -o DPkg::Lock::Timeout=900 update -q
  as_root apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Configures the build folder given with the arguments that follow. A new
# folder gets Ninja; one that exists keeps the generator it was made with,
# since cmake refuses another over its cache (a build/ made by hand with
# Makefiles still builds).
configure_build() {
  local dir=$1 generator=(-G Ninja)
  shift
  [ -f "$dir/CMakeCache.txt" ] && generator=()
  cmake -S "$VANTLUME_ROOT" -B "$dir" "${generator[@]}" "$@"
}

# Configures and builds build/ (a configure over an existing cache is quick).
# Arguments go to the build step, e.g. --target vantlume.
build_vantlume() {
  configure_build "$VANTLUME_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLUME_TESTS=ON
  cmake --build "$VANTLUME_BUILD" "$@"
}

# Configures and builds build-sanitize/ with clang, ASan and UBSan: only the
# suites that run there and the fuzzer, not the whole saver, its dialog or
# the benchmarks.
build_sanitized() {
  CC=clang CXX=clang++ configure_build "$VANTLUME_SANITIZE_BUILD" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLUME_SANITIZE=ON -DVANTLUME_TESTS=ON
  cmake --build "$VANTLUME_SANITIZE_BUILD" --target engine_tests settings_tests settings_defaults_tests \
    saver_tests idle_tests present_tests settings_fuzzer
}

# Configures and builds build-windows/ with the mingw-w64 cross compiler:
# the engine, its tests and the Win32 saver vantlume.scr. Its ctest runs the
# programs under Wine.
build_windows() {
  configure_build "$VANTLUME_WINDOWS_BUILD" \
    -DCMAKE_TOOLCHAIN_FILE="$VANTLUME_ROOT/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVANTLUME_TESTS=ON
  cmake --build "$VANTLUME_WINDOWS_BUILD" "$@"
}

# The Debian mirror this machine's apt uses (one-line or deb822 sources),
# for systems made with debootstrap: it is the archive the machine reaches.
debian_mirror() {
  local mirror
  mirror=$(grep -hoE '^[^#]*https?://[^ ]+/debian/?( |$)' /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
    2>/dev/null | grep -oE 'https?://[^ ]+' | head -1 || true)
  [ -n "$mirror" ] || mirror=$(grep -hE '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -oE 'https?://[^ ]+/debian/?$' | head -1 || true)
  echo "${mirror:-http://deb.debian.org/debian}"
}
