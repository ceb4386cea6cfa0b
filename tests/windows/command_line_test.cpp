/*
 * Checks the two helpers that read the saver's switch: CommandTail drops the program name, quoted
 * or bare, with the blanks after it, and Utf8 turns the wide tail into narrow bytes.
 */
#include <gtest/gtest.h>

#include "win/command_line.h"
#include "win/wide.h"

namespace vantlume {
namespace {

TEST(CommandTail, SkipsTheProgramNameAndTheBlanksAfterIt) {
  struct Case {
    const wchar_t* line;
    const wchar_t* tail;
  };
  // An opening quote with no closing one leaves no tail, even with a switch after it.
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

TEST(Utf8, ConvertsTheTailAsTheSwitchIsRead) {
  EXPECT_EQ(Utf8(L"/c:42"), "/c:42");
  EXPECT_EQ(Utf8(L"/\u00e9x"), "/\xC3\xA9x");
  EXPECT_EQ(Utf8(L"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8(std::wstring(1, wchar_t(0xD800)) + L"s"), "\xEF\xBF\xBDs");
  EXPECT_EQ(Utf8(L""), "");
}

}  // namespace
}  // namespace vantlume
