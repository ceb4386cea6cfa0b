#include "files/own_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace vantlume {

namespace {

std::string Reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// The temporaries ReplaceFile makes beside `name`: ".NAME.vantlume-write-PID-N".
std::string TemporaryPrefix(const std::string& name) { return "." + name + ".vantlume-write-"; }

// The process that made a temporary of ours, from its name; 0 for a name
// that is not exactly one of ours.
pid_t MakerOf(std::string_view entry, std::string_view prefix) {
  if (entry.substr(0, prefix.size()) != prefix) return 0;
  entry.remove_prefix(prefix.size());
  const std::size_t dash = entry.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == entry.size()) return 0;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (i != dash && (entry[i] < '0' || entry[i] > '9')) return 0;
  }
  if (dash > 9) return 0;
  return static_cast<pid_t>(std::atol(std::string(entry.substr(0, dash)).c_str()));
}

// Removes the temporaries writes of `name` in `folder` left when they were
// killed before their rename: those whose maker no longer runs (or is this
// process, which writes one file at a time).
void RemoveLeftTemporaries(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string prefix = TemporaryPrefix(name);
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t maker = MakerOf(entry->d_name, prefix);
    if (maker == 0) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) continue;
    if (maker == ::getpid() || (::kill(maker, 0) != 0 && errno == ESRCH)) ::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Puts the parts of `path` on `parts`, the first last, to be taken from the back.
void PushParts(std::string_view path, std::vector<std::string>& parts) {
  std::vector<std::string> in;
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) in.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  parts.insert(parts.end(), in.rbegin(), in.rend());
}

}  // namespace

bool ReadAt(int fd, off_t offset, std::size_t most, std::string& text, int& error) {
  text.assign(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::pread(fd, text.data() + got, most - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = errno;
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return true;
}

bool MakeFolders(const std::string& folder, std::string& error) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
      error = Reason(part, errno);
      return false;
    }
    if (slash == std::string::npos) return true;
  }
}

int OpenOwnFile(const std::string& path, int flags, std::string& error, unsigned mode) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) {
    const int cause = errno;
    error = Reason(path, cause);
    errno = cause;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    error = path + ": not a regular file";
    errno = EINVAL;
    return -1;
  }
  // A regular file never waits: the flag, needed only for the open, goes.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::optional<std::string> ReadOwnFile(const std::string& path, std::size_t most, std::string& error) {
  error.clear();
  const int fd = OpenOwnFile(path, O_RDONLY, error);
  if (fd < 0) {
    if (errno == ENOENT) error.clear();
    return std::nullopt;
  }
  // One byte more than allowed tells a file that is too large, or grew.
  std::string text;
  int failed = 0;
  const bool read = ReadAt(fd, 0, most + 1, text, failed);
  ::close(fd);
  if (!read) {
    error = Reason(path, failed);
    return std::nullopt;
  }
  if (text.size() > most) {
    error = path + ": over " + std::to_string(most) + " bytes, too large to be one of ours";
    return std::nullopt;
  }
  return text;
}

std::optional<FileTail> ReadOwnFileTail(const std::string& path, std::size_t most, std::string& error) {
  error.clear();
  const int fd = OpenOwnFile(path, O_RDONLY, error);
  if (fd < 0) {
    if (errno == ENOENT) error.clear();
    return std::nullopt;
  }
  struct stat info {};
  FileTail tail;
  int failed = 0;
  bool read = ::fstat(fd, &info) == 0;
  if (read) {
    tail.Size = static_cast<std::size_t>(info.st_size);
    const std::size_t from = tail.Size > most ? tail.Size - most : 0;
    read = ReadAt(fd, static_cast<off_t>(from), most, tail.Text, failed);
  } else {
    failed = errno;
  }
  ::close(fd);
  if (!read) {
    error = Reason(path, failed);
    return std::nullopt;
  }
  return tail;
}

bool MayReplace(const struct stat& info, uid_t uid) {
  if ((info.st_mode & S_IWUSR) == 0) return false;
  return uid == 0 || info.st_uid == uid;
}

int ReplaceFile(const std::string& path, std::string_view text, unsigned mode) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  struct stat old {};
  const bool replacing = ::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  if (replacing && !MayReplace(old, ::geteuid())) return EACCES;
  RemoveLeftTemporaries(folder, name);
  const std::string prefix = folder + "/" + TemporaryPrefix(name) + std::to_string(::getpid()) + "-";
  std::string temporary;
  int fd = -1;
  for (int n = 0; fd < 0; ++n) {
    temporary = prefix + std::to_string(n);
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0 && errno != EEXIST) return errno;
  }
  if (replacing) {
    // The old file's permissions, and its owner when root writes a user's file.
    ::fchmod(fd, old.st_mode & 07777);
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Then root's: the file is written all the same.
    }
  }
  int error = 0;
  for (std::size_t written = 0; written < text.size() && error == 0;) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n == 0) error = ENOSPC;
    if (n > 0) written += static_cast<std::size_t>(n);
  }
  // On the disk before the rename, so a crash leaves the old file or the new one.
  if (error == 0 && ::fdatasync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

bool ReplaceWholeFile(const std::string& path, std::string_view text, std::string& error) {
  const int failed = ReplaceFile(path, text, 0600);
  if (failed != 0) error = Reason(path, failed);
  return failed == 0;
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), error)) {
    return false;
  }
  return ReplaceWholeFile(path, text, error);
}

std::string LinkTarget(const std::string& path, std::string& error) {
  std::vector<std::string> parts;
  if (path.empty() || path.front() != '/') {
    char here[PATH_MAX];
    if (::getcwd(here, sizeof here) == nullptr) {
      error = Reason(path, errno);
      return {};
    }
    PushParts(path, parts);
    PushParts(here, parts);
  } else {
    PushParts(path, parts);
  }
  // Through real folders only, so ".." is the folder above as the system has it.
  std::string plain;
  // As many links as the system itself follows.
  int links = 0;
  while (!parts.empty()) {
    const std::string part = std::move(parts.back());
    parts.pop_back();
    if (part == ".") continue;
    if (part == "..") {
      plain.erase(plain.empty() ? 0 : plain.rfind('/'));
      continue;
    }
    const std::string next = plain + "/" + part;
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      // A folder, a file, or a part not there yet, named as given.
      plain = next;
      continue;
    }
    if (++links > 40) {
      error = Reason(path, ELOOP);
      return {};
    }
    char target[PATH_MAX];
    const ssize_t size = ::readlink(next.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) {
      error = Reason(next, size < 0 ? errno : ENAMETOOLONG);
      return {};
    }
    // A relative link is read from the folder it lies in: where `plain` is.
    if (target[0] == '/') plain.clear();
    PushParts(std::string_view(target, static_cast<std::size_t>(size)), parts);
  }
  return plain.empty() ? "/" : plain;
}

}  // namespace vantlume
