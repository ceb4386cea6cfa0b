#include "win/command_line.h"

#include <cstdint>

namespace vantlume {

namespace {
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
}  // namespace

std::wstring_view CommandTail(std::wstring_view commandLine) {
  std::size_t i = 0;
  // The program's name: up to the closing quote when it starts with one, as
  // Windows writes paths with blanks, else up to the first blank.
  if (!commandLine.empty() && commandLine[0] == L'"') {
    const std::size_t close = commandLine.find(L'"', 1);
    i = close == std::wstring_view::npos ? commandLine.size() : close + 1;
  }
  while (i < commandLine.size() && !IsBlank(commandLine[i])) ++i;
  while (i < commandLine.size() && IsBlank(commandLine[i])) ++i;
  return commandLine.substr(i);
}

std::string CommandHead(std::wstring_view tail) {
  std::string head;
  for (wchar_t c : tail.substr(0, 2)) {
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
    // Anything outside ASCII cannot be a switch letter; keep its place.
    head += c < 0x80 ? static_cast<char>(c) : '?';
  }
  return head;
}

namespace {
// The window handle after a switch, blanks or a colon between; 0 when there
// is none or it is too long to be one.
std::uintptr_t HandleAfter(std::wstring_view tail) {
  std::wstring_view rest = tail.substr(2);
  if (!rest.empty() && rest[0] == L':') rest.remove_prefix(1);
  while (!rest.empty() && IsBlank(rest[0])) rest.remove_prefix(1);
  std::uintptr_t window = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= L'0' && rest[digits] <= L'9'; ++digits) {
    const auto digit = static_cast<std::uintptr_t>(rest[digits] - L'0');
    if (window > (UINTPTR_MAX - digit) / 10) return 0;
    window = window * 10 + digit;
  }
  return window;
}
}  // namespace

SaverSwitch ReadSwitch(std::wstring_view tail) {
  const std::string head = CommandHead(tail);
  // The settings dialog belongs to the window named, when there is one.
  if (head == "/C") return {SaverSwitch::Mode::Configure, HandleAfter(tail)};
  if (head != "/P") return {SaverSwitch::Mode::Run, 0};
  const std::uintptr_t window = HandleAfter(tail);
  if (window == 0) return {SaverSwitch::Mode::End, 0};
  return {SaverSwitch::Mode::Preview, window};
}

}  // namespace vantlume
