/*
 * Turns stored setting texts into numbers and fills a scene with them. Each reader passes its
 * fallback to the store as text, parses what comes back and falls back to the number itself when
 * that fails. The element and speed readers then round and bound the value.
 */
#include "settings/readers.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

#include "base/rounding.h"

namespace vantlume {

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string FormatNumber(double value) {
  // The fallbacks are whole numbers; write them as the store would.
  return std::to_string(ToWholeInRange(value, INT32_MIN, INT32_MAX));
}
}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  // The sign is taken here because from_chars accepts no leading '+'.
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  // Only digits and a point may start it: no second sign, no "inf", "nan" or hex.
  if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) ||
                        text.front() == '.')) {
    return std::nullopt;
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
  // All of the text must be used: "12abc" gives nothing, "1e3" gives 1000, "-.5" gives -0.5.
  if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

double ReadNumber(SettingsPort& store, std::string_view key, double fallback) {
  return ParseNumber(store.ReadSetting(key, FormatNumber(fallback))).value_or(fallback);
}

int ReadElementCount(SettingsPort& store, int fallback) {
  // Half to even: 80.5 becomes 80 and 81.5 becomes 82 before the bound.
  const double n = RoundHalfEven(ReadNumber(store, "elements", fallback));
  return ToWholeInRange(n, 0, kMaxElements);
}

std::int32_t ReadSpeedLimit(SettingsPort& store, double fallback) {
  const double n = RoundHalfEven(ReadNumber(store, "speed", fallback));
  // A negative text such as "-3" reads as 0.
  return ToWholeInRange(n, 0, INT32_MAX);
}

void LoadSettings(SceneState& s) {
  // s.Settings must already point at a store.
  SettingsPort& store = *s.Settings;
  s.GravityMode = store.ReadSetting("gravity", "strange");
  s.EdgeMode = store.ReadSetting("edge", "curve");
  s.GravStrength = ReadNumber(store, "gravstrngth", 50);
  // Stored as a percentage: "100" gives a bounciness of 1.
  s.Bounciness = ReadNumber(store, "bounce", 100) / 100;
  s.ElementCount = ReadElementCount(store, 80);
  s.KaleidoOn = ReadNumber(store, "kaleido", 1);
  s.SpeedLimit = ReadSpeedLimit(store, 50);
  s.AdaptiveOn = ReadNumber(store, "adaptive", 1);
  s.Preset = ReadNumber(store, "preset", 0);
}

}  // namespace vantlume
