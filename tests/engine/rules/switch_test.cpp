// The screen-saver switch and the program's start in its order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rules/switch.h"

namespace vantlume {
namespace {

using Mode = SaverSwitch::Mode;

// Table cases show the rules: letter case is ignored, and empty, unknown or blank-led lines fall
// back to Run. Preview needs a nonzero numeric handle after blanks or a colon, or it ends. A
// Configure switch stays Configure even with a bad handle, which then leaves the owner at 0.
TEST(ReadSwitch, ModesAndWindowHandles) {
  struct Case {
    const char* line;
    Mode mode;
    std::uintptr_t window;
  };
  const Case cases[] = {
      {"/s", Mode::Run, 0},
      {"/S", Mode::Run, 0},
      {"", Mode::Run, 0},
      {"-s", Mode::Run, 0},
      {"/a 1234", Mode::Run, 0},
      {" /p 1234", Mode::Run, 0},  // a blank first: not the preview switch
      {"/p 1234", Mode::Preview, 1234},
      {"/P:5678", Mode::Preview, 5678},
      {"/p   99", Mode::Preview, 99},
      {"/p", Mode::End, 0},
      {"/p:", Mode::End, 0},
      {"/p window", Mode::End, 0},
      {"/p 0", Mode::End, 0},
      {"/p 99999999999999999999999", Mode::End, 0},  // no handle is that long
      {"/c", Mode::Configure, 0},
      {"/C:4321", Mode::Configure, 4321},
      {"/c 4321", Mode::Configure, 4321},
      {"/c:window", Mode::Configure, 0},  // no owner: the dialog stands alone
      {"/c 99999999999999999999999", Mode::Configure, 0},
  };
  // Each failing expectation is tagged with its input line, so one bad row is named among the
  // rest.
  for (const Case& c : cases) {
    const SaverSwitch s = ReadSwitch(c.line);
    EXPECT_EQ(s.What, c.mode) << c.line;
    EXPECT_EQ(s.Window, c.window) << c.line;
  }
}

TEST(CommandHead, FirstTwoCharactersWithLettersUpperCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"/s", "/S"}, {"/", "/"}, {"", ""}, {"/c:12", "/C"}, {"ab", "AB"},
      // A character beyond ASCII is one character, kept as it is.
      {"/\xC3\xA9x", "/\xC3\xA9"}, {"\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"}};
  // For example "/c:12" gives "/C": only two characters are kept, and only letters change case.
  for (const auto& [line, head] : cases) EXPECT_EQ(CommandHead(line), head) << line;
}

// Says what was asked of it, one word a step.
class ScriptedProgram final : public ProgramPort {
 public:
  // Returns the settable result, so a case can make saving the settings fail.
  bool Configure(std::uintptr_t owner) override {
    steps.push_back("Configure " + std::to_string(owner));
    return saves;
  }
  bool StartSaver(std::uintptr_t window) override {
    steps.push_back("Start " + std::to_string(window));
    return starts;
  }
  // Returns 7, a status neither 0 nor 1, so a result of 7 proves it came through Run.
  int Run() override {
    steps.push_back("Run");
    return 7;
  }
  bool saves = true;
  bool starts = true;
  std::vector<std::string> steps;
};

// From the cases: End takes no step and returns 0. A saved Configure goes on to start with window
// 0. A failed save stops with 0, and a failed start skips Run and returns 1.
TEST(RunSwitch, TakesTheStepsTheSwitchAsksFor) {
  struct Case {
    const char* line;
    bool saves, starts;
    std::vector<std::string> steps;
    int status;
  };
  const Case cases[] = {
      {"/s", true, true, {"Start 0", "Run"}, 7},
      {"/p", true, true, {}, 0},
      {"/p 55", true, true, {"Start 55", "Run"}, 7},
      {"/c:9", true, true, {"Configure 9", "Start 0", "Run"}, 7},
      {"/c", false, true, {"Configure 0"}, 0},
      {"/s", true, false, {"Start 0"}, 1},
      {"/c", true, false, {"Configure 0", "Start 0"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // A fresh program per case keeps steps from piling up across rows.
    ScriptedProgram program;
    program.saves = c.saves;
    program.starts = c.starts;
    EXPECT_EQ(RunSwitch(ReadSwitch(c.line), program), c.status);
    EXPECT_EQ(program.steps, c.steps);
  }
}

}  // namespace
}  // namespace vantlume
