#pragma once
// The screen-saver switches Windows starts a saver with: /s runs it, /p HWND
// (or /p:HWND) draws it into the preview window of that handle, /c (or
// /c:HWND) asks for the settings. Std only, so its tests need no window.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantlume {

// The command line after the program's name and the blanks that follow it.
std::wstring_view CommandTail(std::wstring_view commandLine);

// The first two characters of the tail, upper-cased (ASCII letters only).
std::string CommandHead(std::wstring_view tail);

struct SaverSwitch {
  enum class Mode { Run, Preview, Configure, End };
  Mode What = Mode::Run;
  // For Preview, the window to draw in; for Configure, the window that owns
  // the dialog (0: none). A handle as a number.
  std::uintptr_t Window = 0;
};

// "/P" with a window handle after it (blanks or a colon between) previews,
// "/P" without one ends at once, "/C" configures (with or without its
// owner's handle), anything else runs.
SaverSwitch ReadSwitch(std::wstring_view tail);

}  // namespace vantlume
