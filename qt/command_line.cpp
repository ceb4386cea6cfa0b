/*
 * Reads the command line before the toolkit starts: the two-character mode switch, the joined
 * arguments, the arguments left after the toolkit's own options are removed, and the host window
 * to draw into. The window comes from -window-id first, then from the environment variable's text,
 * then from -root.
 */
#include "qt/command_line.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace vantlume {

// For "/c 123" this gives "/C"; a line shorter than two characters gives what there is.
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
  // Starts at 1 to skip the program's name.
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    // Qt takes both -option and --option.
    std::string_view bare = arg.starts_with("--") ? arg.substr(1) : arg;
    if (std::find(withValue.begin(), withValue.end(), bare) != withValue.end()) {
      // The option's value is skipped too; an option last on the line just ends the loop.
      ++i;
      continue;
    }
    if (std::find(alone.begin(), alone.end(), bare) != alone.end()) continue;
    rest << QString::fromLocal8Bit(argv[i]);
  }
  return rest;
}

std::optional<HostRequest> HostRequestFrom(const QStringList& arguments,
                                           const QByteArray& xscreensaverWindow) {
  const auto parseId = [](const QString& text) -> std::optional<quint32> {
    bool ok = false;
    const qulonglong id = text.trimmed().toULongLong(&ok, 0);  // base 0: 0x hex or decimal
    // Zero, text that is not a number, and ids wider than 32 bits all count as no id.
    if (!ok || id == 0 || id > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<quint32>(id);
  };
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    // -window-id is checked before the environment and -root, and only its first occurrence
    // counts.
    if (arg == QLatin1String("-window-id") || arg == QLatin1String("--window-id")) {
      if (i + 1 < arguments.size()) {
        if (const auto id = parseId(arguments[i + 1])) return HostRequest{false, *id};
      }
      return HostRequest{false, 0};  // named but unusable: opening it says why
    }
  }
  if (!xscreensaverWindow.isEmpty()) {
    const auto id = parseId(QString::fromLatin1(xscreensaverWindow));
    // A variable that is set but unreadable still asks for a host, with window 0.
    return HostRequest{false, id.value_or(0)};
  }
  if (arguments.contains(QLatin1String("-root")) || arguments.contains(QLatin1String("--root"))) {
    return HostRequest{true, 0};
  }
  return std::nullopt;
}

}  // namespace vantlume
