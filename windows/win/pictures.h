#pragma once
// The pictures the saver carries in its resources, decoded by the Windows
// Imaging Component.

#include "rules/saver_run.h"

namespace vantlume {

// The program's icon (an ICON resource).
inline constexpr int kProgramIcon = 100;

// Resource numbers of the pictures (RCDATA, PNG files).
inline constexpr int kBackgroundPicture = 101;
inline constexpr int kSpriteSheetPicture = 102;
inline constexpr int kCreditsPicture = 103;
inline constexpr int kBannerPicture = 104;

// The built-in picture of that resource number, or the file of that name in
// the folder that VANTLUME_PICTURES names when it is set: other pictures can
// be tried without a build, and a test can make start-up fail. Throws
// std::runtime_error when it cannot be had. COM must be initialised.
Picture LoadPicture(int resource, const wchar_t* fileName);

}  // namespace vantlume
