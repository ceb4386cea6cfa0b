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

# The end-to-end tests on Wayland: a headless compositor, its idle manager
# and lock screen, a screenshot tool, and wayland-scanner for the test's
# pointer client.
VANTLUME_WAYLAND_TEST_PACKAGES=(sway swayidle swaylock grim libwayland-bin)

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
# an X server of several monitors for it and for vantlume.scr under Wine:
# Xorg with the dummy video driver (Xvfb has a single output, so GTK and
# Wine see one monitor there).
VANTLUME_MATE_TEST_PACKAGES=(mate-screensaver xserver-xorg-core xserver-xorg-video-dummy)

# The sanitizer build: clang, and its runtimes for the sanitizers and
# libFuzzer, which Debian ships apart from the compiler (libclang-rt-dev is
# those of the release's own clang: 14 on Debian 12, 19 on Debian 13).
VANTLUME_SANITIZE_BUILD="$VANTLUME_ROOT/build-sanitize$VANTLUME_BUILD_SUFFIX"
VANTLUME_SANITIZE_PACKAGES=(clang libclang-rt-dev)

# The Windows build: the mingw-w64 cross compiler (posix threads, for
# std::thread and std::mutex), Wine to run what it makes, Python for the
# icon's sizes (scripts/make-ico.py), and GoogleTest's sources (package
# googletest, above) built with that compiler. wixl (msitools' Windows
# Installer builder, packaged on its own) makes the .msi that administrators
# deploy. Openbox is the window manager that the saver's end-to-end test
# asks, through Wine, to keep its window above the others.
VANTLUME_WINDOWS_BUILD="$VANTLUME_ROOT/build-windows$VANTLUME_BUILD_SUFFIX"
VANTLUME_WINDOWS_BUILD_PACKAGES=(g++-mingw-w64-x86-64-posix python3 wixl)
VANTLUME_WINDOWS_PACKAGES=("${VANTLUME_WINDOWS_BUILD_PACKAGES[@]}" wine64 wine openbox)

# Everything scripts/test needs. The end-to-end tests drive a real X server
# and a headless Wayland compositor; the install test packs a .deb
# (dpkg-shlibdeps), renders the manual page and validates the screen savers'
# entry (desktop-file-validate); the package's test runs lintian over it,
# installs it into a clean Debian made by debootstrap and reads its
# XScreenSaver description with libxml2's xmllint; the dialog's test reads
# its tree as screen readers do, through AT-SPI on a bus of its own;
# XScreenSaver and MATE's screen saver run the saver as a module, previewed
# by their settings programs.
VANTLUME_TEST_PACKAGES=("${VANTLUME_BUILD_PACKAGES[@]}"
  "${VANTLUME_WAYLAND_TEST_PACKAGES[@]}" "${VANTLUME_DESKTOP_TEST_PACKAGES[@]}"
  "${VANTLUME_MATE_TEST_PACKAGES[@]}"
  xvfb xdotool imagemagick x11-utils xauth dpkg-dev man-db groff-base xscreensaver
  lintian debootstrap libxml2-utils desktop-file-utils
  python3-pyatspi at-spi2-core dbus-daemon dbus-session-bus-common ccache
  "${VANTLUME_WINDOWS_PACKAGES[@]}")
# What some releases do not package: installed where the release offers it;
# where it does not, its tests are skipped and say why. xautolock starts the saver
# when the display is idle; Debian 13 dropped it. xfce4-screensaver, the
# other host that runs the saver as a module, came with Debian 13.
VANTLUME_OFFERED_TEST_PACKAGES=(xautolock xfce4-screensaver)

# A run of scripts/test may leave out suites that another run has (CI tests
# two releases, and .ci/run says which runs where): VANTLUME_LEAVE_OUT names
# them, separated by blanks.
#   sanitize  the sanitizer build and its tests, the settings fuzzer among them
#   soak      the 20,000-frame soak of every mode (ctest's LongSoak.*)
VANTLUME_LEAVE_OUT=${VANTLUME_LEAVE_OUT:-}
leaves_out() { [[ " $VANTLUME_LEAVE_OUT " == *" $1 "* ]]; }

# Runs a command as root, through sudo when we are not root.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  else
    sudo "$@"
  fi
}

# The packages given that dpkg does not report as installed, one a line.
# dpkg-query's status of each installed instance (one an architecture),
# read whole: with pipefail, grep -q leaving dpkg -s's long output unread
# made dpkg die of SIGPIPE now and then, and an installed package look
# missing (an apt-get update and install for nothing).
missing_packages() {
  local p
  for p in "$@"; do
    case "|$(dpkg-query -W -f '${db:Status-Abbrev}|' "$p" 2>/dev/null)" in
      *"|ii |"*) ;;
      *) echo "$p" ;;
    esac
  done
}

# apt-get update, once a run, and only when something has to be installed.
# Another install may hold dpkg's lock (a second checkout's build): wait for it.
VANTLUME_APT_UPDATED=0
apt_update() {
  [ "$VANTLUME_APT_UPDATED" = 1 ] && return 0
  as_root apt-get -o DPkg::Lock::Timeout=900 update -q
  VANTLUME_APT_UPDATED=1
}

# The version of the package apt would install: "(none)" when the release's
# archive has none, nothing when apt knows no such name (as a fresh
# system's apt knows none before its first update).
apt_candidate() { apt-cache policy "$1" 2>/dev/null | awk '$1 == "Candidate:" { print $2 }'; }

# Whether this release's archive has a version of the package.
release_offers() {
  local candidate
  candidate=$(apt_candidate "$1")
  [ -n "$candidate" ] && [ "$candidate" != "(none)" ]
}

# Installs the packages given that dpkg does not report as installed.
ensure_packages() {
  local missing
  mapfile -t missing < <(missing_packages "$@")
  [ "${#missing[@]}" -eq 0 ] && return 0
  echo "Installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt_update
  as_root apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}" </dev/null
}

# Installs those of the packages given that this release offers, and names
# the others, whose tests are skipped.
ensure_offered_packages() {
  local missing offered=() p
  mapfile -t missing < <(missing_packages "$@")
  for p in "${missing[@]}"; do
    [ -n "$(apt_candidate "$p")" ] || apt_update
    if release_offers "$p"; then
      offered+=("$p")
    else
      echo "Not packaged for this release: $p (the tests that use it are skipped)" >&2
    fi
  done
  ensure_packages "${offered[@]}"
}

# Installs what scripts/test needs, but for the suites it leaves out.
ensure_test_packages() {
  local sanitize=("${VANTLUME_SANITIZE_PACKAGES[@]}")
  leaves_out sanitize && sanitize=()
  ensure_packages "${VANTLUME_TEST_PACKAGES[@]}" "${sanitize[@]}"
  ensure_offered_packages "${VANTLUME_OFFERED_TEST_PACKAGES[@]}"
}

# ccache keeps what each build compiled outside the checkout, so that a
# fresh clone on the same machine (CI's, after the session that made the
# change) compiles only what changed. Its folder is the machine's
# (/var/cache/vantlume/ccache for root, which scripts/debian13 gives each
# system one of its own; ccache's default under ~/.cache for anyone else),
# unless CCACHE_DIR says otherwise. Paths below the checkout are taken as
# relative to it, and the folder a build runs in is left out of what a
# compilation is known by, so every clone shares the cache; the price is
# debug information naming the folder of the build that compiled it first.
# docs/development.md says how to see its hit rate.
use_ccache() {
  command -v ccache >/dev/null || return 1
  if [ -z "${CCACHE_DIR:-}" ] && [ "$(id -u)" -eq 0 ]; then
    export CCACHE_DIR=/var/cache/vantlume/ccache
  fi
  export CCACHE_BASEDIR=$VANTLUME_ROOT CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-12G}
}

# Configures the build folder given with the arguments that follow. A new
# folder gets Ninja; one that exists keeps the generator it was made with,
# since cmake refuses another over its cache (a build/ made by hand with
# Makefiles still builds). Compilations go through ccache where it is
# installed (scripts/test installs it).
configure_build() {
  local dir=$1 generator=(-G Ninja) launcher=()
  shift
  [ -f "$dir/CMakeCache.txt" ] && generator=()
  use_ccache && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  cmake -S "$VANTLUME_ROOT" -B "$dir" "${generator[@]}" "${launcher[@]}" "$@"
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
