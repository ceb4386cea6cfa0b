#include "settings/overlay.h"

namespace vantlume {

SettingsOverlay::SettingsOverlay(SettingsPort& stored,
                                 const std::vector<std::pair<std::string, std::string>>& given)
    : stored_(stored), texts_(given.begin(), given.end()) {}

std::string SettingsOverlay::ReadSetting(std::string_view key, std::string_view fallback) {
  const auto it = texts_.find(key);
  if (it != texts_.end()) return it->second;
  return stored_.ReadSetting(key, fallback);
}

std::string SettingsOverlay::ReadCurrentSetting(std::string_view key, std::string_view fallback) {
  const auto it = texts_.find(key);
  if (it != texts_.end()) return it->second;
  return stored_.ReadCurrentSetting(key, fallback);
}

void SettingsOverlay::WriteSetting(std::string_view key, std::string_view text) {
  // The adaptive rule writes after every fast frame: reuse the key's text.
  const auto it = texts_.find(key);
  if (it != texts_.end()) {
    it->second.assign(text);
  } else {
    texts_.emplace(std::string(key), std::string(text));
  }
}

}  // namespace vantlume
