#pragma once
// The frame-rate display: frames per second and the time a frame's work
// took, refreshed about once a second, written over the bottom-left corner
// of what the window shows after each frame.

#include <string>

#include "scene/scene_state.h"

namespace vantlume {

class FrameRate {
 public:
  // A frame was handed on at `now` (seconds of a steady clock); its work
  // took `workSeconds`.
  void Count(double now, double workSeconds);

  // "FPS: 59.9" and "Frame: 1.3 ms"; the figures are missing until a
  // second has passed.
  const std::string& Rate() const { return rate_; }
  const std::string& Time() const { return time_; }

 private:
  double since_ = -1;  // start of the second being counted
  int frames_ = 0;
  double work_ = 0;
  std::string rate_ = "FPS:";
  std::string time_ = "Frame:";
};

// Writes the display over the presentation surface where the window shows
// its bottom-left corner (the window shows the surface from (shiftX,
// shiftY) on), and notes the box as differing from the back buffer, so the
// next frame puts the frame back there. Gives the box, in the surface's
// pixels, to hand on with the frame's areas; an empty box when the display
// does not fit.
Rect16 DrawFrameRate(SceneState& s, const FrameRate& rate, int shiftX, int shiftY);

}  // namespace vantlume
