// The watcher's rules that need no desktop: the time on the command line,
// the session's name, the locks, the autostart entry, the state machine, and
// the commands as vantlume reads them.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "idle/autostart.h"
#include "idle/command.h"
#include "idle/idle_log.h"
#include "idle/idle_time.h"
#include "idle/idle_watch.h"
#include "files/own_file.h"
#include "idle/process_lock.h"
#include "idle/x_settings.h"

namespace vantlume {
namespace {

using std::chrono::seconds;

TEST(IdleTime, ReadsSecondsMinutesAndHours) {
  const struct {
    const char* text;
    long long seconds;  // 0: refused
  } cases[] = {
      {"5m", 300},  {"90s", 90},   {"10", 600},    {"2h", 7200},  {"1s", 1},
      {"9h", 32400}, {"540", 32400}, {"32400s", 32400},
      // Beyond what the X server can hold, or no time at all.
      {"541", 0},   {"32401s", 0}, {"10h", 0},     {"0", 0},      {"0s", 0},
      {"-5", 0},    {"+5", 0},     {"", 0},        {"m", 0},      {"5 m", 0},
      {" 5m", 0},   {"5min", 0},   {"1.5m", 0},    {"5M", 0},     {"99999999999999999999", 0},
      {"9223372036854775807s", 0},
  };
  for (const auto& c : cases) {
    const std::optional<seconds> time = ParseIdleTime(c.text);
    if (c.seconds == 0) {
      EXPECT_FALSE(time) << '"' << c.text << '"';
    } else {
      ASSERT_TRUE(time) << '"' << c.text << '"';
      EXPECT_EQ(time->count(), c.seconds) << '"' << c.text << '"';
    }
  }
}

TEST(IdleTime, WritesTheShortestTextThatReadsBack) {
  const struct {
    long long seconds;
    const char* text;
  } cases[] = {{1, "1s"}, {90, "90s"}, {300, "5m"}, {3660, "61m"}, {7200, "2h"}, {32400, "9h"}};
  for (const auto& c : cases) {
    EXPECT_EQ(IdleTimeText(seconds(c.seconds)), c.text);
    EXPECT_EQ(ParseIdleTime(c.text), seconds(c.seconds)) << c.text;
  }
}

TEST(SessionKey, NamesTheSessionAsEveryProcessInItSeesIt) {
  const struct {
    SessionNames names;
    const char* key;
  } cases[] = {
      {{"wayland-0", ":0", "/run/user/1000"}, "wayland-0"},
      // The socket by its path in the runtime folder is the same socket.
      {{"/run/user/1000/wayland-0", "", "/run/user/1000"}, "wayland-0"},
      {{"/run/user/1000/wayland-0", "", "/run/user/1000/"}, "wayland-0"},
      {{"/tmp/test-rt/wayland-1", "", "/run/user/0"}, "_tmp_test-rt_wayland-1"},
      {{"/run/user/1000/sub/wayland-0", "", "/run/user/1000"}, "_run_user_1000_sub_wayland-0"},
      {{"", ":0", "/run/user/1000"}, ":0"},
      {{"", ":0.1", ""}, ":0"},
      {{"", "localhost:10.0", ""}, "localhost:10"},
      {{"", "", ""}, "no-display"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SessionKey(c.names), c.key) << c.names.WaylandDisplay << " | " << c.names.Display;
  }
}

// A temporary folder, gone with the test.
class TempFolder {
 public:
  TempFolder() {
    char name[] = "/tmp/vantlume-idle-test-XXXXXX";
    path_ = ::mkdtemp(name);
  }
  ~TempFolder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, sorted.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A process that holds the lock on `path` until it is ended; its pid.
pid_t HoldLockElsewhere(const std::string& path) {
  int ready[2];
  EXPECT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    LockAttempt lock = TakeLock(path);
    const char held = lock.Lock.Held() ? 'y' : 'n';
    [[maybe_unused]] const ssize_t n = ::write(ready[1], &held, 1);
    for (;;) ::pause();
  }
  char held = 0;
  EXPECT_EQ(::read(ready[0], &held, 1), 1);
  EXPECT_EQ(held, 'y');
  ::close(ready[0]);
  ::close(ready[1]);
  return pid;
}

TEST(ProcessLock, OneHolderAtATimeAndItsPidForTheOthers) {
  TempFolder folder;
  const std::string path = folder.Path() + "/watcher.test.lock";
  EXPECT_FALSE(LockHolder(path));
  const pid_t other = HoldLockElsewhere(path);
  EXPECT_EQ(LockHolder(path), other);
  const LockAttempt second = TakeLock(path);
  EXPECT_FALSE(second.Lock.Held());
  EXPECT_EQ(second.Holder, other);
  EXPECT_TRUE(second.Error.empty());

  const EndedHolder ended = EndLockHolder(path, 5000);
  EXPECT_EQ(ended.Pid, other);
  EXPECT_TRUE(ended.Ended);
  ::waitpid(other, nullptr, 0);
  EXPECT_FALSE(LockHolder(path));
  LockAttempt mine = TakeLock(path);
  EXPECT_TRUE(mine.Lock.Held());
  // Let go with the object.
  mine.Lock = ProcessLock();
  const pid_t again = HoldLockElsewhere(path);
  EXPECT_EQ(LockHolder(path), again);
  ::kill(again, SIGKILL);
  ::waitpid(again, nullptr, 0);
  // However a holder ends, its lock goes with it.
  EXPECT_FALSE(LockHolder(path));
}

TEST(ProcessLock, KeepsItsLocksOnlyInAFolderOfTheUsersAlone) {
  TempFolder runtime;
  SessionNames names{"wayland-0", "", runtime.Path()};
  std::string error;
  EXPECT_EQ(LockFolder(names, error), runtime.Path() + "/vantlume") << error;
  EXPECT_EQ(LockFolder(names, error), runtime.Path() + "/vantlume") << "made once, then found";

  ::chmod((runtime.Path() + "/vantlume").c_str(), 0755);
  EXPECT_EQ(LockFolder(names, error), "");
  EXPECT_NE(error.find("not a folder of this user's alone"), std::string::npos) << error;

  // A link planted where the folder goes is not followed.
  TempFolder elsewhere;
  TempFolder linked;
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), (linked.Path() + "/vantlume").c_str()), 0);
  names.RuntimeDir = linked.Path();
  error.clear();
  EXPECT_EQ(LockFolder(names, error), "");
  EXPECT_FALSE(error.empty());
}

TEST(Autostart, QuotesTheProgramAsDesktopEntriesRequire) {
  const struct {
    const char* argument;
    const char* exec;
  } cases[] = {
      {"/usr/bin/vantlume", "/usr/bin/vantlume"},
      {"/opt/my apps/vantlume", "\"/opt/my apps/vantlume\""},
      // Inside quotes ", `, $ and \ take a backslash, and then every
      // backslash is doubled as in any value.
      {"/opt/a\"b/vantlume", "\"/opt/a\\\\\"b/vantlume\""},
      {"/opt/$HOME/vantlume", "\"/opt/\\\\$HOME/vantlume\""},
      {"/opt/a\\b/vantlume", "\"/opt/a\\\\\\\\b/vantlume\""},
      {"/opt/it's/vantlume", "\"/opt/it's/vantlume\""},
      {"/opt/`x`/vantlume", "\"/opt/\\\\`x\\\\`/vantlume\""},
      // A percent sign would start a field code.
      {"/opt/100%/vantlume", "/opt/100%%/vantlume"},
      {"/opt/a\nb", "\"/opt/a\\nb\""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExecArgument(c.argument), c.exec) << c.argument;
}

TEST(Autostart, RunsTheWatcherAtLoginWhileTheProgramIsThere) {
  const std::string entry = AutostartEntry("/opt/my apps/vantlume", seconds(90));
  EXPECT_EQ(entry.rfind("[Desktop Entry]\n", 0), 0u);
  for (const char* line : {"\nType=Application\n", "\nExec=\"/opt/my apps/vantlume\" --idle-after 90s\n",
                           "\nTryExec=/opt/my apps/vantlume\n", "\nX-GNOME-Autostart-enabled=true\n",
                           "\nNoDisplay=true\n"}) {
    EXPECT_NE(entry.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(AutostartPath("/home/u/.cfg", "/home/u"), "/home/u/.cfg/autostart/vantlume-idle.desktop");
  EXPECT_EQ(AutostartPath("", "/home/u"), "/home/u/.config/autostart/vantlume-idle.desktop");
  // A relative XDG_CONFIG_HOME is to be ignored.
  EXPECT_EQ(AutostartPath("cfg", "/home/u"), "/home/u/.config/autostart/vantlume-idle.desktop");
}

TEST(Autostart, WritesTheWholeFileOrSaysWhyNot) {
  TempFolder home;
  const std::string path = home.Path() + "/config/autostart/vantlume-idle.desktop";
  std::string error;
  ASSERT_TRUE(WriteWholeFile(path, "first\n", error)) << error;
  // What stands at the name the older writer took for its new file is left
  // alone, and holds nothing up.
  ASSERT_EQ(::mkfifo((path + ".new").c_str(), 0600), 0);
  ASSERT_TRUE(WriteWholeFile(path, "second\n", error)) << error;
  EXPECT_EQ(ReadAll(path), "second\n");
  EXPECT_EQ(Listing(home.Path() + "/config/autostart"),
            (std::vector<std::string>{"vantlume-idle.desktop", "vantlume-idle.desktop.new"}));
  // A file where the folder goes.
  std::ofstream(home.Path() + "/blocked") << "x";
  EXPECT_FALSE(WriteWholeFile(home.Path() + "/blocked/autostart/vantlume-idle.desktop", "x", error));
  EXPECT_NE(error.find("blocked"), std::string::npos) << error;
}

// What stands at `path`, as a person would look: a link and where it
// leads, a folder, a pipe, or a file's mode and text.
std::string Describe(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  if (S_ISLNK(info.st_mode)) return "a link to " + std::filesystem::read_symlink(path).string();
  if (S_ISDIR(info.st_mode)) return "a folder";
  if (S_ISFIFO(info.st_mode)) return "a pipe";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  return std::string("mode ") + mode + ": " + ReadAll(path);
}

// Each entry of a folder described, "name = what", in order of name.
std::string FolderHolds(const std::string& folder) {
  std::string holds;
  for (const std::string& name : Listing(folder)) holds += name + " = " + Describe(folder + "/" + name) + "\n";
  return holds;
}

const std::string kOldEntry = AutostartEntry("/usr/bin/vantlume", seconds(300));
const std::string kNewEntry = AutostartEntry("/usr/bin/vantlume", seconds(90));
const std::string kPersonsOwn = "[Desktop Entry]\nExec=my-own-thing\n";
// What a person writes to switch the system's entry of that name off.
const std::string kHiding = "[Desktop Entry]\nHidden = true\n";
// The system's entry hidden, and a command of the person's own in its place.
const std::string kHidingWithOwnExec = "[Desktop Entry]\nHidden=true\nExec=my-own-thing --quiet\n";
// An entry of the program's with comments a person added: above it, above
// its Exec line, and at its end.
std::string Commented(const std::string& entry) {
  std::string text = "# from my dotfiles\n" + entry + "# keep in step with the laptop\n";
  text.insert(text.find("\nExec=") + 1, "  # 5m on battery\n");
  return text;
}
const std::string kCommentedOld = Commented(kOldEntry);
const std::string kCommentedNew = Commented(kNewEntry);

// An entry that only hides the system's may be written over; anything a
// person put in beyond that makes the file theirs.
TEST(Autostart, OnlyAnEntryThatJustHidesTheSystemsIsTakenForOne) {
  const struct {
    const char* text;
    bool hides;
  } cases[] = {
      {"[Desktop Entry]\nHidden=true\n", true},
      {"\n[Desktop Entry]\r\nType=Application\r\nName=Vantlume\r\nName[de]=V\r\n\r\n  Hidden = true\r\n", true},
      {"[Desktop Entry]\nHidden=true\nExec=my-own-thing\n", false},
      {"# mine\n[Desktop Entry]\nHidden=true\n", false},
      {"[Desktop Entry]\nHidden=true\n# why\n", false},
      {"[Desktop Entry]\nHidden=true\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nHidden=true\nComment=off for now\n", false},
      {"[Desktop Entry]\nHidden=true\n[Desktop Action quiet]\n", false},
      {"[Desktop Entry]\nHidden=true\nHidden=false\n", false},
      {"[Desktop Entry]\nHidden=True\n", false},
      {"[Desktop Entry]\nType=Application\n", false},
      {"Hidden=true\n", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HidesAutostartEntry(c.text), c.hides) << c.text;
}

// A rewrite of the program's entry keeps the comment lines a person added,
// each above the line it stood above, or at the end when that line is gone.
TEST(Autostart, ARewriteKeepsTheCommentsAPersonAdded) {
  EXPECT_EQ(WithCommentsOf(kCommentedOld, kNewEntry), kCommentedNew);
  EXPECT_EQ(WithCommentsOf(kOldEntry, kNewEntry), kNewEntry);
  EXPECT_EQ(WithCommentsOf("[Desktop Entry]\r\n# gone with its key\r\nX-Mine=1\r\n#1\n\n#2\nType=Application\n",
                           "[Desktop Entry]\nType=Application\n"),
            "[Desktop Entry]\n#1\n#2\nType=Application\n# gone with its key\n");
}

void Put(const std::string& path, const std::string& text, mode_t mode) {
  std::ofstream(path) << text;
  ::chmod(path.c_str(), mode);
}

// The entry a link into the dotfiles, to a file there holding `text`.
void PutLinked(const std::string& autostart, const std::string& dotfiles, const std::string& text, mode_t mode) {
  Put(dotfiles + "/vantlume-idle.desktop", text, mode);
  ::symlink((dotfiles + "/vantlume-idle.desktop").c_str(), (autostart + "/vantlume-idle.desktop").c_str());
}

// What stands at the autostart entry's place before --autostart writes it
// or --no-autostart removes it, the folder of the person's dotfiles beside.
struct EntryPlace {
  const char* name;
  void (*make)(const std::string& autostart, const std::string& dotfiles);
};

const EntryPlace kNothing = {"nothing", [](const std::string&, const std::string&) {}};
const EntryPlace kOwnEntry = {"an entry it made",
                              [](const std::string& autostart, const std::string&) {
                                Put(autostart + "/vantlume-idle.desktop", kOldEntry, 0644);
                              }};
const EntryPlace kHidingEntry = {"an entry that hides the system's",
                                 [](const std::string& autostart, const std::string&) {
                                   Put(autostart + "/vantlume-idle.desktop", kHiding, 0644);
                                 }};
const EntryPlace kLinkToOwnEntry = {"a link into the dotfiles to an entry it made",
                                    [](const std::string& autostart, const std::string& dotfiles) {
                                      PutLinked(autostart, dotfiles, kOldEntry, 0640);
                                    }};
const EntryPlace kRelativeLinks = {"a relative link to a link to an entry it made",
                                   [](const std::string& autostart, const std::string& dotfiles) {
                                     Put(dotfiles + "/idle.desktop", kOldEntry, 0644);
                                     ::symlink("idle.desktop", (dotfiles + "/current.desktop").c_str());
                                     ::symlink("../dotfiles/current.desktop",
                                               (autostart + "/vantlume-idle.desktop").c_str());
                                   }};
const EntryPlace kCommentedLink = {"a link into the dotfiles to an entry it made, with comments",
                                   [](const std::string& autostart, const std::string& dotfiles) {
                                     PutLinked(autostart, dotfiles, kCommentedOld, 0644);
                                   }};
const EntryPlace kHidingWithOwnCommand = {"a file of the person's that hides the system's and runs their own",
                                          [](const std::string& autostart, const std::string&) {
                                            Put(autostart + "/vantlume-idle.desktop", kHidingWithOwnExec, 0644);
                                          }};
const EntryPlace kLinkToNothing = {"a link to a file not yet in the dotfiles",
                                   [](const std::string& autostart, const std::string& dotfiles) {
                                     ::symlink((dotfiles + "/vantlume-idle.desktop").c_str(),
                                               (autostart + "/vantlume-idle.desktop").c_str());
                                   }};
const EntryPlace kLinkIntoNoFolder = {"a link into a folder that is not there",
                                      [](const std::string& autostart, const std::string& dotfiles) {
                                        ::symlink((dotfiles + "/gone/vantlume-idle.desktop").c_str(),
                                                  (autostart + "/vantlume-idle.desktop").c_str());
                                      }};
const EntryPlace kPersonsFile = {"a file of the person's own",
                                 [](const std::string& autostart, const std::string&) {
                                   Put(autostart + "/vantlume-idle.desktop", kPersonsOwn, 0644);
                                 }};
const EntryPlace kLinkToPersonsFile = {"a link to a file of the person's own",
                                       [](const std::string& autostart, const std::string& dotfiles) {
                                         PutLinked(autostart, dotfiles, kPersonsOwn, 0644);
                                       }};
const EntryPlace kFolder = {"a folder", [](const std::string& autostart, const std::string&) {
                              ::mkdir((autostart + "/vantlume-idle.desktop").c_str(), 0700);
                            }};
const EntryPlace kPipe = {"a pipe", [](const std::string& autostart, const std::string&) {
                            ::mkfifo((autostart + "/vantlume-idle.desktop").c_str(), 0600);
                          }};
const EntryPlace kLinksGoingRound = {"links that go round",
                                     [](const std::string& autostart, const std::string& dotfiles) {
                                       ::symlink((dotfiles + "/b").c_str(), (dotfiles + "/a").c_str());
                                       ::symlink((dotfiles + "/a").c_str(), (dotfiles + "/b").c_str());
                                       ::symlink((dotfiles + "/a").c_str(),
                                                 (autostart + "/vantlume-idle.desktop").c_str());
                                     }};

// The entry is written in one step where it is, or where the links a
// person made lead, in that file's folder: a link stays a link, the file
// keeps its mode, nothing is left beside either; what is no entry of the
// program's stays as it is.
TEST(Autostart, AnEntryIsWrittenWhereItsLinksLeadAndNothingElseIsWritten) {
  const struct {
    const EntryPlace& place;
    const char* refusal;  // in the reason, when nothing may be written
    const char* autostart;
    const char* dotfiles;
  } cases[] = {
      {kNothing, nullptr, "vantlume-idle.desktop = mode 0600: NEW\n", ""},
      {kOwnEntry, nullptr, "vantlume-idle.desktop = mode 0644: NEW\n", ""},
      {kHidingEntry, nullptr, "vantlume-idle.desktop = mode 0644: NEW\n", ""},
      {kLinkToOwnEntry, nullptr, "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n",
       "vantlume-idle.desktop = mode 0640: NEW\n"},
      {kRelativeLinks, nullptr, "vantlume-idle.desktop = a link to ../dotfiles/current.desktop\n",
       "current.desktop = a link to idle.desktop\nidle.desktop = mode 0644: NEW\n"},
      {kCommentedLink, nullptr, "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n",
       "vantlume-idle.desktop = mode 0644: COMMENTED NEW\n"},
      {kHidingWithOwnCommand, "not an entry vantlume made", "vantlume-idle.desktop = mode 0644: HIDING OWN\n", ""},
      {kLinkToNothing, nullptr, "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n",
       "vantlume-idle.desktop = mode 0600: NEW\n"},
      {kLinkIntoNoFolder, "No such file or directory",
       "vantlume-idle.desktop = a link to DOT/gone/vantlume-idle.desktop\n", ""},
      {kPersonsFile, "not an entry vantlume made", "vantlume-idle.desktop = mode 0644: OWN\n", ""},
      {kLinkToPersonsFile, "not an entry vantlume made",
       "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n", "vantlume-idle.desktop = mode 0644: OWN\n"},
      {kFolder, "not a regular file", "vantlume-idle.desktop = a folder\n", ""},
      {kPipe, "not a regular file", "vantlume-idle.desktop = a pipe\n", ""},
      {kLinksGoingRound, "Too many levels of symbolic links", "vantlume-idle.desktop = a link to DOT/a\n",
       "a = a link to DOT/b\nb = a link to DOT/a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.name);
    TempFolder home;
    const std::string autostart = home.Path() + "/config/autostart";
    const std::string dotfiles = home.Path() + "/config/dotfiles";
    std::filesystem::create_directories(autostart);
    std::filesystem::create_directories(dotfiles);
    c.place.make(autostart, dotfiles);
    std::string error;
    const bool written = WriteAutostartEntry(autostart + "/vantlume-idle.desktop", kNewEntry, error);
    EXPECT_EQ(written, c.refusal == nullptr) << error;
    if (c.refusal != nullptr) {
      EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
    }
    // Texts and the dotfiles folder by short names, for the expectations.
    const auto named = [&](std::string holds) {
      for (const auto& [text, name] :
           {std::pair{kCommentedNew, "COMMENTED NEW"}, {kCommentedOld, "COMMENTED OLD"}, {kNewEntry, "NEW"},
            {kOldEntry, "OLD"}, {kPersonsOwn, "OWN"}, {kHidingWithOwnExec, "HIDING OWN"}, {kHiding, "HIDING"},
            {dotfiles, "DOT"}}) {
        for (size_t at; (at = holds.find(text)) != std::string::npos;) holds.replace(at, text.size(), name);
      }
      return holds;
    };
    EXPECT_EQ(named(FolderHolds(autostart)), c.autostart);
    EXPECT_EQ(named(FolderHolds(dotfiles)), c.dotfiles);
  }
}

class ScriptedLauncher final : public SaverLauncher {
 public:
  bool OtherSaverRunning() override { return other; }
  bool StartSaver() override {
    ++starts;
    return startWorks;
  }
  bool other = false;
  bool startWorks = true;
  int starts = 0;
};

using std::chrono::milliseconds;
constexpr milliseconds kThree{3000};

TEST(IdleWatch, StartsOneSaverPerIdleStretch) {
  ScriptedLauncher launcher;
  IdleWatch watch(launcher, kThree);
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 1);
  EXPECT_TRUE(watch.SaverRunning());
  // A few pointer moves leave the saver running and start a new stretch.
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 1);
  watch.SaverEnded();
  EXPECT_FALSE(watch.SaverRunning());
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 2);
}

TEST(IdleWatch, LeavesTheScreenToASaverStartedElsewhere) {
  ScriptedLauncher launcher;
  IdleWatch watch(launcher, kThree);
  launcher.other = true;
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 0);
  EXPECT_FALSE(watch.SaverRunning());
  launcher.other = false;
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 1);
}

TEST(IdleWatch, TriesAgainAtTheNextStretchWhenTheSaverCannotStart) {
  ScriptedLauncher launcher;
  IdleWatch watch(launcher, kThree);
  launcher.startWorks = false;
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_FALSE(watch.SaverRunning());
  launcher.startWorks = true;
  watch.SessionIdle(kThree, std::nullopt);
  EXPECT_EQ(launcher.starts, 2);
  EXPECT_TRUE(watch.SaverRunning());
}

// A notice can be old news: read by a watcher that was stopped, or by one
// on a machine that has just woken.
TEST(IdleWatch, StartsOnlyWhenTheSessionIsIdleNow) {
  const struct {
    const char* what;
    std::optional<milliseconds> idleNow, sinceWake;
    bool starts;
    milliseconds askAgainIn;
  } cases[] = {
      {"idle as told", kThree, std::nullopt, true, {}},
      {"idle longer (the watcher was busy)", milliseconds(60000), std::nullopt, true, {}},
      {"a tick short of the time", milliseconds(2950), std::nullopt, true, {}},
      {"the desktop cannot tell more", std::nullopt, std::nullopt, true, {}},
      // Stopped while the person typed: the desktop tells again after the
      // next stretch.
      {"input 13 ms ago", milliseconds(13), std::nullopt, false, {}},
      {"input came, long after a wake", milliseconds(500), milliseconds(600000), false, {}},
      // Just woken: the desktop will not tell again without input.
      {"woke 1 s ago", milliseconds(600000), milliseconds(1000), false, milliseconds(2000)},
      {"woke 1 s ago, the desktop cannot tell", std::nullopt, milliseconds(1000), false, milliseconds(2000)},
      {"woke long ago", kThree, milliseconds(600000), true, {}},
  };
  for (const auto& c : cases) {
    ScriptedLauncher launcher;
    IdleWatch watch(launcher, kThree);
    EXPECT_EQ(watch.SessionIdle(c.idleNow, c.sinceWake), c.askAgainIn) << c.what;
    EXPECT_EQ(launcher.starts, c.starts ? 1 : 0) << c.what;
    EXPECT_EQ(watch.SaverRunning(), c.starts) << c.what;
  }
}

TEST(KeptXSettings, ThePersonsTimeSurvivesAKilledWatcher) {
  TempFolder folder;
  const std::string path = KeptXSettingsPath(folder.Path(), ":0");
  EXPECT_EQ(path, folder.Path() + "/xsaver.:0.kept");
  EXPECT_FALSE(ReadKeptXSettings(path));
  const XSaverSettings person{600, 600, 1, 1};
  ASSERT_TRUE(WriteKeptXSettings(path, {person, 3}));
  const std::optional<KeptXSettings> kept = ReadKeptXSettings(path);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->Ours, 3);
  // The server still holds the dead watcher's 3 s: the person's are those kept.
  EXPECT_EQ(PersonsXSettings({3, 0, 1, 1}, kept).Timeout, 600);
  EXPECT_EQ(PersonsXSettings({3, 0, 1, 1}, kept).Interval, 600);
  // Someone set the server since (xset s 120, XScreenSaver's off): theirs.
  EXPECT_EQ(PersonsXSettings({120, 0, 1, 1}, kept).Timeout, 120);
  EXPECT_EQ(PersonsXSettings({0, 0, 1, 1}, kept).Timeout, 0);
  EXPECT_EQ(PersonsXSettings({3, 0, 1, 1}, std::nullopt).Timeout, 3);
  // A file that is not one of these is no record.
  for (const char* text : {"", "600 600 1", "600 600 1 1 x", "99999 0 1 1 3", "600 600 7 1 3"}) {
    std::ofstream(path) << text;
    EXPECT_FALSE(ReadKeptXSettings(path)) << text;
  }
}

// Whatever stands where the watcher keeps its files (a pipe, a folder, a
// link, a device, a file too large to be one of ours) is refused or taken
// at once: nothing waits on it, reads it whole, or follows a link.
TEST(OwnFiles, WhatStandsInTheirPlaceHoldsNothingUp) {
  TempFolder elsewhere;
  const std::string good = elsewhere.Path() + "/good";
  std::ofstream(good) << "600 600 1 1 3\n";
  const struct {
    const char* what;
    std::function<void(const std::string&)> make;
    bool regular;  // a file a lock may be taken on, a log written to
  } kinds[] = {
      {"a pipe", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, false},
      {"a folder", [](const std::string& p) { ASSERT_EQ(::mkdir(p.c_str(), 0700), 0); }, false},
      {"a link to /dev/zero", [](const std::string& p) { ASSERT_EQ(::symlink("/dev/zero", p.c_str()), 0); }, false},
      {"a link to a good file", [&](const std::string& p) { ASSERT_EQ(::symlink(good.c_str(), p.c_str()), 0); },
       false},
      {"a dangling link", [](const std::string& p) { ASSERT_EQ(::symlink("/nowhere/at/all", p.c_str()), 0); },
       false},
      {"a file of 4 GB (sparse)",
       [](const std::string& p) {
         std::ofstream(p) << "600 600 1 1 3\n";
         ASSERT_EQ(::truncate(p.c_str(), 4LL << 30), 0);
       },
       true},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    TempFolder folder;
    const auto place = [&](const std::string& name) { kind.make(folder.Path() + "/" + name); };
    place("xsaver.:0.kept");
    EXPECT_FALSE(ReadKeptXSettings(KeptXSettingsPath(folder.Path(), ":0")));

    place("watcher.:0.status");
    std::string error;
    EXPECT_TRUE(ReadStatus(WatcherStatusPath(folder.Path(), ":0"), error).empty());
    EXPECT_NE(error, "");
    EXPECT_NE(error.find(folder.Path() + "/watcher.:0.status: "), std::string::npos) << error;
    // Written over whole all the same, unless a folder stands there.
    EXPECT_EQ(WriteStatus(WatcherStatusPath(folder.Path(), ":0"), {{"pid", "1"}}),
              std::string_view(kind.what) != "a folder");

    place("watcher.:0.lock");
    const LockAttempt lock = TakeLock(WatcherLockPath(folder.Path(), ":0"));
    EXPECT_EQ(lock.Lock.Held(), kind.regular) << lock.Error;
    EXPECT_EQ(lock.Error.empty(), kind.regular) << lock.Error;
    EXPECT_FALSE(LockHolder(WatcherLockPath(folder.Path(), ":0")));

    place("idle.log");
    IdleLog log(folder.Path() + "/idle.log", ":0");
    ::testing::internal::CaptureStderr();
    log.Write("a line");
    log.Write("another");
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (kind.regular) {
      EXPECT_EQ(log.Trouble(), "");
      EXPECT_EQ(said, "");
      EXPECT_LE(std::filesystem::file_size(folder.Path() + "/idle.log"), kIdleLogKeptBytes);
    } else {
      EXPECT_EQ(log.Trouble().rfind("cannot write the log " + folder.Path() + "/idle.log: ", 0), 0u)
          << log.Trouble();
      // Said once.
      EXPECT_EQ(said, "vantlume: " + log.Trouble() + "\n");
    }
  }
}

TEST(IdleLog, LivesInTheStateFolderAndKeepsItsLastLines) {
  EXPECT_EQ(IdleLogPath("/home/u/.st", "/home/u"), "/home/u/.st/vantlume/idle.log");
  EXPECT_EQ(IdleLogPath("", "/home/u"), "/home/u/.local/state/vantlume/idle.log");
  EXPECT_EQ(IdleLogPath("st", "/home/u"), "/home/u/.local/state/vantlume/idle.log");

  TempFolder state;
  const std::string path = IdleLogPath(state.Path(), "/nowhere");
  IdleLog log(path, ":0");
  // Each line names its session; the folder is made on the first.
  log.Write("first\nline");
  const std::string first = ReadAll(path);
  EXPECT_NE(first.find(" :0 ["), std::string::npos) << first;
  EXPECT_NE(first.find("] first line\n"), std::string::npos) << first;
  for (int i = 0; i < 2000; ++i) log.Write("line " + std::to_string(i));
  const std::string text = ReadAll(path);
  EXPECT_LE(text.size(), kIdleLogBytes);
  EXPECT_NE(text.find("] line 1999\n"), std::string::npos);
  EXPECT_EQ(text.find("first line"), std::string::npos);
  // Whole lines only.
  EXPECT_TRUE(std::regex_search(text, std::regex("^[0-9]{4}-[0-9]{2}-[0-9]{2} "))) << text.substr(0, 80);
  EXPECT_GE(std::count(text.begin(), text.end(), '\n'), 300);
  EXPECT_TRUE(log.Trouble().empty()) << log.Trouble();
}

// A log trimmed by its size, whatever it holds: one long line, or none.
TEST(IdleLog, KeepsItsSizeWhateverTheLinesAre) {
  const struct {
    const char* what;
    std::size_t bytes;
    char filler;
    std::size_t lineEvery;  // 0: no line break at all
  } cases[] = {
      {"one line of 30 MB", 30u << 20, 'x', 0},
      {"a 1 MB line, then short ones", 1u << 20, 'y', 100},
      {"just over the size, lines of 99", kIdleLogBytes + 1, 'z', 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder state;
    const std::string path = state.Path() + "/idle.log";
    {
      std::string text(c.bytes, c.filler);
      for (std::size_t i = c.lineEvery; c.lineEvery > 0 && i < text.size(); i += c.lineEvery) text[i - 1] = '\n';
      std::ofstream(path) << text;
    }
    IdleLog log(path, ":0");
    log.Write("after it");
    EXPECT_TRUE(log.Trouble().empty()) << log.Trouble();
    const std::string kept = ReadAll(path);
    EXPECT_LE(kept.size(), kIdleLogKeptBytes);
    // Whole lines: the log's own, from the first that starts in what is
    // kept, and then the new one on a line of its own.
    const std::string firstLine = kept.substr(0, kept.find('\n'));
    const std::string line = c.lineEvery > 0 ? std::string(c.lineEvery - 1, c.filler) : firstLine;
    EXPECT_EQ(firstLine, line);
    const std::regex ours("(^|\n)[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} :0 \\[[0-9]+\\] after it\n$");
    EXPECT_TRUE(std::regex_search(kept, ours))
        << kept.substr(kept.size() > 200 ? kept.size() - 200 : 0);
  }
}

// What `run` returns when run as `uid` (and its group), in a child process:
// the rules for an ordinary user, while the tests run as root.
std::string RunAs(uid_t uid, const std::function<std::string()>& run) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
    std::string said = ::setresgid(uid, uid, uid) == 0 && ::setresuid(uid, uid, uid) == 0 ? run() : "(no setresuid)";
    [[maybe_unused]] const ssize_t n = ::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(child, nullptr, 0);
  return said;
}

constexpr uid_t kNobody = 65534;

// A log that is another name of a file of the person's is left alone, said
// once; one whose folder takes no new file is kept small in the file itself.
TEST(IdleLog, KeepsToItsOwnFileAndItsSizeWhereItCannotBeReplaced) {
  TempFolder home;
  {
    const std::string path = home.Path() + "/idle.log";
    std::ofstream(home.Path() + "/notes") << "mine\n";
    ASSERT_EQ(::link((home.Path() + "/notes").c_str(), path.c_str()), 0);
    IdleLog log(path, ":0");
    ::testing::internal::CaptureStderr();
    log.Write("a line");
    log.Write("another");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vantlume: cannot write the log " + path + ": has 2 names (a hard link), so it is left as it is\n");
    EXPECT_EQ(ReadAll(home.Path() + "/notes"), "mine\n");
  }
  // A folder of nobody's own that nobody may not add to.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  ASSERT_EQ(::chmod(home.Path().c_str(), 0755), 0);
  const std::string folder = home.Path() + "/state";
  const std::string path = folder + "/idle.log";
  ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
  {
    std::string text(kIdleLogBytes + 1, 'z');
    for (std::size_t i = 100; i < text.size(); i += 100) text[i - 1] = '\n';
    std::ofstream(path) << text;
  }
  ASSERT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
  const std::string trouble = RunAs(kNobody, [&] {
    IdleLog log(path, ":0");
    log.Write("after it");
    return log.Trouble();
  });
  EXPECT_EQ(trouble, "");
  const std::string kept = ReadAll(path);
  EXPECT_LE(kept.size(), kIdleLogKeptBytes);
  EXPECT_EQ(kept.substr(0, 100), std::string(99, 'z') + "\n");
  EXPECT_EQ(kept.substr(kept.size() - 9), "after it\n");
  EXPECT_EQ(Listing(folder), std::vector<std::string>{"idle.log"});
}

// Links read as the system reads them: each relative one from its own
// folder, a ".." after a link out of the folder it leads to.
TEST(OwnFiles, LinksLeadWhereTheSystemFollowsThem) {
  TempFolder home;
  const std::string h = home.Path();
  for (const char* folder : {"/config", "/dots/vantlume", "/dots/shared", "/config/shared", "/real"}) {
    std::filesystem::create_directories(h + folder);
  }
  ::symlink("../dots/vantlume", (h + "/config/Vantlume").c_str());
  ::symlink("../shared/Vantlume.ini", (h + "/dots/vantlume/Vantlume.ini").c_str());
  ::symlink("../shared/missing.ini", (h + "/dots/vantlume/dangling.ini").c_str());
  ::symlink("/real", (h + "/dots/abs").c_str());
  ::symlink((h + "/dots/vantlume/Vantlume.ini").c_str(), (h + "/config/absolute.ini").c_str());
  ::symlink("loop-b", (h + "/real/loop-a").c_str());
  ::symlink("loop-a", (h + "/real/loop-b").c_str());
  const struct {
    std::string path;
    std::string target;  // empty: the links go round
  } cases[] = {
      {h + "/config/Vantlume/Vantlume.ini", h + "/dots/shared/Vantlume.ini"},
      {h + "/config/Vantlume/../shared/x.ini", h + "/dots/shared/x.ini"},
      {h + "/config/Vantlume/dangling.ini", h + "/dots/shared/missing.ini"},
      {h + "/config/absolute.ini", h + "/dots/shared/Vantlume.ini"},
      {h + "/config/./plain.ini", h + "/config/plain.ini"},
      {h + "/config/new/folder/file.ini", h + "/config/new/folder/file.ini"},
      {h + "/real/loop-a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    std::string error;
    EXPECT_EQ(LinkTarget(c.path, error), c.target);
    if (c.target.empty()) {
      EXPECT_EQ(error, h + "/real/loop-a: Too many levels of symbolic links");
    }
  }
  std::string error;
  const std::string here = std::filesystem::current_path();
  ASSERT_EQ(::chdir((h + "/config").c_str()), 0);
  EXPECT_EQ(LinkTarget("Vantlume/Vantlume.ini", error), h + "/dots/shared/Vantlume.ini");
  ASSERT_EQ(::chdir(here.c_str()), 0);
}

// A write killed before its rename leaves a temporary the next write of
// that file removes, once its maker has ended; any other name stays.
TEST(OwnFiles, WhatAKilledWriteLeftGoesWithTheNextWrite) {
  TempFolder folder;
  const std::string path = WatcherStatusPath(folder.Path(), ":0");
  const pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ::waitpid(ended, nullptr, 0);
  const std::string prefix = ".watcher.:0.status.vantlume-write-";
  const std::string left = prefix + std::to_string(ended) + "-0";
  const std::vector<std::string> kept = {prefix + std::to_string(::getppid()) + "-0", prefix + "12a-0",
                                         prefix + std::to_string(ended) + "-0.mine", ".watcher.:1.status.vantlume-write-" +
                                         std::to_string(ended) + "-0"};
  for (const std::string& name : kept) std::ofstream(folder.Path() + "/" + name) << "mine";
  std::ofstream(folder.Path() + "/" + left) << "pid=1\n";
  ASSERT_TRUE(WriteStatus(path, {{"pid", "2"}}));
  std::vector<std::string> expected = kept;
  expected.push_back("watcher.:0.status");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(folder.Path()), expected);
  EXPECT_EQ(ReadAll(path), "pid=2\n");
}

// A file its owner protected, or another user's, is never replaced; root
// may replace a user's file (it keeps its owner) but not a protected one.
TEST(OwnFiles, NoFileItsOwnerProtectedIsReplaced) {
  const struct {
    mode_t mode;
    uid_t owner;
    uid_t writer;
    bool replaced;
  } cases[] = {
      {0644, 1000, 1000, true},  {0600, 1000, 1000, true},  {0444, 1000, 1000, false},
      {0400, 1000, 1000, false}, {0666, 0, 1000, false},    {0666, 1001, 1000, false},
      {0644, 1000, 0, true},     {0444, 1000, 0, false},    {0200, 1000, 1000, true},
  };
  for (const auto& c : cases) {
    struct stat info {};
    info.st_mode = S_IFREG | c.mode;
    info.st_uid = c.owner;
    EXPECT_EQ(MayReplace(info, c.writer), c.replaced)
        << std::oct << c.mode << std::dec << " of " << c.owner << " by " << c.writer;
  }
  // And for the watcher's status, as an ordinary user.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  TempFolder folder;
  ASSERT_EQ(::chown(folder.Path().c_str(), kNobody, kNobody), 0);
  const std::string path = WatcherStatusPath(folder.Path(), ":0");
  for (const auto& [owner, mode] : {std::pair<uid_t, mode_t>{kNobody, 0444}, {0, 0644}}) {
    std::ofstream(path) << "pid=1\n";
    ASSERT_EQ(::chown(path.c_str(), owner, owner), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
    EXPECT_EQ(RunAs(kNobody, [&] { return WriteStatus(path, {{"pid", "2"}}) ? "written" : "refused"; }), "refused");
    EXPECT_EQ(ReadAll(path), "pid=1\n");
    EXPECT_EQ(Listing(folder.Path()), std::vector<std::string>{"watcher.:0.status"});
  }
}

// What could act on a terminal is written as \xNN; text, in any script, stays.
TEST(IdleLog, PrintsOnlyText) {
  const struct {
    std::string text;
    std::string printed;
  } cases[] = {
      {"plain text, 100% (ok)", "plain text, 100% (ok)"},
      {"\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
      {"tab\there\r\n\x7f", "tab\\x09here\\x0D\\x0A\\x7F"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5 \xf0\x9f\x99\x82",
       "\xc3\xa9t\xc3\xa9 \xe2\x80\x94 \xe6\x97\xa5 \xf0\x9f\x99\x82"},
      // The C1 controls, raw and as UTF-8; bytes that are no UTF-8.
      {"\x9b" "31m", "\\x9B31m"},
      {"\xc2\x9b" "31m", "\\xC2\\x9B31m"},
      {"\xc3(\xff\xe2\x80", "\\xC3(\\xFF\\xE2\\x80"},
      {std::string("nul\0inside", 10), "nul\\x00inside"},
  };
  for (const auto& c : cases) EXPECT_EQ(Printable(c.text), c.printed) << c.printed;

  TempFolder state;
  const std::string path = state.Path() + "/idle.log";
  IdleLog log(path, ":0");
  log.Write("the saver said: \x1b[31mred\x1b[0m");
  const std::string text = ReadAll(path);
  EXPECT_NE(text.find("the saver said: \\x1B[31mred\\x1B[0m\n"), std::string::npos) << text;
}

// vantlume's command line with XDG folders of the test's own.
class IdleCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_RUNTIME_DIR", runtime_.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (config_.Path()).c_str(), 1);
    ::setenv("WAYLAND_DISPLAY", "wayland-test", 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("WAYLAND_DISPLAY");
  }

  struct Outcome {
    IdleDispatch dispatch;
    std::string out, err;
  };
  static Outcome Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "vantlume");
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    Outcome outcome;
    outcome.dispatch = DispatchIdleCommand(static_cast<int>(arguments.size()), argv.data());
    outcome.out = ::testing::internal::GetCapturedStdout();
    outcome.err = ::testing::internal::GetCapturedStderr();
    return outcome;
  }
  std::string Locks() const { return runtime_.Path() + "/vantlume"; }
  std::string Entry() const { return config_.Path() + "/autostart/vantlume-idle.desktop"; }

 private:
  TempFolder runtime_;
  TempFolder config_;
};

TEST_F(IdleCommand, RefusesWhatItCannotTakeInOneLine) {
  const struct {
    std::vector<std::string> arguments;
    const char* says;
  } cases[] = {
      {{"--idle-after"}, "vantlume: --idle-after needs a time such as 5m, 90s or 10 (minutes), from 1s to 9h\n"},
      {{"--idle-after", "soon"},
       "vantlume: --idle-after takes a time such as 5m, 90s or 10 (minutes), from 1s to 9h, not \"soon\"\n"},
      {{"--autostart=0"},
       "vantlume: --autostart takes a time such as 5m, 90s or 10 (minutes), from 1s to 9h, not \"0\"\n"},
      {{"--idle-after", "5m", "/s"}, "vantlume: --idle-after goes alone on the command line, with its time\n"},
      {{"-count", "5", "-idle-after", "5m"},
       "vantlume: --idle-after goes alone on the command line, with its time\n"},
      {{"--no-autostart", "5m"}, "vantlume: --no-autostart goes alone on the command line\n"},
      {{"--autostart", "5m", "--no-autostart"},
       "vantlume: --idle-after, --autostart, --no-autostart and --idle-status go alone on the command line\n"},
      {{"--idle-status", "5m"}, "vantlume: --idle-status goes alone on the command line\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments);
    EXPECT_TRUE(outcome.dispatch.Handled) << c.says;
    EXPECT_EQ(outcome.dispatch.Status, 1) << c.says;
    EXPECT_EQ(outcome.err, c.says);
  }
  EXPECT_NE(::access(Entry().c_str(), F_OK), 0);
}

TEST_F(IdleCommand, ASaverRunCarriesTheMarkTheWatcherLooksFor) {
  for (const std::vector<std::string>& saver :
       {std::vector<std::string>{}, {"/s"}, {"-count", "50"}, {"-root"}, {"/c"}}) {
    const Outcome outcome = Run(saver);
    EXPECT_FALSE(outcome.dispatch.Handled);
    EXPECT_EQ(outcome.err, "");
  }
  // Only a run past help and the version takes the mark, so those two leave
  // nothing behind; the mark is the saver's lock in the session's folder.
  EXPECT_NE(::access(Locks().c_str(), F_OK), 0);
  const ProcessLock mark = MarkSaverRun();
  EXPECT_TRUE(mark.Held());
  EXPECT_EQ(::access((Locks() + "/saver.wayland-test.lock").c_str(), F_OK), 0);
}

TEST_F(IdleCommand, NoAutostartRemovesTheEntryAndEndsTheWatcher) {
  std::string error;
  ASSERT_TRUE(WriteWholeFile(Entry(), AutostartEntry("/usr/bin/vantlume", seconds(300)), error));
  MarkSaverRun();  // makes the folder of the locks
  const pid_t watcher = HoldLockElsewhere(Locks() + "/watcher.wayland-test.lock");
  const Outcome outcome = Run({"--no-autostart"});
  ::waitpid(watcher, nullptr, 0);
  EXPECT_TRUE(outcome.dispatch.Handled);
  EXPECT_EQ(outcome.dispatch.Status, 0);
  EXPECT_EQ(outcome.out, "vantlume: removed " + Entry() + "; ended the watcher (pid " + std::to_string(watcher) +
                             ")\n");
  EXPECT_NE(::access(Entry().c_str(), F_OK), 0);

  EXPECT_EQ(Run({"--no-autostart"}).out, "vantlume: no autostart entry; no watcher runs in this session\n");
}

// --no-autostart removes the entry it made and nothing else: a link to one
// goes and the file it led to stays; what is no entry of the program's
// starts no watcher, and is said and left as it is (one that hides the
// system's entry would otherwise let that run again).
TEST_F(IdleCommand, NoAutostartRemovesOnlyTheEntryItMade) {
  const struct {
    const EntryPlace& place;
    const char* said;
    const char* autostart;
    const char* dotfiles;
  } cases[] = {
      {kNothing, "no autostart entry", "", ""},
      {kOwnEntry, "removed ENTRY", "", ""},
      {kLinkToOwnEntry, "removed the link ENTRY (the file it led to, DOT/vantlume-idle.desktop, stays)", "",
       "vantlume-idle.desktop = mode 0640: OLD\n"},
      {kRelativeLinks, "removed the link ENTRY (the file it led to, DOT/idle.desktop, stays)", "",
       "current.desktop = a link to idle.desktop\nidle.desktop = mode 0644: OLD\n"},
      {kHidingEntry, "left ENTRY as it is (ENTRY: not an entry vantlume made)",
       "vantlume-idle.desktop = mode 0644: HIDING\n", ""},
      {kHidingWithOwnCommand, "left ENTRY as it is (ENTRY: not an entry vantlume made)",
       "vantlume-idle.desktop = mode 0644: HIDING OWN\n", ""},
      {kCommentedLink, "removed the link ENTRY (the file it led to, DOT/vantlume-idle.desktop, stays)", "",
       "vantlume-idle.desktop = mode 0644: COMMENTED OLD\n"},
      {kLinkToNothing, "left ENTRY as it is (it leads to DOT/vantlume-idle.desktop, which is not there)",
       "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n", ""},
      {kPersonsFile, "left ENTRY as it is (ENTRY: not an entry vantlume made)",
       "vantlume-idle.desktop = mode 0644: OWN\n", ""},
      {kLinkToPersonsFile, "left ENTRY as it is (DOT/vantlume-idle.desktop: not an entry vantlume made)",
       "vantlume-idle.desktop = a link to DOT/vantlume-idle.desktop\n", "vantlume-idle.desktop = mode 0644: OWN\n"},
      {kFolder, "left ENTRY as it is (ENTRY: not a regular file)", "vantlume-idle.desktop = a folder\n", ""},
      {kLinksGoingRound, "left ENTRY as it is (ENTRY: Too many levels of symbolic links)",
       "vantlume-idle.desktop = a link to DOT/a\n", "a = a link to DOT/b\nb = a link to DOT/a\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.name);
    const std::string autostart = Entry().substr(0, Entry().rfind('/'));
    const std::string config = autostart.substr(0, autostart.rfind('/'));
    const std::string dotfiles = config + "/dotfiles";
    std::filesystem::remove_all(autostart);
    std::filesystem::remove_all(dotfiles);
    std::filesystem::create_directories(autostart);
    std::filesystem::create_directories(dotfiles);
    c.place.make(autostart, dotfiles);
    const Outcome outcome = Run({"--no-autostart"});
    const auto named = [&](std::string holds) {
      for (const auto& [text, name] :
           {std::pair{Entry(), "ENTRY"}, {dotfiles, "DOT"}, {kCommentedOld, "COMMENTED OLD"}, {kOldEntry, "OLD"},
            {kPersonsOwn, "OWN"}, {kHidingWithOwnExec, "HIDING OWN"}, {kHiding, "HIDING"}}) {
        for (size_t at; (at = holds.find(text)) != std::string::npos;) holds.replace(at, text.size(), name);
      }
      return holds;
    };
    EXPECT_EQ(outcome.dispatch.Status, 0);
    EXPECT_EQ(named(outcome.out), std::string("vantlume: ") + c.said + "; no watcher runs in this session\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(named(FolderHolds(autostart)), c.autostart);
    EXPECT_EQ(named(FolderHolds(dotfiles)), c.dotfiles);
  }
}

// --autostart leaves a file of the person's as it is, says so in one line
// that names it and what to do, and neither ends nor starts a watcher.
TEST_F(IdleCommand, AutostartLeavesAPersonsFileAndSaysWhatToDo) {
  const struct {
    const EntryPlace& place;
    const char* file;
  } cases[] = {
      {kHidingWithOwnCommand, "ENTRY"},
      {kPersonsFile, "ENTRY"},
      {kLinkToPersonsFile, "DOT/vantlume-idle.desktop (where ENTRY leads)"},
  };
  const std::string autostart = Entry().substr(0, Entry().rfind('/'));
  const std::string dotfiles = autostart.substr(0, autostart.rfind('/')) + "/dotfiles";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place.name);
    std::filesystem::remove_all(autostart);
    std::filesystem::remove_all(dotfiles);
    std::filesystem::create_directories(autostart);
    std::filesystem::create_directories(dotfiles);
    c.place.make(autostart, dotfiles);
    const std::string before = FolderHolds(autostart) + FolderHolds(dotfiles);
    const Outcome outcome = Run({"--autostart", "5m"});
    std::string err = outcome.err;
    for (const auto& [text, name] : {std::pair{Entry(), "ENTRY"}, {dotfiles, "DOT"}}) {
      for (size_t at; (at = err.find(text)) != std::string::npos;) err.replace(at, text.size(), name);
    }
    EXPECT_EQ(outcome.dispatch.Status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(err, std::string("vantlume: left ") + c.file +
                       " as it is: a file of yours, not an entry vantlume made; move it away, then run vantlume "
                       "--autostart 5m again\n");
    EXPECT_EQ(FolderHolds(autostart) + FolderHolds(dotfiles), before);
    EXPECT_NE(::access(Locks().c_str(), F_OK), 0) << "a watcher was looked for";
  }
}

TEST_F(IdleCommand, IdleStatusSaysWhetherAWatcherRunsAndHowTheLastSaverEnded) {
  ::setenv("XDG_STATE_HOME", (Locks() + "-state").c_str(), 1);
  const std::string log = "vantlume: its log: " + Locks() + "-state/vantlume/idle.log\n";
  Outcome outcome = Run({"--idle-status"});
  EXPECT_EQ(outcome.dispatch.Status, 1);
  EXPECT_EQ(outcome.out, "vantlume: no watcher runs in this session\n"
                         "vantlume: the last saver it started: none yet\n" + log);

  // A pipe where the status goes is said, and waited on by nobody.
  const std::string statusPath = WatcherStatusPath(Locks(), "wayland-test");
  ASSERT_EQ(::mkfifo(statusPath.c_str(), 0600), 0);
  outcome = Run({"--idle-status"});
  EXPECT_EQ(outcome.dispatch.Status, 1);
  EXPECT_EQ(outcome.err, "vantlume: cannot read the watcher's status " + statusPath + ": not a regular file\n");
  EXPECT_EQ(outcome.out, "vantlume: no watcher runs in this session\n"
                         "vantlume: the last saver it started: none yet\n" + log);
  ::unlink(statusPath.c_str());

  // What the file holds reaches the terminal as text: a written status is
  // escaped already, one written otherwise is escaped as it is printed.
  const pid_t watcher = HoldLockElsewhere(Locks() + "/watcher.wayland-test.lock");
  ASSERT_TRUE(WriteStatus(statusPath,
                          {{"pid", std::to_string(watcher)},
                           {"time", "3s"},
                           {"asks", "ext-idle-notify-v1"},
                           {"state", "watching"},
                           {"log", "cannot write the log /s/idle.log: Permission denied"},
                           {"saver",
                            "2026-12-13 23:00:00 the saver (pid 7) ended with status 1: \x1b[2Jvantlume: no"}}));
  std::ofstream(statusPath, std::ios::app) << "notice=\x1b]0;owned\x07 \x9b" "31m\n";
  outcome = Run({"--idle-status"});
  EXPECT_EQ(outcome.dispatch.Status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(outcome.out, "vantlume: a watcher runs in this session (pid " + std::to_string(watcher) +
                             "): the saver starts after 3s without input, watched through ext-idle-notify-v1\n"
                             "vantlume: it said: \\x1B]0;owned\\x07 \\x9B31m\n"
                             "vantlume: it cannot write the log /s/idle.log: Permission denied\n"
                             "vantlume: the last saver it started: 2026-12-13 23:00:00 the saver (pid 7) ended "
                             "with status 1: \\x1B[2Jvantlume: no\n" + log);
  ::kill(watcher, SIGKILL);
  ::waitpid(watcher, nullptr, 0);
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
}  // namespace vantlume
