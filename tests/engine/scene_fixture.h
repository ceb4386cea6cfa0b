#pragma once
// Small scenes for engine tests: scripted random draws, a settable clock,
// an in-memory settings store, and a scene with real surfaces.

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "scene/buffers.h"
#include "scene/sprite.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "rules/saver_run.h"
#include "scene/scene_state.h"
#include "sim/standard_frame.h"

namespace vantlume::test {

// Hands out the scripted draws in order, then a fixed value, counting every
// draw and noting every re-seeding with the number of draws before it.
class ScriptedRandom final : public RandomSource {
 public:
  explicit ScriptedRandom(std::vector<double> draws = {}, double after = 0.5)
      : draws_(draws.begin(), draws.end()), after_(after) {}
  void Seed(float seed) override { seeds.emplace_back(seed, count); }
  double Next() override {
    ++count;
    if (draws_.empty()) return after_;
    const double d = draws_.front();
    draws_.pop_front();
    return d;
  }
  int count = 0;
  std::vector<std::pair<float, int>> seeds;

 private:
  std::deque<double> draws_;
  double after_;
};

class FixedClock final : public TimeSource {
 public:
  float TimeOfDay() override {
    const float t = now;
    now += step;
    return t;
  }
  float now = 1000.0f;
  float step = 0.0f;  // added after every reading
};

// Holds its texts as the real store does: what another program writes
// (`outside`) reaches them only through a current read.
class MemorySettings final : public SettingsPort {
 public:
  std::string ReadSetting(std::string_view key, std::string_view fallback) override {
    const auto it = texts.find(std::string(key));
    return it == texts.end() ? std::string(fallback) : it->second;
  }
  void WriteSetting(std::string_view key, std::string_view text) override {
    texts[std::string(key)] = std::string(text);
    ++writes;
  }
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override {
    ++currentReads;
    for (auto& [k, text] : outside) texts[k] = text;
    outside.clear();
    return ReadSetting(key, fallback);
  }
  bool Flush() override {
    ++flushes;
    return true;
  }
  std::map<std::string, std::string> texts, outside;
  int writes = 0;
  int currentReads = 0;
  int flushes = 0;
};

// A sprite sheet of three cells, each a 16 x 16 opaque square of its own
// colour at (8, 8) of the cell on pure black.
inline std::vector<std::uint32_t> TestSheet() {
  std::vector<std::uint32_t> sheet(96 * 32, 0);
  const std::uint32_t colours[3] = {0xFF2020, 0x20FF20, 0x2020FF};
  for (int cell = 0; cell < 3; ++cell)
    for (int y = 8; y < 24; ++y)
      for (int x = 8; x < 24; ++x) sheet[y * 96 + cell * 32 + x] = colours[cell];
  return sheet;
}

// The background picture's pixel at (x, y), within its 777 x 1024.
using PicturePixel = std::uint32_t (*)(int x, int y);
inline std::uint32_t GradientPicture(int x, int y) {
  return 0x400000u | static_cast<std::uint32_t>(y % 200) << 8 | static_cast<std::uint32_t>(x % 200);
}

// A scene of w x h with its surfaces built the way start-up builds them; the
// background is a picture of 777 x 1024 over black, a gradient unless given.
struct SceneFixture {
  SceneState s;
  ScriptedRandom* random;
  FixedClock* clock;
  MemorySettings settings;

  explicit SceneFixture(int w = 320, int h = 240, std::vector<double> draws = {},
                        PicturePixel picture = GradientPicture) {
    auto r = std::make_unique<ScriptedRandom>(std::move(draws));
    random = r.get();
    s.Random = std::move(r);
    auto c = std::make_unique<FixedClock>();
    clock = c.get();
    s.Clock = std::move(c);
    s.Settings = &settings;
    s.ViewWidth = w;
    s.ViewHeight = h;
    s.GravityMode = "zero";
    s.EdgeMode = "none";
    std::vector<std::uint32_t> picback(static_cast<std::size_t>(w + 7) * (h + 5), 0);
    for (int y = 0; y < h + 5 && y < 1024; ++y)
      for (int x = 0; x < w + 7 && x < 777; ++x)
        picback[static_cast<std::size_t>(y) * (w + 7) + x] = picture(x, y);
    s.PicbackDC = s.Surfaces.CreatePicture(w + 7, h + 5, picback.data());
    const std::vector<std::uint32_t> sheet = TestSheet();
    s.PicspriteDC = s.Surfaces.CreatePicture(96, 32, sheet.data());
    std::vector<std::uint32_t> mask(96 * 32, 0);
    s.PicmaskDC = s.Surfaces.CreatePicture(96, 32, mask.data());
    InitSprite(s);
    MakeMask(s.Surfaces, s.PicmaskDC, s.PicspriteDC);
    BuildBuffers(s);
    RestoreBackground(s);
    PresentFrame(s);
  }

  // Read as they are: a surface kept as a backdrop stays kept, so the
  // frames after a look take the same paths as without it.
  std::vector<std::uint32_t> Pixels(SurfaceHandle h) { return ContentOf(*s.Surfaces.Kept(h)); }

  // What the window shows of the frames: [0, W) x [0, H) of the
  // presentation surface.
  Bitmap Shown() {
    const Bitmap& all = *s.Surfaces.Target(s.PicbackDC);
    Bitmap out;
    out.Width = static_cast<int>(s.ViewWidth);
    out.Height = static_cast<int>(s.ViewHeight);
    for (int y = 0; y < out.Height; ++y) {
      const auto row = all.Pixels.begin() + static_cast<std::ptrdiff_t>(y) * all.Width;
      out.Pixels.insert(out.Pixels.end(), row, row + out.Width);
    }
    return out;
  }
};

// One tick of the saver's frame clock: the frame routine its preset picks,
// none for a preset outside 0 to 4.
inline void StepPreset(SceneState& s) { FrameTick(s); }

}  // namespace vantlume::test
