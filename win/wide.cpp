/*
 * Converts UTF-8 text to UTF-16 in two passes: the first measures the length, the second writes
 * the characters.
 */
#include "win/wide.h"

#include <windows.h>

namespace vantlume {

std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), n);
  return wide;
}

}  // namespace vantlume
