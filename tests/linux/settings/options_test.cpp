// The command-line options: what each does to the settings the saver reads,
// what it refuses, and that the module description, the manual page and the
// bash completion offer exactly what the program takes.

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../../engine/scene_fixture.h"
#include "qt/command_line.h"
#include "settings/options.h"
#include "settings/overlay.h"
#include "settings/readers.h"

namespace vantlume {
namespace {

using test::MemorySettings;

// Front-end options the reader must pass on untouched, with how many values follow each:
// "-window-id" takes one, so "-window-id 0x200001" reaches Rest as a pair rather than leaving
// "0x200001" to be read as a stray word.
constexpr FrontEndOption kHostOptions[] = {{"-root", 0}, {"-window-id", 1}, {"-stored-settings", 0}};

// Every test parses through this, so the host's options are always known to the reader.
CommandOptions Read(std::vector<std::string> arguments) {
  return ReadCommandOptions(arguments, kHostOptions);
}

// What the saver's reader makes of the store with the options over it.
SceneState LoadedWith(MemorySettings& stored, const CommandOptions& options) {
  // The option settings sit over the store, so a key the options give is read from them and every
  // other key falls through to the store.
  SettingsOverlay overlay(stored, options.Settings);
  SceneState s;
  s.Settings = &overlay;
  LoadSettings(s);
  // The overlay dies when this function returns, so the returned copy must not keep a pointer to
  // it.
  s.Settings = nullptr;
  return s;
}

// Every field the reader fills, so a case can say which one it changes.
struct Loaded {
  std::string gravity, edge;
  double strength, bounciness;
  int count;
  double kaleido;
  std::int32_t speed;
  double adaptive, preset;
  bool everyScreen;
  // A defaulted comparison of every field lets one EXPECT_EQ check a whole load, so a case that
  // disturbs a field it did not mean to still fails.
  bool operator==(const Loaded&) const = default;
};

// Aggregate initialisation fills the fields in declaration order, so this list must follow
// Loaded's member order; swapping two fields of the same type would still compile and compare the
// wrong values.
Loaded Fields(const SceneState& s) {
  return {s.GravityMode, s.EdgeMode,  s.GravStrength, s.Bounciness, s.ElementCount,
          s.KaleidoOn,   s.SpeedLimit, s.AdaptiveOn,  s.Preset,     s.SceneOnEveryScreen};
}

// Lets gtest print both sides of a failed comparison of whole loads.
std::ostream& operator<<(std::ostream& os, const Loaded& l) {
  return os << l.gravity << " " << l.edge << " strength " << l.strength << " bounciness "
            << l.bounciness << " count " << l.count << " kaleido " << l.kaleido << " speed "
            << l.speed << " adaptive " << l.adaptive << " preset " << l.preset
            << (l.everyScreen ? " every screen" : " primary screen");
}

// A store that differs from every default and from what the cases set.
MemorySettings StoredSettings() {
  MemorySettings stored;
  // The keys are the store's own names ("gravstrngth", "bounce"). Because each value differs from
  // its default and from every case, an option that leaks into a field it does not own shows up as
  // a change from this baseline.
  stored.texts = {{"gravity", "flock"}, {"edge", "bounce"}, {"gravstrngth", "30"},
                  {"bounce", "40"},     {"elements", "60"}, {"kaleido", "0"},
                  {"speed", "10"},      {"adaptive", "1"},  {"preset", "2"},
                  {"screens", "primary"}};
  return stored;
}

// Each case starts from the baseline load and applies only its lambda's change. The later cases
// show that a double dash is taken like a single one and that a repeated option or flag keeps its
// last word: "-count 5 -count 7" gives 7, and "-kaleidoscope -no-kaleidoscope" gives 0.
TEST(CommandOptions, EachOptionSetsItsOwnSettingAndNothingElse) {
  const struct {
    std::vector<std::string> args;
    // Captureless lambdas convert to this plain function pointer, which is why the case table can
    // be a const array.
    void (*expect)(Loaded&);
  } cases[] = {
      {{"-gravity", "zero"}, [](Loaded& l) { l.gravity = "zero"; }},
      {{"-gravity", "strange"}, [](Loaded& l) { l.gravity = "strange"; }},
      {{"-edge", "warp"}, [](Loaded& l) { l.edge = "warp"; }},
      {{"-edge", "none"}, [](Loaded& l) { l.edge = "none"; }},
      {{"-strength", "100"}, [](Loaded& l) { l.strength = 100; }},
      {{"-strength", "1"}, [](Loaded& l) { l.strength = 1; }},
      {{"-bounce", "35"}, [](Loaded& l) { l.bounciness = 0.35; }},
      {{"-count", "0"}, [](Loaded& l) { l.count = 0; }},
      {{"-count", "200"}, [](Loaded& l) { l.count = 200; }},
      // The speed reader rounds halves to the even neighbour.
      {{"-speed", "20.5"}, [](Loaded& l) { l.speed = 20; }},
      {{"-speed", "21.5"}, [](Loaded& l) { l.speed = 22; }},
      {{"-speed", "0.5"}, [](Loaded& l) { l.speed = 0; }},
      {{"-speed", "50"}, [](Loaded& l) { l.speed = 50; }},
      // A settings program's slider may give any fraction: rounded once, to
      // the whole limit, not by way of the nearest half (21.5, then 22).
      {{"-speed", "21.3000"}, [](Loaded& l) { l.speed = 21; }},
      {{"-speed", "20.6"}, [](Loaded& l) { l.speed = 21; }},
      {{"-speed", "20.2"}, [](Loaded& l) { l.speed = 20; }},
      {{"-kaleidoscope"}, [](Loaded& l) { l.kaleido = 1; }},
      {{"-no-adaptive"}, [](Loaded& l) { l.adaptive = 0; }},
      {{"-preset", "waterfall"}, [](Loaded& l) { l.preset = 4; }},
      {{"-preset", "fireworks"}, [](Loaded& l) { l.preset = 1; }},
      {{"-preset", "zoneout"}, [](Loaded& l) { l.preset = 3; }},
      {{"-preset", "none"}, [](Loaded& l) { l.preset = 0; }},
      {{"-screens", "all"}, [](Loaded& l) { l.everyScreen = true; }},
      {{"--count", "5"}, [](Loaded& l) { l.count = 5; }},
      {{"-count", "5", "-count", "7"}, [](Loaded& l) { l.count = 7; }},
      {{"-kaleidoscope", "-no-kaleidoscope"}, [](Loaded& l) { l.kaleido = 0; }},
      {{"-count", "0", "-preset", "none", "-gravity", "norm"},
       [](Loaded& l) {
         // Three options in one run each set their own field; the rest keep the stored values.
         l.count = 0;
         l.preset = 0;
         l.gravity = "norm";
       }},
      // The front-end's options and the mode switch change no setting.
      {{"-root", "-fps"}, [](Loaded&) {}},
  };
  MemorySettings stored = StoredSettings();
  // The load with no options is the baseline that each case edits.
  const Loaded before = Fields(LoadedWith(stored, Read({})));
  for (const auto& c : cases) {
    std::string name;
    // The joined arguments only name the case in failure messages.
    for (const std::string& a : c.args) name += a + " ";
    const CommandOptions options = Read(c.args);
    // gtest evaluates the streamed message only when the check fails, so front() is reached only
    // when there is at least one complaint.
    EXPECT_TRUE(options.Complaints.empty()) << name << options.Complaints.front();
    Loaded expected = before;
    c.expect(expected);
    EXPECT_EQ(Fields(LoadedWith(stored, options)), expected) << name;
  }
  // Across every case the store received no writes; options only ever live in the overlay.
  EXPECT_EQ(stored.writes, 0);
}

// A refused value gives exactly one single-line complaint that begins with the option and states
// what it takes. The run has no settings and passes nothing on, yet the load still equals the
// stored baseline.
TEST(CommandOptions, AValueNotTakenIsSaidOnceAndTheStoredValueStands) {
  const struct {
    std::vector<std::string> args;
    const char* option;  // the option the line names
    // A phrase the complaint must contain, describing the range or the words the option accepts.
    const char* accepts;
  } cases[] = {
      {{"-count", "201"}, "-count", "a whole number from 0 to 200"},
      {{"-count", "-1"}, "-count", "a whole number from 0 to 200"},
      {{"-count", "abc"}, "-count", "a whole number from 0 to 200"},
      {{"-count", "5.5"}, "-count", "a whole number from 0 to 200"},
      {{"-count", ""}, "-count", "a whole number from 0 to 200"},
      {{"-count", "nan"}, "-count", "a whole number from 0 to 200"},
      {{"-count"}, "-count", "a whole number from 0 to 200"},
      {{"-strength", "0"}, "-strength", "a whole number from 1 to 100"},
      {{"-bounce", "101"}, "-bounce", "a whole number from 1 to 100"},
      {{"-speed", "0.4"}, "-speed", "a number from 0.5 to 50 in steps of 0.5"},
      {{"-speed", "50.5"}, "-speed", "a number from 0.5 to 50 in steps of 0.5"},
      {{"-speed", "1e999"}, "-speed", "a number from 0.5 to 50 in steps of 0.5"},
      {{"-gravity", "Norm"}, "-gravity", "one of norm, blackhole, flock, strange or zero"},
      {{"-screens", "both"}, "-screens", "one of all or primary"},
      {{"-edge", "flypaper"}, "-edge", "one of none, bounce, warp or curve"},
      {{"-preset", "3"}, "-preset", "one of none, fireworks, follow, zoneout or waterfall"},
  };
  MemorySettings stored = StoredSettings();
  const Loaded before = Fields(LoadedWith(stored, Read({})));
  for (const auto& c : cases) {
    const CommandOptions options = Read(c.args);
    // Only the option and its first value name the case; "-count" alone has no second word.
    const std::string name = c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : "");
    // ASSERT rather than EXPECT, so front() below is never called on an empty list.
    ASSERT_EQ(options.Complaints.size(), 1u) << name;
    const std::string& line = options.Complaints.front();
    // Position 0 means the complaint begins with the option's name.
    EXPECT_EQ(line.find(c.option), 0u) << line;
    EXPECT_NE(line.find(c.accepts), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_TRUE(options.Settings.empty()) << name;
    // A refused value still counts as settings given; otherwise the run would take itself to have
    // no settings and write the stored ones.
    EXPECT_TRUE(options.SettingsGiven) << name << ": the run would write the stored settings";
    // The refused value is swallowed, not passed on: "-count abc" leaves nothing in Rest.
    EXPECT_TRUE(options.Rest.empty()) << name;
    EXPECT_EQ(Fields(LoadedWith(stored, options)), before) << name;
  }
}

// A missing value is not taken from the next dashed word. Here "-gravity" is read as its own
// option and still sets zero, and "-root" after the bare "-strength" still reaches Rest.
TEST(CommandOptions, AMissingValueLeavesTheNextOptionItsOwn) {
  const CommandOptions options = Read({"-count", "-gravity", "zero", "-strength", "-root"});
  ASSERT_EQ(options.Complaints.size(), 2u);
  EXPECT_EQ(options.Complaints[0].find("-count needs a value"), 0u) << options.Complaints[0];
  EXPECT_EQ(options.Complaints[1].find("-strength needs a value"), 0u) << options.Complaints[1];
  using Settings = std::vector<std::pair<std::string, std::string>>;
  // Settings are key and value pairs in the store's key names; the two refused options add
  // nothing.
  EXPECT_EQ(options.Settings, (Settings{{"gravity", "zero"}}));
  EXPECT_EQ(options.Rest, std::vector<std::string>{"-root"});
}

// Words the reader does not own reach Rest in their order. A host option keeps its declared value
// with it, and a trailing "-window-id" with nothing after it passes on alone without complaint. An
// unknown dashed word is both complained of and passed on with the word after it, and "-no-"
// exists only for flags, so "-no-count" is unknown.
TEST(CommandOptions, WhatIsNotAnOptionPassesOnInOrder) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> rest;
    std::size_t complaints;
  } cases[] = {
      {{"/c", "-count", "5"}, {"/c"}, 0},
      {{"-count", "5", "/p", "1234"}, {"/p", "1234"}, 0},
      {{"-window-id", "0x200001", "-count", "5"}, {"-window-id", "0x200001"}, 0},
      {{"-root", "-preset", "follow", "-window-id"}, {"-root", "-window-id"}, 0},
      // A word with a dash is meant as an option: said, and passed on.
      {{"-cuont", "5"}, {"-cuont", "5"}, 1},
      {{"-nokaleidoscope"}, {"-nokaleidoscope"}, 1},
      {{"-no-count", "5"}, {"-no-count", "5"}, 1},
      // A dash and one letter is a mode switch of another spelling.
      {{"-s"}, {"-s"}, 0},
  };
  for (const auto& c : cases) {
    const CommandOptions options = Read(c.args);
    EXPECT_EQ(options.Rest, c.rest) << c.args.front();
    EXPECT_EQ(options.Complaints.size(), c.complaints) << c.args.front();
  }
}

// Help, version and the frame-rate switch are read into their own fields and never count as
// settings. Within a run the later of "-fps" and "-no-fps" wins, and a leading "/s" does not stop
// the others being read.
TEST(CommandOptions, HelpVersionAndFrameRateAreNoSettings) {
  const struct {
    std::vector<std::string> args;
    bool help, version, fps;
  } cases[] = {
      {{"-h"}, true, false, false},          {{"--help"}, true, false, false},
      {{"-help"}, true, false, false},       {{"--version"}, false, true, false},
      {{"-fps"}, false, false, true},        {{"--fps"}, false, false, true},
      {{"-fps", "-no-fps"}, false, false, false},
      {{"/s", "-fps", "--help"}, true, false, true},
  };
  for (const auto& c : cases) {
    const CommandOptions options = Read(c.args);
    EXPECT_EQ(options.WantsHelp, c.help) << c.args.front();
    EXPECT_EQ(options.WantsVersion, c.version) << c.args.front();
    EXPECT_EQ(options.ShowFrameRate, c.fps) << c.args.front();
    EXPECT_TRUE(options.Settings.empty()) << c.args.front();
    EXPECT_FALSE(options.SettingsGiven) << c.args.front();
    EXPECT_TRUE(options.Complaints.empty()) << c.args.front();
  }
}

// Feeding each option its own default word must load exactly what an empty store loads, so the
// option table's defaults and the reader's defaults cannot drift apart.
TEST(CommandOptions, EachDefaultIsTheSaversReaderDefault) {
  MemorySettings empty;
  const Loaded defaults = Fields(LoadedWith(empty, Read({})));
  for (const OptionSpec& option : Options()) {
    // An option with no key sets no stored value, so it has no reader default to match.
    if (option.Key.empty()) continue;
    std::vector<std::string> args;
    if (option.Kind == OptionKind::Flag) {
      // A flag's default is spelled by its form: on gives "-name" and off gives "-no-name".
      args = {(DefaultWord(option) == "on" ? "-" : "-no-") + std::string(option.Name)};
    } else {
      args = {"-" + std::string(option.Name), DefaultWord(option)};
    }
    const CommandOptions options = Read(args);
    // Exactly one setting shows that the default word was accepted and mapped to one key.
    ASSERT_EQ(options.Settings.size(), 1u) << option.Name;
    EXPECT_EQ(Fields(LoadedWith(empty, options)), defaults) << option.Name;
  }
}

TEST(SettingsOverlay, WritesStayInMemoryAndReadBack) {
  MemorySettings stored = StoredSettings();
  // The overlay starts holding preset 1 from the options, over a store holding "2".
  SettingsOverlay overlay(stored, {{"preset", "1"}});
  // The adaptive count after every fast frame, and Fireworks reading it.
  for (int n = 5; n <= 9; ++n) overlay.WriteSetting("elements", std::to_string(n));
  // The last write wins over the store's "60" and over the fallback.
  EXPECT_EQ(overlay.ReadSetting("elements", "125"), "9");
  overlay.WriteSetting("preset", "0");
  // A write replaces the value the options gave for the same key.
  EXPECT_EQ(overlay.ReadSetting("preset", "0"), "0");
  // A key the overlay does not hold falls through to the store's "flock".
  EXPECT_EQ(overlay.ReadSetting("gravity", "strange"), "flock");
  // When neither the overlay nor the store holds the key, the caller's fallback comes back.
  EXPECT_EQ(overlay.ReadSetting("nothing", "fallback"), "fallback");
  EXPECT_EQ(stored.writes, 0);
  // The store's contents are exactly as built: overlay writes never reach it.
  EXPECT_EQ(stored.texts, StoredSettings().texts);
  // A burst's look at the store as it is now reaches what another program
  // stored, for a key the overlay does not hold.
  stored.outside = {{"gravity", "zero"}, {"preset", "4"}};
  // "gravity" is not held by the overlay, so the current read reaches the store's outside value
  // "zero", not the stored "flock".
  EXPECT_EQ(overlay.ReadCurrentSetting("gravity", "strange"), "zero");
  // "preset" is held by the overlay, so its own "0" wins over the outside "4", and the store's
  // current read is not asked.
  EXPECT_EQ(overlay.ReadCurrentSetting("preset", "0"), "0");
  // Only the gravity read went to the store, hence a count of one.
  EXPECT_EQ(stored.currentReads, 1);
}

// A host's module has no stored settings: its options, then the saver's
// defaults (those of the module's description, checked below), and the
// adaptive count kept in memory only.
TEST(SettingsOverlay, AModuleGoesByItsOptionsAndTheSaversDefaultsAlone) {
  // A store that holds nothing, so the overlay sees only the options and the reader's fallbacks.
  NoStoredSettings none;
  MemorySettings empty;
  SettingsOverlay overlay(none, Read({"-count", "7", "-no-kaleidoscope"}).Settings);
  SceneState s;
  s.Settings = &overlay;
  LoadSettings(s);
  // The empty memory store gives the saver's defaults, and the case then changes just the two
  // fields its options set.
  Loaded expected = Fields(LoadedWith(empty, Read({})));
  expected.count = 7;
  expected.kaleido = 0;
  EXPECT_EQ(Fields(s), expected);
  overlay.WriteSetting("elements", "9");
  // The overlay keeps the write, even with nothing behind it to store it.
  EXPECT_EQ(overlay.ReadCurrentSetting("elements", "125"), "9");
  none.WriteSetting("gravity", "zero");
  // The empty store drops the write and answers with the caller's fallback.
  EXPECT_EQ(none.ReadCurrentSetting("gravity", "strange"), "strange");
}

// Paths are relative to the source tree named by VANTLUME_SOURCE_DIR. A failed open is a non-fatal
// expectation, so the test goes on and fails again on the content.
QString SourceFile(const char* path) {
  QFile file(QStringLiteral(VANTLUME_SOURCE_DIR "/") + QLatin1String(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  return QString::fromUtf8(file.readAll());
}

// Converts Qt text to std::string so it compares with the option table and prints in gtest
// messages.
std::string Text(QStringView s) { return s.toString().toStdString(); }

// The option and its value in an "arg" or "arg-set" of the description:
// "-count %" or "-gravity flock" or "-no-adaptive".
std::pair<std::string, std::string> Split(QStringView arg) {
  // Splits at the first blank only: "-gravity flock" gives {"-gravity", "flock"}, and
  // "-no-adaptive" gives {"-no-adaptive", ""}.
  const qsizetype blank = arg.indexOf(QLatin1Char(' '));
  if (blank < 0) return {Text(arg), ""};
  return {Text(arg.left(blank)), Text(arg.mid(blank + 1))};
}

// Walks the XML once. Sliders are matched to number options, checkboxes to flags, and each
// select's entries to an option's choices. At the end, the options the description offers must be
// exactly the options marked for modules.
TEST(ModuleDescription, EveryControlIsAnOptionWithItsRangeDefaultAndLabel) {
  QXmlStreamReader xml(SourceFile("packaging/vantlume.xml"));
  std::set<std::string> described;
  std::string select;        // the option of the open <select>
  std::string selectDefault;  // its entry without an arg-set
  // The ids of the open select's entries; as a set, a duplicate id is counted once.
  std::set<std::string> selectWords;
  // Taken means no complaint and nothing passed on, so the program consumes the arguments
  // entirely.
  const auto accepted = [](const std::vector<std::string>& args) {
    const CommandOptions options = Read(args);
    return options.Complaints.empty() && options.Rest.empty();
  };
  while (!xml.atEnd()) {
    xml.readNext();
    // At the close of a select, its collected default and word count are checked against the
    // option, then cleared so the next select starts empty.
    if (xml.isEndElement() && xml.name() == QLatin1String("select")) {
      // The select's name carries a leading dash; FindOption wants the bare name.
      const OptionSpec* option = FindOption(select.substr(1));
      ASSERT_NE(option, nullptr) << select;
      EXPECT_EQ(selectDefault, DefaultWord(*option)) << select << ": the entry without arg-set";
      EXPECT_EQ(selectWords.size(), option->Choices.size()) << select;
      described.insert(select);
      select.clear();
      selectDefault.clear();
      selectWords.clear();
      continue;
    }
    // Only start elements carry the attributes checked below.
    if (!xml.isStartElement()) continue;
    const auto a = xml.attributes();
    const std::string label = Text(a.value("_label"));
    if (xml.name() == QLatin1String("number")) {
      // A slider passes its value through the "%" placeholder, as in "-count %".
      const auto [name, value] = Split(a.value("arg"));
      EXPECT_EQ(value, "%") << name;
      // The size check keeps substr away from an empty or one-character arg.
      const OptionSpec* option = name.size() > 1 ? FindOption(name.substr(1)) : nullptr;
      ASSERT_NE(option, nullptr) << "not an option: " << name;
      EXPECT_EQ(a.value("type"), QLatin1String("slider")) << name;
      EXPECT_EQ(a.value("low").toDouble(), option->Low) << name;
      EXPECT_EQ(a.value("high").toDouble(), option->High) << name;
      // The default is compared as text, so "30" and "30.0" differ even though they are equal as
      // numbers.
      EXPECT_EQ(Text(a.value("default")), option->Default) << name;
      EXPECT_EQ(label, option->Label) << name;
      // The slider's ends and default must each be accepted by the parser, for example "-speed
      // 0.5".
      for (const QStringView v : {a.value("low"), a.value("high"), a.value("default")}) {
        EXPECT_TRUE(accepted({name, Text(v)})) << name << " " << Text(v);
      }
      described.insert(name);
    } else if (xml.name() == QLatin1String("boolean")) {
      // A checkbox names the argument either for being checked (arg-set) or for being cleared
      // (arg-unset).
      const bool setsIt = a.hasAttribute("arg-set");
      const auto [name, value] = Split(setsIt ? a.value("arg-set") : a.value("arg-unset"));
      EXPECT_EQ(value, "") << name;
      EXPECT_TRUE(accepted({name})) << name;
      // Checked passes -name when it is off by default; clear passes
      // -no-name when it is on.
      const std::string bare = setsIt ? name.substr(1) : name.substr(name.find("-no-") == 0 ? 4 : 1);
      const OptionSpec* option = FindOption(bare);
      ASSERT_NE(option, nullptr) << name;
      ASSERT_EQ(option->Kind, OptionKind::Flag) << name;
      EXPECT_EQ(DefaultWord(*option), setsIt ? "off" : "on") << name;
      // Catches an arg-unset spelled without the "-no-" prefix, which would otherwise pass the
      // lookup above.
      EXPECT_EQ(name, (setsIt ? "-" : "-no-") + bare);
      EXPECT_EQ(label, option->Label) << name;
      // Recorded as "-name", the same spelling as the offered set below.
      described.insert("-" + bare);
    } else if (xml.name() == QLatin1String("option") && !select.empty()) {
      const std::string id = Text(a.value("id"));
      selectWords.insert(id);
      // The entry without arg-set is the default; if several lack one, the last is kept.
      if (!a.hasAttribute("arg-set")) {
        selectDefault = id;
      } else {
        // The entry's "-option word" must name this select's option and this entry's id.
        const auto [name, value] = Split(a.value("arg-set"));
        EXPECT_EQ(name, select) << "one option per list";
        EXPECT_EQ(value, id) << name;
        EXPECT_TRUE(accepted({name, value})) << name << " " << value;
      }
      const OptionSpec* option = FindOption(select.substr(1));
      ASSERT_NE(option, nullptr) << select;
      bool labelled = false;
      for (const OptionChoice& choice : option->Choices) {
        // Matches when any choice has both this word and this label.
        labelled |= choice.Word == id && choice.Label == label;
      }
      EXPECT_TRUE(labelled) << select << " " << id << ": " << label;
    } else if (xml.name() == QLatin1String("select")) {
      // Opens a select. Its entries are only counted while this name is set.
      select = "-" + Text(a.value("id"));
    }
  }
  // A malformed description would otherwise end the loop early and look like one with fewer
  // controls.
  ASSERT_FALSE(xml.hasError()) << Text(xml.errorString());
  std::set<std::string> offered;
  // A host's window shows one scene whatever the screens are.
  for (const OptionSpec& option : Options()) {
    // Only options marked for modules are expected in the description.
    if (option.ForModules) offered.insert("-" + std::string(option.Name));
  }
  // Set equality: every control is a module option, and every module option has a control.
  EXPECT_EQ(described, offered);
}

TEST(ManualPage, ListsTheOptionsAsTheProgramTakesThem) {
  const QString page = SourceFile("packaging/vantlume.6");
  // The newlines on both sides make this match only a whole heading line.
  const qsizetype start = page.indexOf(QLatin1String("\n.SH OPTIONS\n"));
  ASSERT_GE(start, 0) << "no OPTIONS section";
  // The body starts on the line after the heading.
  const qsizetype body = page.indexOf(QLatin1Char('\n'), start + 1) + 1;
  // The next section heading ends the options section.
  const qsizetype end = page.indexOf(QLatin1String("\n.SH "), body);
  // The text between the heading and the next section, up to a paragraph
  // of its own after the list, is the table's.
  QString list = page.mid(body, end - body + 1);
  const qsizetype after = list.indexOf(QLatin1String("\n.PP\n"));
  // Cut after the newline that ends the table, so the trailing paragraph is left out.
  if (after >= 0) list.truncate(after + 1);
  // The table must match the generated manual text character for character.
  EXPECT_EQ(list.toStdString(), OptionsManual());
}

// The window a host names: -window-id first, then $XSCREENSAVER_WINDOW,
// then -root; whatever is no X window id is refused with a line that names
// it, quoted so that it cannot upset the terminal.
TEST(HostRequest, NamesTheWindowOrSaysWhyNot) {
  struct Case {
    QStringList arguments;
    QByteArray environment;
    std::optional<quint32> window;  // nothing: no host window at all
    bool root;
    std::string refusal;
  };
  // The cases show the following. A -window-id with a valid id beats the environment and clears
  // -root. An environment id beats -root even when both are given. Blanks around a decimal id are
  // accepted. Zero, anything over 32 bits, a sign, a bare "0x" or trailing letters are refused.
  // Control characters and quotes are shown as \x escapes, and a long value is cut to 60
  // characters followed by "...". A refusal still yields a request, with window 0 and root false.
  const std::vector<Case> cases = {
      {{"/s"}, "", std::nullopt, false, ""},
      {{"-root"}, "", 0, true, ""},
      {{"-root", "-stored-settings"}, "0x200010", 0x200010, false, ""},
      {{}, " 2097168 ", 2097168, false, ""},
      {{"-window-id", "0x2A", "-root"}, "wayland-token", 0x2A, false, ""},
      {{"-root"}, "wayland-embed:4f2a",
       0, false,
       "XSCREENSAVER_WINDOW holds \"wayland-embed:4f2a\", which is not an X window id; "
       "only X window ids (decimal or 0x hex) are taken"},
      {{}, "0", 0, false,
       "XSCREENSAVER_WINDOW holds \"0\", which is not an X window id; "
       "only X window ids (decimal or 0x hex) are taken"},
      {{}, "0x100000000", 0, false,
       "XSCREENSAVER_WINDOW holds \"0x100000000\", which is not an X window id; "
       "only X window ids (decimal or 0x hex) are taken"},
      {{}, "\x1b]0;x\x07\"", 0, false,
       "XSCREENSAVER_WINDOW holds \"\\x1B]0;x\\x07\\x22\", which is not an X window id; "
       "only X window ids (decimal or 0x hex) are taken"},
      {{}, QByteArray(100, 'a'), 0, false,
       "XSCREENSAVER_WINDOW holds \"" + std::string(60, 'a') +
           "\"..., which is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id", "abc"}, "0x2A", 0, false,
       "-window-id \"abc\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id"}, "", 0, false, "-window-id needs an X window id"},
      // A leading zero is a decimal digit: no octal.
      {{"-window-id", "010"}, "", 10, false, ""},
      {{}, "0020971520", 20971520, false, ""},
      {{"-window-id", "0X1a2B"}, "", 0x1A2B, false, ""},
      {{"-window-id", "0000000000004294967295"}, "", 0xFFFFFFFFu, false, ""},
      {{"-window-id", "018"}, "", 18, false, ""},
      {{"-window-id", "0x"}, "", 0, false,
       "-window-id \"0x\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id", "+42"}, "", 0, false,
       "-window-id \"+42\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id", "0x-2"}, "", 0, false,
       "-window-id \"0x-2\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id", "4294967296"}, "", 0, false,
       "-window-id \"4294967296\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
      {{"-window-id", "12ab"}, "", 0, false,
       "-window-id \"12ab\" is not an X window id; only X window ids (decimal or 0x hex) are taken"},
  };
  for (const Case& c : cases) {
    const std::string name = c.arguments.join(' ').toStdString() + " / " + c.environment.toStdString();
    const std::optional<HostRequest> host = HostRequestFrom(c.arguments, c.environment);
    // No request at all, as for "/s" alone, is distinct from a refused one.
    ASSERT_EQ(host.has_value(), c.window.has_value()) << name;
    if (!host) continue;
    // Window 0 with root false marks a refusal; with root true it is the root window.
    EXPECT_EQ(host->Window, *c.window) << name;
    EXPECT_EQ(host->Root, c.root) << name;
    EXPECT_EQ(host->Refusal, c.refusal) << name;
  }
}

// The completion's word lists: after each option that takes a value, the
// words it offers (none for a number), and the words it offers in place of
// an option.
TEST(BashCompletion, OffersTheOptionsAndTheWordsTheProgramTakes) {
  const std::string script = SourceFile("packaging/vantlume.bash-completion").toStdString();
  std::map<std::string, std::set<std::string>> afterOption;
  // Group 1 is a case label, its names split by "|", as in "-gravity)". Group 2 is the quoted
  // compgen word list. That group is optional, so a number option's case with an empty COMPREPLY
  // yields no words.
  const std::regex valueCase(R"(\n\s*(-[-a-z| ]+)\) COMPREPLY=\((?:\$\(compgen -W '([^']*)')?)");
  for (std::sregex_iterator it(script.begin(), script.end(), valueCase), end; it != end; ++it) {
    std::istringstream names((*it)[1].str()), words((*it)[2].str());
    std::set<std::string> offered{std::istream_iterator<std::string>(words), {}};
    for (std::string name; names >> name;) {
      // A spaced "|" becomes its own token and is skipped; a name in two cases keeps the later
      // case's words.
      if (name != "|") afterOption[name] = offered;
    }
  }
  std::smatch inPlace;
  // The compgen list after esac holds the words offered where an option is expected, not a value.
  ASSERT_TRUE(std::regex_search(script, inPlace, std::regex(R"(esac\s+COMPREPLY=\(\$\(compgen -W '([^']*)')")));
  std::istringstream listed(inPlace[1].str());
  const std::set<std::string> options{std::istream_iterator<std::string>(listed), {}};

  // The switches and the front-end's own: help, and starting when idle.
  std::set<std::string> expected = {"/s",   "/c",        "/p",          "-h",           "--help",
                                    "--version", "--idle-after", "--autostart", "--no-autostart",
                                    "--idle-status"};
  // Host options must be offered too, and one that takes a value, such as a window id, must offer
  // no words.
  for (const FrontEndOption& host : kHostOptions) {
    expected.insert(std::string(host.Name));
    if (host.Values > 0) {
      EXPECT_EQ(afterOption[std::string(host.Name)], std::set<std::string>{});
    }
  }
  for (const OptionSpec& option : Options()) {
    const std::string name = "-" + std::string(option.Name);
    expected.insert(name);
    // A flag is offered in both spellings and must have no case of its own for a value.
    if (option.Kind == OptionKind::Flag) {
      expected.insert("-no-" + std::string(option.Name));
      EXPECT_EQ(afterOption.count(name), 0u) << name << " takes no value";
      continue;
    }
    std::set<std::string> words;
    // A number option has no choices, so its case must offer no words; a word option must offer
    // exactly its choices.
    for (const OptionChoice& choice : option.Choices) words.insert(std::string(choice.Word));
    ASSERT_EQ(afterOption.count(name), 1u) << name << ": nothing said about its value";
    EXPECT_EQ(afterOption[name], words) << name;
  }
  // The list offered in place of an option must be exactly the switches, the host's options and
  // every option spelling, with nothing extra or missing.
  EXPECT_EQ(options, expected);
}

}  // namespace
}  // namespace vantlume
