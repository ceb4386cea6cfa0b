#pragma once
// Texts as the Windows API takes them.

#include <string>
#include <string_view>

namespace vantlume {

// UTF-8 as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Wide(std::string_view text);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view text);

}  // namespace vantlume
