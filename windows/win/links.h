#pragma once
// The dialog's three outside targets and the shell that opens them.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>

namespace vantlume {

// Resource number of the instructions page (RCDATA).
inline constexpr int kInstructionsPage = 105;

// Hands a target to the program that handles it; the result is not looked at.
using LinkOpener = std::function<void(HWND owner, const std::wstring& target)>;

// ShellExecuteW with the shell's default action and C:\ as working folder.
LinkOpener ShellOpener();

// The project's web page and a new mail to support with the subject
// "Screensaver", as set when the program is configured.
std::wstring WebPageAddress();
std::wstring SupportMailAddress();

// Writes the instructions page the program carries into `folder` (made when
// missing) and gives its path; nothing, and one line on stderr, when it
// cannot. Written afresh each time, so a page left by an older version is
// replaced.
std::optional<std::wstring> WriteInstructionsPage(HMODULE module, const std::wstring& folder);

// %TEMP%\Vantlume: the page has to be a file for the browser to open it.
std::wstring InstructionsFolder();

}  // namespace vantlume
