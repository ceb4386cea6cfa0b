#pragma once
// The screen-saver switch at the head of the command line (the arguments
// after the program's name, joined by blanks), and what the program does
// with it: "/P" previews in the window it names, or ends at once without
// one; "/C" shows the settings dialog, whose Save goes on to run the saver;
// anything else runs the saver.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantlume {

// The first two characters of the command line (UTF-8), ASCII letters
// upper-cased; fewer when it is shorter. Nothing is trimmed.
std::string CommandHead(std::string_view commandLine);

struct SaverSwitch {
  enum class Mode { Run, Preview, Configure, End };
  Mode What = Mode::Run;
  // For Preview, the window to draw in; for Configure, the window that owns
  // the dialog (0: none). A handle as a number.
  std::uintptr_t Window = 0;
};

// "/P" with a window handle after it (blanks or a colon between) previews,
// "/P" without one ends at once, "/C" configures (with or without its
// owner's handle), anything else runs.
SaverSwitch ReadSwitch(std::string_view commandLine);

// What a front-end does for each step of the program's start.
class ProgramPort {
 public:
  virtual ~ProgramPort() = default;
  // Shows the dialog modally and waits: true after Save, with the settings
  // on the disk.
  virtual bool Configure(std::uintptr_t owner) = 0;
  // Starts the saver (or its preview in `window`): false when it could not,
  // having said why.
  virtual bool StartSaver(std::uintptr_t window) = 0;
  // Runs until the saver ends; its status.
  virtual int Run() = 0;
};

// The program's start in its order; the status to end with. A platform
// without previews passes its switch with Preview turned to End.
int RunSwitch(const SaverSwitch& what, ProgramPort& program);

}  // namespace vantlume
