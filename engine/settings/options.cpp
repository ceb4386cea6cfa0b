#include "settings/options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

#include "base/rounding.h"
#include "settings/readers.h"

namespace vantlume {

namespace {

constexpr std::array<OptionChoice, 5> kGravities = {{
    {"norm", "norm", "Normal"},
    {"blackhole", "blackhole", "Black Hole"},
    {"flock", "flock", "Flock"},
    {"strange", "strange", "Strange Attraction"},
    {"zero", "zero", "Weightless"},
}};

constexpr std::array<OptionChoice, 4> kEdges = {{
    {"none", "none", "No effect"},
    {"bounce", "bounce", "Bouncy bouncy"},
    {"warp", "warp", "Flypaper"},
    {"curve", "curve", "Curved space"},
}};

constexpr std::array<OptionChoice, 5> kPresets = {{
    {"none", "0", "(none)"},
    {"fireworks", "1", "Fireworks"},
    {"follow", "2", "Follow the leader"},
    {"zoneout", "3", "Zone Out"},
    {"waterfall", "4", "Waterfall"},
}};

constexpr std::array<OptionChoice, 2> kScreens = {{
    {"all", "all", "Every screen"},
    {"primary", "primary", "The primary screen, black elsewhere"},
}};

// The defaults are those of the saver's reader (LoadSettings).
constexpr std::array<OptionSpec, 11> kOptions = {{
    {"gravity", "gravity", OptionKind::Choice, 0, 0, "strange", kGravities, "Gravity Type",
     "gravity type"},
    {"edge", "edge", OptionKind::Choice, 0, 0, "curve", kEdges, "Screen Edges",
     "what the screen edges do"},
    {"strength", "gravstrngth", OptionKind::Whole, 1, 100, "50", {}, "Gravity strength",
     "gravity strength"},
    {"bounce", "bounce", OptionKind::Whole, 1, 100, "100", {}, "Bounciness",
     "bounciness, the per cent of its speed a bounce keeps"},
    {"count", "elements", OptionKind::Whole, 0, 200, "80", {}, "Number of sprites",
     "number of sprites"},
    {"speed", "speed", OptionKind::Halves, 0.5, 50, "50", {}, "Speed limit",
     "speed limit, in pixels a frame"},
    {"kaleidoscope", "kaleido", OptionKind::Flag, 0, 0, "1", {}, "Kaleidoscope",
     "mirror the sprites about the centre lines"},
    {"adaptive", "adaptive", OptionKind::Flag, 0, 0, "1", {}, "Adaptive Settings",
     "start with 4 sprites and add one after every fast frame"},
    {"preset", "preset", OptionKind::Choice, 0, 0, "0", kPresets, "Presets",
     "a scripted scene"},
    {"screens", "screens", OptionKind::Choice, 0, 0, "all", kScreens, "Screens",
     "a scene on every screen, or on the primary with the others black", false},
    {"fps", "", OptionKind::Flag, 0, 0, "0", {}, "Show frame rate",
     "show the frame rate in the bottom-left corner"},
}};

// 0.5 as "0.5", 50 as "50": the way the store writes halves.
std::string HalvesText(double value) {
  const double twice = RoundHalfEven(value * 2);
  const std::int32_t whole = ToWholeInRange(std::floor(twice / 2), INT32_MIN, INT32_MAX);
  return std::to_string(whole) + (std::fmod(twice, 2) != 0 ? ".5" : "");
}

}  // namespace

std::string RangeText(const OptionSpec& option) {
  switch (option.Kind) {
    case OptionKind::Choice: {
      std::string words;
      for (std::size_t i = 0; i < option.Choices.size(); ++i) {
        if (i > 0) words += i + 1 == option.Choices.size() ? " or " : ", ";
        words += option.Choices[i].Word;
      }
      return words;
    }
    case OptionKind::Whole:
      return HalvesText(option.Low) + " to " + HalvesText(option.High);
    case OptionKind::Halves:
      return HalvesText(option.Low) + " to " + HalvesText(option.High) + " in steps of 0.5";
    case OptionKind::Flag:
      break;
  }
  return {};
}

namespace {

// The stored text for a value given on the command line; empty when the
// value is not one the option takes.
std::string StoredText(const OptionSpec& option, std::string_view value) {
  if (option.Kind == OptionKind::Choice) {
    for (const OptionChoice& choice : option.Choices) {
      if (choice.Word == value) return std::string(choice.Stored);
    }
    return {};
  }
  const std::optional<double> number = ParseNumber(value);
  if (!number || *number < option.Low || *number > option.High) return {};
  if (option.Kind == OptionKind::Whole) {
    if (*number != std::floor(*number)) return {};
    return HalvesText(*number);
  }
  // A slider of a settings program may give any fraction in the range; it
  // goes on as given, so the reader rounds it once, to what that reader needs.
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, *number).ptr;
  return std::string(text, end);
}

// The option an argument names, "-count" or "--count"; for a flag also
// "-no-count", which sets `negated`.
const OptionSpec* Named(std::string_view argument, bool& negated) {
  negated = false;
  if (argument.starts_with("--")) argument.remove_prefix(1);
  if (argument.size() < 2 || argument.front() != '-') return nullptr;
  argument.remove_prefix(1);
  if (const OptionSpec* option = FindOption(argument)) return option;
  if (argument.starts_with("no-")) {
    const OptionSpec* option = FindOption(argument.substr(3));
    if (option != nullptr && option->Kind == OptionKind::Flag) {
      negated = true;
      return option;
    }
  }
  return nullptr;
}

const FrontEndOption* FrontEndNamed(std::string_view argument,
                                    std::span<const FrontEndOption> frontEnd) {
  const auto it = std::find_if(frontEnd.begin(), frontEnd.end(),
                               [&](const FrontEndOption& o) { return o.Name == argument; });
  return it == frontEnd.end() ? nullptr : &*it;
}

void SetSetting(CommandOptions& result, std::string_view key, std::string text) {
  for (auto& [k, v] : result.Settings) {
    if (k == key) {
      v = std::move(text);
      return;
    }
  }
  result.Settings.emplace_back(std::string(key), std::move(text));
}

// An option as typed: its dash ("-" or "-no-") and then its name, appended;
// put in front of a made string instead, the dash is an insert at its start.
std::string Typed(std::string_view dash, std::string_view name) {
  std::string text(dash);
  text += name;
  return text;
}

}  // namespace

std::span<const OptionSpec> Options() { return kOptions; }

const OptionSpec* FindOption(std::string_view name) {
  const auto it = std::find_if(kOptions.begin(), kOptions.end(),
                               [&](const OptionSpec& o) { return o.Name == name; });
  return it == kOptions.end() ? nullptr : &*it;
}

std::string AcceptedValues(const OptionSpec& option) {
  switch (option.Kind) {
    case OptionKind::Choice:
      return "one of " + RangeText(option);
    case OptionKind::Whole:
      return "a whole number from " + RangeText(option);
    case OptionKind::Halves:
      return "a number from " + RangeText(option);
    case OptionKind::Flag:
      break;
  }
  return "no value";
}

std::string DefaultWord(const OptionSpec& option) {
  switch (option.Kind) {
    case OptionKind::Choice:
      for (const OptionChoice& choice : option.Choices) {
        if (choice.Stored == option.Default) return std::string(choice.Word);
      }
      return std::string(option.Default);
    case OptionKind::Flag:
      return option.Default == "1" ? "on" : "off";
    case OptionKind::Whole:
    case OptionKind::Halves:
      break;
  }
  return std::string(option.Default);
}

CommandOptions ReadCommandOptions(std::span<const std::string> arguments,
                                  std::span<const FrontEndOption> frontEnd) {
  CommandOptions result;
  const auto known = [&](std::string_view argument) {
    bool negated = false;
    return Named(argument, negated) != nullptr || FrontEndNamed(argument, frontEnd) != nullptr;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-h" || argument == "-help" || argument == "--help") {
      result.WantsHelp = true;
      continue;
    }
    if (argument == "-version" || argument == "--version") {
      result.WantsVersion = true;
      continue;
    }
    bool negated = false;
    const OptionSpec* option = Named(argument, negated);
    if (option == nullptr) {
      // The front-end's own options pass with their values.
      if (const FrontEndOption* own = FrontEndNamed(argument, frontEnd)) {
        result.Rest.push_back(argument);
        for (int v = 0; v < own->Values && i + 1 < arguments.size(); ++v) {
          result.Rest.push_back(arguments[++i]);
        }
        continue;
      }
      // A dash and a word: meant as an option, but none of ours.
      // (A single letter such as -s is taken as a mode switch.)
      if (argument.size() > 2 && argument[0] == '-' &&
          std::isalpha(static_cast<unsigned char>(argument[1]))) {
        result.Complaints.push_back("unknown option " + argument + "; --help lists them");
      }
      result.Rest.push_back(argument);
      continue;
    }
    const std::string dashed = Typed("-", option->Name);
    if (!option->Key.empty()) result.SettingsGiven = true;
    if (option->Kind == OptionKind::Flag) {
      if (option->Key.empty()) {
        result.ShowFrameRate = !negated;
      } else {
        SetSetting(result, option->Key, negated ? "0" : "1");
      }
      continue;
    }
    // A value that is itself one of the options was left out.
    if (i + 1 >= arguments.size() || known(arguments[i + 1])) {
      result.Complaints.push_back(dashed + " needs a value: " + AcceptedValues(*option) +
                                  "; using the stored value");
      continue;
    }
    const std::string& value = arguments[++i];
    std::string text = StoredText(*option, value);
    if (text.empty()) {
      result.Complaints.push_back(dashed + " \"" + value + "\": expects " +
                                  AcceptedValues(*option) + "; using the stored value");
      continue;
    }
    SetSetting(result, option->Key, std::move(text));
  }
  return result;
}

std::string OptionsUsage() {
  std::string text;
  for (const OptionSpec& option : kOptions) {
    std::string name = option.Kind == OptionKind::Flag ? "-[no-]" : "-";
    name += option.Name;
    if (option.Kind == OptionKind::Choice) name += " WORD";
    if (option.Kind == OptionKind::Whole || option.Kind == OptionKind::Halves) name += " N";
    std::string line = std::string(option.Help);
    if (option.Kind != OptionKind::Flag) line += ": " + RangeText(option);
    // The word "default" starts a text of its own: g++ 14 copies a short
    // text as 8-byte immediates of the machine code, and " (defaul" cut so
    // reads as a misspelling to lintian.
    line += ' ';
    line += "(default " + DefaultWord(option) + ")";
    // Two columns, the second wrapped at a blank to stay within 79.
    constexpr std::size_t kColumn = 24, kWidth = 79;
    std::string row = "  " + name;
    row.resize(std::max(row.size() + 2, kColumn), ' ');
    while (row.size() + line.size() > kWidth) {
      const std::size_t blank = line.rfind(' ', kWidth - row.size());
      if (blank == std::string::npos || blank == 0) break;
      text += row + line.substr(0, blank) + "\n";
      line.erase(0, blank + 1);
      row.assign(kColumn, ' ');
    }
    text += row + line + "\n";
  }
  return text;
}

}  // namespace vantlume
