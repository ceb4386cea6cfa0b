/*
 * Provides the dialog's outside targets: a shell opener, the web and support-mail addresses built
 * from build-time macros, and the instructions page copied from an RCDATA resource into a
 * temporary folder, since the page has to be a file on disk before it can be opened.
 */
#include "win/links.h"

#include <shellapi.h>

#include <cstdio>
#include <string_view>

#include "win/wide.h"

#if !defined(VANTLUME_WEB_ADDRESS) || !defined(VANTLUME_SUPPORT_MAILBOX)
#error "VANTLUME_WEB_ADDRESS and VANTLUME_SUPPORT_MAILBOX come from CMake"
#endif

namespace vantlume {

namespace {
// The bytes of an RCDATA resource of this module; empty when there is none.
std::string_view ResourceBytes(HMODULE module, int resource) {
  // Each step yields null when the one before it failed, so a missing or unloadable resource ends
  // as an empty view.
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(resource), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
  HGLOBAL loaded = found != nullptr ? LoadResource(module, found) : nullptr;
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return {};
  // The view points into the loaded module and stays valid while the module is loaded.
  return {static_cast<const char*>(data), SizeofResource(module, found)};
}
}  // namespace

LinkOpener ShellOpener() {
  return [](HWND owner, const std::wstring& target) {
    ShellExecuteW(owner, nullptr, target.c_str(), nullptr, L"C:\\", SW_SHOWNORMAL);
  };
}

std::wstring WebPageAddress() { return Wide(VANTLUME_WEB_ADDRESS); }

std::wstring SupportMailAddress() {
  return L"mailto:" + Wide(VANTLUME_SUPPORT_MAILBOX) + L"?subject=Screensaver";
}

std::wstring InstructionsFolder() {
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  // GetTempPathW returns the length without the terminator, or a larger needed size when the
  // buffer is too short; in either failure case the current folder is used instead.
  std::wstring folder = n > 0 && n <= MAX_PATH ? std::wstring(temp, n) : std::wstring(L".\\");
  if (folder.back() != L'\\') folder += L'\\';
  return folder + L"Vantlume";
}

std::optional<std::wstring> WriteInstructionsPage(HMODULE module, const std::wstring& folder) {
  const std::string_view page = ResourceBytes(module, kInstructionsPage);
  // Built before the checks so that the stderr line can name it on every failure.
  const std::wstring path = folder + L"\\en_instructions.htm";
  const char* failure = nullptr;
  if (page.empty()) {
    failure = "the program carries no instructions page";
  } else if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    failure = "cannot make the folder for the instructions page";
  } else {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // A short write counts as a failure.
    const bool ok = file != INVALID_HANDLE_VALUE &&
                    WriteFile(file, page.data(), DWORD(page.size()), &written, nullptr) &&
                    written == page.size();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    if (!ok) {
      // Removes a partly written file so no truncated page is left behind.
      DeleteFileW(path.c_str());
      failure = "cannot write the instructions page";
    }
  }
  if (failure != nullptr) {
    std::fprintf(stderr, "vantlume: %s (%ls)\n", failure, path.c_str());
    return std::nullopt;
  }
  return path;
}

}  // namespace vantlume
