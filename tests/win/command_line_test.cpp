/*
 * Checks how the saver reads its command line in three steps. CommandTail drops the program name,
 * quoted or not, and the blanks after it. ReadSwitch turns the tail that is left into a mode and a
 * window handle. CommandHead gives the tail's first two characters upper-cased. An unclosed quote
 * or an empty line leaves an empty tail, and an empty tail reads as Run.
 */
#include <gtest/gtest.h>

#include "win/command_line.h"

namespace vantlume {
namespace {

using Mode = SaverSwitch::Mode;

TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  };
  const Case cases[] = {
      {L"vantlume.scr /s", L"/s"},
      {L"\"C:\\Program Files\\Vantlume\\vantlume.scr\" /p 1234", L"/p 1234"},
      {L"\"C:\\saver with blanks.scr\"   /c:42", L"/c:42"},
      {L"C:\\WINDOWS\\vantlume.scr", L""},
      {L"\"C:\\unclosed quote /s", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(CommandTail(c.line), c.tail) << c.line;
}

// A preview switch without a usable nonzero handle gives End. A configure switch with an unusable
// handle still gives Configure, with handle 0, so the dialog opens without an owner.
TEST(ReadSwitch, ModesAndPreviewHandles) {
  struct Case {
    const wchar_t* tail;
    Mode mode;
    std::uintptr_t window;
  };
  const Case cases[] = {
      {L"/s", Mode::Run, 0},
      {L"/S", Mode::Run, 0},
      {L"", Mode::Run, 0},
      {L"-s", Mode::Run, 0},
      {L"/a 1234", Mode::Run, 0},
      {L" /p 1234", Mode::Run, 0},  // a blank first: not the preview switch
      {L"/p 1234", Mode::Preview, 1234},
      {L"/P:5678", Mode::Preview, 5678},
      {L"/p   99", Mode::Preview, 99},
      {L"/p", Mode::End, 0},
      {L"/p:", Mode::End, 0},
      {L"/p window", Mode::End, 0},
      {L"/p 0", Mode::End, 0},
      {L"/p 99999999999999999999999", Mode::End, 0},  // no handle is that long
      {L"/c", Mode::Configure, 0},
      {L"/C:4321", Mode::Configure, 4321},
      {L"/c 4321", Mode::Configure, 4321},
      {L"/c:window", Mode::Configure, 0},  // no owner: the dialog stands alone
      {L"/c 99999999999999999999999", Mode::Configure, 0},
  };
  for (const Case& c : cases) {
    const SaverSwitch s = ReadSwitch(c.tail);
    EXPECT_EQ(s.What, c.mode) << c.tail;
    EXPECT_EQ(s.Window, c.window) << c.tail;
  }
}

TEST(CommandHead, FirstTwoCharactersUpperCased) {
  EXPECT_EQ(CommandHead(L"/s"), "/S");
  EXPECT_EQ(CommandHead(L"/"), "/");
  EXPECT_EQ(CommandHead(L""), "");
  // Only the first two characters count, and one outside ASCII comes back as a question mark
  // instead of being upper-cased.
  EXPECT_EQ(CommandHead(L"/\u00e9x"), "/?");
}

}  // namespace
}  // namespace vantlume
