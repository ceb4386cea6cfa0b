#pragma once
// The command-line options that stand in for the stored settings, and a few
// that only the front-end uses. One table says, for each, what it sets, what
// values it takes and what it defaults to; the command-line reader, the
// usage text, the manual page's list and the check of the module
// description all read it, so they cannot drift apart.

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantlume {

enum class OptionKind {
  Choice,  // one word of a list: -gravity flock
  Whole,   // a whole number in a range: -count 50
  Halves,  // a number in a range, taken to the nearest half: -speed 20.5
  Flag,    // -name turns it on, -no-name off
};

struct OptionChoice {
  std::string_view Word;    // as given on the command line
  std::string_view Stored;  // the text the setting holds for it
  std::string_view Label;   // as the configuration dialog shows it
};

struct OptionSpec {
  std::string_view Name;  // without the dash
  // The setting it stands in for; empty for an option of the front-end's own.
  std::string_view Key;
  OptionKind Kind;
  double Low = 0, High = 0;  // Whole and Halves
  // The stored text the saver's reader takes when the key holds nothing.
  std::string_view Default;
  std::span<const OptionChoice> Choices;  // Choice
  std::string_view Label;                 // the configuration dialog's caption
  std::string_view Help;                  // a few words for the usage text
  // False for a setting that a host's window, which shows one scene, has no use for.
  bool ForModules = true;
};

std::span<const OptionSpec> Options();

// The option of that name (without the dash), or null.
const OptionSpec* FindOption(std::string_view name);

// The range an option takes, as the usage text and the manual give it:
// "0 to 200", "norm, blackhole, flock, strange or zero"; empty for a flag.
std::string RangeText(const OptionSpec& option);

// The values an option takes, as one phrase: "a whole number from 0 to 200".
std::string AcceptedValues(const OptionSpec& option);

// The default as the command line would give it: "strange", "80", "on".
std::string DefaultWord(const OptionSpec& option);

// An argument that belongs to the front-end rather than to the table, and
// how many arguments after it are its values.
struct FrontEndOption {
  std::string_view Name;  // with its dash: "-window-id"
  int Values = 0;
};

struct CommandOptions {
  // The stored text of each key set on the command line, the last one given
  // winning.
  std::vector<std::pair<std::string, std::string>> Settings;
  // A setting's option was given, taken or not: a run asked to differ from
  // the stored settings, which it then leaves as they are.
  bool SettingsGiven = false;
  bool ShowFrameRate = false;
  bool WantsHelp = false;     // -h, --help
  bool WantsVersion = false;  // --version
  // Everything else, in order: the mode switch, the front-end's options.
  std::vector<std::string> Rest;
  // One line each for a value not taken or an option not known, without
  // the program's name.
  std::vector<std::string> Complaints;
};

// Reads the table's options out of the arguments after the program's name.
// A value that is not taken is left out with a complaint, so the stored
// value stands; an argument with a dash that neither the table nor
// `frontEnd` knows is passed on in Rest with a complaint.
CommandOptions ReadCommandOptions(std::span<const std::string> arguments,
                                  std::span<const FrontEndOption> frontEnd);

// The table's options for the usage text: one line each, indented.
std::string OptionsUsage();

// The table's options as the manual page lists them (roff, one .TP entry
// each, no section heading). In a file of its own, which only the check of
// the manual page links: the program has no use for the text.
std::string OptionsManual();

}  // namespace vantlume
