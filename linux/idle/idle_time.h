#pragma once
// The idle time the watcher waits for, as the command line gives it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace vantlume {

// The X server keeps its screen-saver time in seconds in a signed 16-bit
// field (at most 9 h 6 min); every desktop takes up to this.
inline constexpr std::chrono::seconds kLongestIdleTime{9 * 3600};

// "90s", "5m", "2h", or a bare whole number of minutes; from one second to
// kLongestIdleTime. Nothing for any other text.
std::optional<std::chrono::seconds> ParseIdleTime(std::string_view text);

// The shortest text ParseIdleTime reads as the same time: "90s", "5m", "2h".
std::string IdleTimeText(std::chrono::seconds time);

}  // namespace vantlume
