#pragma once
// How the stored texts become values. Every reader of a key goes through
// these, so a text edited by hand reads the same everywhere.

#include <optional>
#include <string_view>

#include "scene/scene_state.h"

namespace vantlume {

// A finite decimal number, blanks around it allowed; nothing otherwise.
std::optional<double> ParseNumber(std::string_view text);

// Which copy of the store a read takes: the one this process holds, or the
// store as it is now, with what other programs wrote (ReadCurrentSetting).
enum class StoreView { Held, Current };

// A number key as every reader takes it. A text that is no number gives the
// reader's own fallback. A number is rounded, half to even, to the steps the
// key is written in (whole numbers; halves for "speed") and held to the range
// it is written in, wider only where the saver runs with more ("elements"
// down to 0; "preset" not held). So the saver runs with what the dialog
// shows, but for what the dialog's controls cannot show, and every text the
// program writes reads as it stands.
double ReadSettingNumber(SettingsPort& store, std::string_view key, double fallback,
                         StoreView view = StoreView::Held);

// "elements" as a count of live elements, 0 to 200.
int ReadElementCount(SettingsPort& store, int fallback, StoreView view = StoreView::Held);

// "speed" as the whole speed limit: the stored number rounded once, half to
// even, to a whole number (20.5 gives 20, 20.6 gives 21).
std::int32_t ReadSpeedLimit(SettingsPort& store, double fallback);

// Reads the nine settings into the scene with the saver's defaults.
void LoadSettings(SceneState& s);

}  // namespace vantlume
