#pragma once
// How the stored texts become values. Every reader of a key goes through
// these, so a text edited by hand reads the same everywhere.

#include <optional>
#include <string_view>

#include "scene/scene_state.h"

namespace vantlume {

// A finite decimal number, blanks around it allowed; nothing otherwise.
std::optional<double> ParseNumber(std::string_view text);

// The key read as a number; the fallback when it holds nothing or no finite number.
double ReadNumber(SettingsPort& store, std::string_view key, double fallback);

// "elements": rounded to a whole number and held to 0..200.
int ReadElementCount(SettingsPort& store, int fallback);

// "speed": rounded half to even, never negative.
std::int32_t ReadSpeedLimit(SettingsPort& store, double fallback);

// Reads the nine settings into the scene with the saver's defaults.
void LoadSettings(SceneState& s);

}  // namespace vantlume
