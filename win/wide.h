#pragma once
// Texts as the Windows API takes them.

#include <string>
#include <string_view>

namespace vantlume {

// UTF-8 as UTF-16; an invalid sequence becomes U+FFFD.
std::wstring Wide(std::string_view text);

}  // namespace vantlume
