#include "qt/command_line.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <vector>

namespace vantlume {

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

namespace {

// A text from outside, quoted for one line of a message: what could upset
// the terminal is written as \xNN, and a long one is cut short.
std::string Quoted(const QByteArray& text) {
  constexpr qsizetype kShown = 60;
  std::string quoted = "\"";
  for (qsizetype i = 0; i < text.size() && i < kShown; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c >= 0x7F || c == '"' || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      quoted += escaped;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  quoted += text.size() > kShown ? "\"..." : "\"";
  return quoted;
}

}  // namespace

std::optional<HostRequest> HostRequestFrom(const QStringList& arguments,
                                           const QByteArray& xscreensaverWindow) {
  // Decimal, or hex after 0x, as XScreenSaver and the README write them: a
  // leading zero is one more decimal digit, not the sign of octal.
  const auto parseId = [](const QString& given) -> std::optional<quint32> {
    QString text = given.trimmed();
    int base = 10;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
      text.remove(0, 2);
      base = 16;
    }
    const auto digit = [base](QChar c) {
      return (c >= u'0' && c <= u'9') || (base == 16 && ((c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F')));
    };
    if (text.isEmpty() || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
    bool ok = false;
    const qulonglong id = text.toULongLong(&ok, base);
    if (!ok || id == 0 || id > 0xFFFFFFFFull) return std::nullopt;
    return static_cast<quint32>(id);
  };
  for (int i = 0; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    if (arg == QLatin1String("-window-id") || arg == QLatin1String("--window-id")) {
      if (i + 1 >= arguments.size()) return HostRequest{false, 0, "-window-id needs an X window id"};
      if (const auto id = parseId(arguments[i + 1])) return HostRequest{false, *id, {}};
      return HostRequest{false, 0,
                         "-window-id " + Quoted(arguments[i + 1].toLocal8Bit()) +
                             " is not an X window id; only X window ids (decimal or 0x hex) are taken"};
    }
  }
  if (!xscreensaverWindow.isEmpty()) {
    if (const auto id = parseId(QString::fromLatin1(xscreensaverWindow))) return HostRequest{false, *id, {}};
    return HostRequest{false, 0,
                       "XSCREENSAVER_WINDOW holds " + Quoted(xscreensaverWindow) +
                           ", which is not an X window id; only X window ids (decimal or 0x hex) are taken"};
  }
  if (arguments.contains(QLatin1String("-root")) || arguments.contains(QLatin1String("--root"))) {
    return HostRequest{true, 0, {}};
  }
  return std::nullopt;
}

bool WantsStoredSettings(const QStringList& arguments) {
  return arguments.contains(QLatin1String("-stored-settings")) ||
         arguments.contains(QLatin1String("--stored-settings"));
}

CommandOptions ReadOptions(const QStringList& arguments) {
  constexpr std::array<FrontEndOption, 6> hostOptions = {{{"-root", 0},
                                                          {"--root", 0},
                                                          {"-window-id", 1},
                                                          {"--window-id", 1},
                                                          {"-stored-settings", 0},
                                                          {"--stored-settings", 0}}};
  std::vector<std::string> texts;
  texts.reserve(static_cast<std::size_t>(arguments.size()));
  for (const QString& argument : arguments) texts.push_back(argument.toStdString());
  return ReadCommandOptions(texts, hostOptions);
}

QStringList RestOf(const CommandOptions& options) {
  QStringList rest;
  for (const std::string& argument : options.Rest) rest << QString::fromStdString(argument);
  return rest;
}

std::string UsageText() {
  return "Usage: vantlume [/s | /c | /p] [OPTION...]\n"
         "       vantlume -root | -window-id ID [-stored-settings] [OPTION...]\n"
         "       vantlume --idle-after TIME | --autostart TIME | --no-autostart | --idle-status\n"
         "\n"
         "A screen saver of sprites moving under gravity over a background picture.\n"
         "\n"
         "  /s (or nothing)       run full screen until the mouse moves\n"
         "  /c                    the configuration dialog; Save runs the saver (options\n"
         "                        are ignored)\n"
         "  /p                    end at once\n"
         "  -root                 draw on the root window, or in $XSCREENSAVER_WINDOW\n"
         "  -window-id ID         draw into the window ID (decimal or 0x hex)\n"
         "  -stored-settings      read the settings file, also with -root or -window-id,\n"
         "                        and write nothing to it, not even the adaptive count\n"
         "  --idle-after TIME     stay in the session; start the saver whenever it has had\n"
         "                        no input for TIME (90s, 5m, 1h, or a number of minutes)\n"
         "  --autostart TIME      the same from now on and at every login\n"
         "  --no-autostart        no more: remove the login entry, end the watcher\n"
         "  --idle-status         whether a watcher runs here, and how its last saver ended\n"
         "  -h, --help            this text\n"
         "  --version             the version\n"
         "\n"
         "Options (but for -fps each stands in for a stored setting for this run only,\n"
         "and with any of them the settings file is not written; with -root or\n"
         "-window-id the defaults stand in for the file, which is not read either,\n"
         "unless -stored-settings is given):\n" +
         OptionsUsage() +
         "\n"
         "Settings: $XDG_CONFIG_HOME/Vantlume/Vantlume.ini (~/.config/Vantlume/Vantlume.ini\n"
         "when XDG_CONFIG_HOME is not set), group [Settings], chosen with \"vantlume /c\".\n";
}

std::string VersionText() { return "vantlume " VANTLUME_VERSION "\n"; }

}  // namespace vantlume
