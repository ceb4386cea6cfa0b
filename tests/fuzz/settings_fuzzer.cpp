// Arbitrary bytes as the settings file: the readers make a scene of them,
// which then runs some frames in every preset, and in one that does not
// exist, on a small surface. A crash, a sanitizer finding, a frame that does
// not end or a broken invariant stops the fuzzer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scene_fixture.h"
#include "settings/readers.h"

namespace {

using namespace vantlume;

std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// "key=value" lines under "[Settings]", blanks around both dropped, as the
// store reads its file: lines starting with ';' or '#' are comments,
// "@Invalid()" is no value and "@@" a leading '@' (any other '@' text is
// text); other sections and lines without '=' are ignored.
test::MemorySettings Parse(std::string_view text) {
  test::MemorySettings store;
  bool inSettings = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.front() == '[') {
      inSettings = line == "[Settings]";
      continue;
    }
    const std::size_t eq = line.find('=');
    if (!inSettings || eq == std::string_view::npos || line.front() == ';' || line.front() == '#') continue;
    const std::string key(Trim(line.substr(0, eq)));
    std::string value(Trim(line.substr(eq + 1)));
    if (value == "@Invalid()") {
      store.texts.erase(key);
      continue;
    }
    if (value.rfind("@@", 0) == 0) value.erase(0, 1);
    store.texts[key] = std::move(value);
  }
  return store;
}

// What start-up does with the store before the first frame.
void StartScene(SceneState& s) {
  LoadSettings(s);
  if (s.AdaptiveOn == 1) s.ElementCount = 4;
  s.Random->Seed(-s.Clock->TimeOfDay());
  s.SceneReady = 0;
  s.RestartRequested = false;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

// Small enough for ten million inputs in about an hour on two cores: the
// surface bounds the drawing. Two frames: the first places the elements and
// moves them, the second moves them under what the first left.
constexpr int kWidth = 8;
constexpr int kHeight = 8;
constexpr int kFrames = 2;
// The saver runs start-up again when a rule asks; a scene that asks after
// every start would never get on, which is a finding too.
constexpr int kRestarts = 3;

// The surfaces as start-up makes them, from pictures made once: building the
// mask pixel by pixel for every run took a third of the time.
void BuildSurfaces(SceneState& s) {
  static const std::vector<std::uint32_t> sheet = test::TestSheet();
  static const std::vector<std::uint32_t> mask = [] {
    std::vector<std::uint32_t> m(sheet.size());
    for (std::size_t i = 0; i < m.size(); ++i) m[i] = (sheet[i] & kColourBits) == 0 ? 0xFFFFFFu : 0;
    return m;
  }();
  static const std::vector<std::uint32_t> picture(
      static_cast<std::size_t>(kWidth + 7) * (kHeight + 5), 0x406080u);
  s.ViewWidth = kWidth;
  s.ViewHeight = kHeight;
  s.PicbackDC = s.Surfaces.CreatePicture(kWidth + 7, kHeight + 5, picture.data());
  s.PicspriteDC = s.Surfaces.CreatePicture(96, 32, sheet.data());
  s.PicmaskDC = s.Surfaces.CreatePicture(96, 32, mask.data());
  InitSprite(s);
  BuildBuffers(s);
  RestoreBackground(s);
  PresentFrame(s);
}

// The frames of one preset on the scene, after a start-up from the store.
void RunPreset(SceneState& s, double preset) {
  const int contexts = s.Surfaces.LiveContexts();
  const int bitmaps = s.Surfaces.LiveBitmaps();
  int restarts = 0;
  StartScene(s);
  s.Preset = preset;
  Require(s.SpeedLimit >= 0 && std::isfinite(s.GravStrength) && std::isfinite(s.Bounciness));
  for (int frame = 0; frame < kFrames; ++frame) {
    Require(s.ElementCount >= 0 && s.ElementCount <= kMaxElements);
    test::StepPreset(s);
    if (s.RestartRequested) {
      Require(++restarts <= kRestarts);
      StartScene(s);
      s.Preset = preset;
    }
  }
  Require(s.ElementCount >= 0 && s.ElementCount <= kMaxElements);
  Require(s.Surfaces.LiveContexts() == contexts && s.Surfaces.LiveBitmaps() == bitmaps);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  test::MemorySettings store = Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  // One scene for all presets, as one saver run keeps its scene through
  // restarts: each preset starts from what the one before left.
  SceneState s;
  s.Random = std::make_unique<TwisterRandom>();
  s.Clock = std::make_unique<test::FixedClock>();
  s.Settings = &store;
  BuildSurfaces(s);
  for (const double preset : {0.0, 1.0, 2.0, 3.0, 4.0, 7.0}) RunPreset(s, preset);
  return 0;
}
