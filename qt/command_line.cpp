#include "qt/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantlume {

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
    if (std::find(withValue.begin(), withValue.end(), bare) != withValue.end()) {
      ++i;
      continue;
    }
    if (std::find(alone.begin(), alone.end(), bare) != alone.end()) continue;
    rest << QString::fromLocal8Bit(argv[i]);
  }
  return rest;
}

}  // namespace vantlume
