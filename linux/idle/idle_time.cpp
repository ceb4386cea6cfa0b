#include "idle/idle_time.h"

#include <charconv>

namespace vantlume {

std::optional<std::chrono::seconds> ParseIdleTime(std::string_view text) {
  long long count = 0;
  const char* end = text.data() + text.size();
  const auto [rest, error] = std::from_chars(text.data(), end, count);
  if (error != std::errc() || rest == text.data()) return std::nullopt;
  const std::string_view unit(rest, static_cast<std::size_t>(end - rest));
  long long perUnit = 0;
  if (unit == "s") {
    perUnit = 1;
  } else if (unit.empty() || unit == "m") {
    perUnit = 60;
  } else if (unit == "h") {
    perUnit = 3600;
  } else {
    return std::nullopt;
  }
  // Compared before multiplying, so a huge count cannot wrap round.
  if (count < 1 || count > kLongestIdleTime.count() / perUnit) return std::nullopt;
  return std::chrono::seconds(count * perUnit);
}

std::string IdleTimeText(std::chrono::seconds time) {
  const long long seconds = time.count();
  if (seconds % 3600 == 0) return std::to_string(seconds / 3600) + "h";
  if (seconds % 60 == 0) return std::to_string(seconds / 60) + "m";
  return std::to_string(seconds) + "s";
}

}  // namespace vantlume
