#pragma once
// The command line Windows starts a saver with: what follows the program's
// name, as the switch is read (/s runs it, /p HWND or /p:HWND draws it into
// the preview window of that handle, /c or /c:HWND asks for the settings).
// Std only, so its tests need no window.

#include <string_view>

namespace vantlume {

// The command line after the program's name and the blanks that follow it.
std::wstring_view CommandTail(std::wstring_view commandLine);

}  // namespace vantlume
