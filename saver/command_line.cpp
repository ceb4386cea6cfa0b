/*
 * Separates the Qt toolkit's own options from the saver's arguments and reads the value of a
 * single toolkit option. It also judges, from those options and the environment, whether a display
 * can be reached. CommandHead and CommandLine work on the arguments that are left over.
 */
#include "saver/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantlume {

// The first two characters are upper-cased, so "/p 1234" gives "/P"; a shorter line is returned
// whole.
QString CommandHead(const QString& commandLine) { return commandLine.left(2).toUpper(); }

QString CommandLine(const QStringList& argumentsAfterName) {
  return argumentsAfterName.join(QLatin1Char(' '));
}

QStringList WithoutToolkitOptions(int argc, char** argv) {
  // Options that take a value, and options that stand alone.
  constexpr std::array<std::string_view, 13> withValue = {
      "-display", "-platform", "-platformpluginpath", "-platformtheme", "-plugin",
      "-geometry", "-qwindowgeometry", "-title", "-qwindowtitle", "-qwindowicon",
      "-style", "-stylesheet", "-session"};
  constexpr std::array<std::string_view, 5> alone = {"-reverse", "-widgetcount", "-nograb",
                                                     "-dograb", "-sync"};
  QStringList rest;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Qt takes both -option and --option.
    std::string_view bare = arg.starts_with("--") ? arg.substr(1) : arg;
    // An option that takes a value skips its value too; when it is the last argument, the skip
    // just ends the loop.
    if (std::find(withValue.begin(), withValue.end(), bare) != withValue.end()) {
      ++i;
      continue;
    }
    if (std::find(alone.begin(), alone.end(), bare) != alone.end()) continue;
    rest << QString::fromLocal8Bit(argv[i]);
  }
  return rest;
}

QString ToolkitOption(int argc, char** argv, std::string_view option) {
  // Stopping one short of argc means an option with no value after it counts as absent; the first
  // match wins.
  for (int i = 1; i + 1 < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == option || (arg.starts_with("--") && arg.substr(1) == option)) {
      return QString::fromLocal8Bit(argv[i + 1]);
    }
  }
  return {};
}

bool DisplayReachable(int argc, char** argv) {
  QString platform = ToolkitOption(argc, argv, "-platform");
  if (platform.isNull()) platform = qEnvironmentVariable("QT_QPA_PLATFORM");
  QString display = ToolkitOption(argc, argv, "-display");
  if (display.isNull()) display = qEnvironmentVariable("DISPLAY");
  const bool wayland = qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
  // With no platform named, either X or Wayland will do, so DISPLAY=":0" alone, or WAYLAND_DISPLAY
  // alone, gives true.
  if (platform.isEmpty()) return !display.isEmpty() || wayland;
  if (platform.startsWith(QLatin1String("xcb"))) return !display.isEmpty();
  if (platform.startsWith(QLatin1String("wayland"))) return wayland;
  return true;  // offscreen and the like need no display
}

}  // namespace vantlume
