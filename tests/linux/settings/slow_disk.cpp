// A slow disk, for the tests and the benchmarks: fdatasync, which the
// settings store calls before it renames a new file into place, held up.
// Linked into a test program it takes the place of the C library's;
// preloaded (LD_PRELOAD) into the saver, the same. Unless told otherwise it
// only syncs:
//   VANTLUME_SLOW_SYNC_MS=N    every sync takes N milliseconds more
//   VANTLUME_SYNC_GATE=PATH    every sync first puts the text of the file it
//                              syncs in PATH.waiting, then waits until PATH
//                              exists (at most 30 s, so a test that never
//                              opens it fails rather than hangs)
//   VANTLUME_SYNC_LOG=PATH     each sync adds a line "START END" to PATH
//                              (CLOCK_MONOTONIC, nanoseconds)

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

long long Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000LL + t.tv_nsec;
}

void Sleep(long long nanoseconds) {
  timespec t{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
  while (nanosleep(&t, &t) != 0 && errno == EINTR) {
  }
}

void WriteAll(int fd, const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

// The file's text as it is being synced (read through a descriptor of our
// own: the writer's may be write-only), whole at PATH.waiting when seen.
void Announce(int fd, const std::string& gate) {
  std::string text;
  const int in = open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
  char buffer[4096];
  for (ssize_t n; in >= 0 && (n = read(in, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
  if (in >= 0) close(in);
  const std::string waiting = gate + ".waiting";
  const int out = open((waiting + ".new").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return;
  WriteAll(out, text);
  close(out);
  rename((waiting + ".new").c_str(), waiting.c_str());
}

}  // namespace

extern "C" int fdatasync(int fd) {
  const long long start = Now();
  if (const char* gate = std::getenv("VANTLUME_SYNC_GATE"); gate != nullptr && *gate != '\0') {
    Announce(fd, gate);
    // Looked at ten times a second: a thread held here wakes too seldom to
    // pass for one that draws frames.
    for (int n = 0; n < 300 && access(gate, F_OK) != 0; ++n) Sleep(100000000);
  }
  if (const char* ms = std::getenv("VANTLUME_SLOW_SYNC_MS"); ms != nullptr) Sleep(std::atoll(ms) * 1000000);
  const long result = syscall(SYS_fdatasync, fd);
  const int error = errno;
  if (const char* log = std::getenv("VANTLUME_SYNC_LOG"); log != nullptr && *log != '\0') {
    const int out = open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (out >= 0) {
      WriteAll(out, std::to_string(start) + " " + std::to_string(Now()) + "\n");
      close(out);
    }
  }
  errno = error;
  return static_cast<int>(result);
}
