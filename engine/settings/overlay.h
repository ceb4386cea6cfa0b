#pragma once
// Settings given for one run over the stored ones: a key given reads as
// given, the others as stored, and nothing reaches the store. What the saver
// writes meanwhile (the adaptive count) is kept here and read back for the
// rest of the run.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/services.h"

namespace vantlume {

class SettingsOverlay final : public SettingsPort {
 public:
  SettingsOverlay(SettingsPort& stored, const std::vector<std::pair<std::string, std::string>>& given);

  std::string ReadSetting(std::string_view key, std::string_view fallback) override;
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override;
  void WriteSetting(std::string_view key, std::string_view text) override;

 private:
  SettingsPort& stored_;
  std::map<std::string, std::string, std::less<>> texts_;
};

// No stored settings at all: every read gives the reader's own default and
// a write goes nowhere. Under an overlay of its options, what a
// screen-saver host's module runs with: modules keep no settings of their
// own, so what the host's settings program leaves out (a control at its
// default) is the saver's default, whatever the settings file holds.
class NoStoredSettings final : public SettingsPort {
 public:
  std::string ReadSetting(std::string_view, std::string_view fallback) override {
    return std::string(fallback);
  }
  void WriteSetting(std::string_view, std::string_view) override {}
};

}  // namespace vantlume
