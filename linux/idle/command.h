#pragma once
// The watcher's commands on vantlume's command line, looked at before
// anything else:
//   --idle-after TIME   watch this session and start the saver after TIME
//                       without input (in vantlume-idle, a small program of
//                       its own, so the wait costs little memory)
//   --autostart TIME    the same at every login, through an autostart entry,
//                       and now, in the background
//   --no-autostart      remove that entry and end the session's watcher
//   --idle-status       whether a watcher runs here, how, and how the last
//                       saver it started ended
// Every other start is a saver's (or the dialog's): once a saver runs, it
// carries the mark the watcher looks for before it starts one.

#include "idle/process_lock.h"

namespace vantlume {

struct IdleDispatch {
  bool Handled = false;  // one of the commands above: end with Status
  int Status = 0;
};

IdleDispatch DispatchIdleCommand(int argc, char** argv);

// The mark, held while a saver runs (not the dialog, which is none). A
// mark that cannot be made only costs the watcher's check: nothing is said.
ProcessLock MarkSaverRun();

}  // namespace vantlume
