#include <initializer_list>
#include <string>
#include <string_view>

#include "settings/options.h"

namespace vantlume {

namespace {

// An option as typed, its dash and its name, in roff: a plain "-" is a
// hyphen there, and options want the minus sign.
std::string RoffOption(std::string_view dash, std::string_view name) {
  std::string s;
  for (std::string_view part : {dash, name}) {
    for (char c : part) {
      if (c == '-') s += '\\';
      s += c;
    }
  }
  return s;
}

std::string Capitalised(std::string_view text) {
  std::string s(text);
  if (!s.empty() && s.front() >= 'a' && s.front() <= 'z') s.front() = static_cast<char>(s.front() - 'a' + 'A');
  return s;
}

}  // namespace

std::string OptionsManual() {
  std::string text;
  for (const OptionSpec& option : Options()) {
    const std::string name = RoffOption("-", option.Name);
    text += ".TP\n";
    switch (option.Kind) {
      case OptionKind::Choice:
        text += ".BI " + name + " \" word\"\n";
        break;
      case OptionKind::Whole:
      case OptionKind::Halves:
        text += ".BI " + name + " \" n\"\n";
        break;
      case OptionKind::Flag:
        text += ".BR " + name + " \", \" " + RoffOption("-no-", option.Name) + "\n";
        break;
    }
    text += Capitalised(option.Help);
    if (option.Kind != OptionKind::Flag) text += ": " + RangeText(option);
    text += ". Default " + DefaultWord(option) + ".\n";
  }
  return text;
}

}  // namespace vantlume
