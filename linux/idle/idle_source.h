#pragma once
// Where the watcher learns that the session is idle: the desktop, asked
// through one of its interfaces. None of them looks at input devices.

#include <chrono>
#include <functional>
#include <string>

namespace vantlume {

struct IdleEvents {
  // The session has had no input for the set time; once per idle stretch,
  // and not while the desktop holds an idle inhibitor.
  std::function<void()> Idle;
  // The desktop went away (its session ended): the watcher ends too.
  std::function<void(const std::string& why)> Gone;
};

class IdleSource {
 public:
  virtual ~IdleSource() = default;
  // The interface it asks, for what the watcher says.
  virtual std::string Interface() const = 0;
};

}  // namespace vantlume
