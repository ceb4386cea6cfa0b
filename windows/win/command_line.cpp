#include "win/command_line.h"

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

}  // namespace vantlume
