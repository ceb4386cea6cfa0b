#include "rules/switch.h"

namespace vantlume {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The length of the UTF-8 character that starts with `lead`.
std::size_t CharacterLength(unsigned char lead) {
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  return 4;
}

// The window handle after a switch, blanks or a colon between; 0 when there
// is none or it is too long to be one.
std::uintptr_t HandleAfter(std::string_view commandLine) {
  std::string_view rest = commandLine.substr(2);
  if (!rest.empty() && rest[0] == ':') rest.remove_prefix(1);
  while (!rest.empty() && IsBlank(rest[0])) rest.remove_prefix(1);
  std::uintptr_t window = 0;
  for (std::size_t i = 0; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uintptr_t>(rest[i] - '0');
    if (window > (UINTPTR_MAX - digit) / 10) return 0;
    window = window * 10 + digit;
  }
  return window;
}
}  // namespace

std::string CommandHead(std::string_view commandLine) {
  std::string head;
  std::size_t at = 0;
  for (int characters = 0; characters < 2 && at < commandLine.size(); ++characters) {
    const std::size_t length = CharacterLength(static_cast<unsigned char>(commandLine[at]));
    std::string_view character = commandLine.substr(at, length);
    at += character.size();
    if (character.size() == 1 && character[0] >= 'a' && character[0] <= 'z') {
      head += static_cast<char>(character[0] - 'a' + 'A');
    } else {
      head += character;
    }
  }
  return head;
}

SaverSwitch ReadSwitch(std::string_view commandLine) {
  const std::string head = CommandHead(commandLine);
  if (head == "/C") return {SaverSwitch::Mode::Configure, HandleAfter(commandLine)};
  if (head != "/P") return {SaverSwitch::Mode::Run, 0};
  const std::uintptr_t window = HandleAfter(commandLine);
  if (window == 0) return {SaverSwitch::Mode::End, 0};
  return {SaverSwitch::Mode::Preview, window};
}

int RunSwitch(const SaverSwitch& what, ProgramPort& program) {
  switch (what.What) {
    case SaverSwitch::Mode::End:
      return 0;
    case SaverSwitch::Mode::Configure:
      // Cancel ends here, writing nothing; Save runs the saver with what it wrote.
      if (!program.Configure(what.Window)) return 0;
      break;
    case SaverSwitch::Mode::Run:
    case SaverSwitch::Mode::Preview:
      break;
  }
  const std::uintptr_t window = what.What == SaverSwitch::Mode::Preview ? what.Window : 0;
  if (!program.StartSaver(window)) return 1;
  return program.Run();
}

}  // namespace vantlume
