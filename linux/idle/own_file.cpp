#include "idle/own_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantlume {

namespace {

std::string Reason(const std::string& path, int error) { return path + ": " + std::strerror(error); }

// Reads up to `most` bytes from `fd` at `offset`: false with the reason on
// a failed read.
bool ReadAt(int fd, off_t offset, std::size_t most, std::string& text, const std::string& path,
            std::string& error) {
  text.assign(most, '\0');
  std::size_t got = 0;
  while (got < most) {
    const ssize_t n = ::pread(fd, text.data() + got, most - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = Reason(path, errno);
      return false;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return true;
}

}  // namespace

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
  const bool read = ReadAt(fd, 0, most + 1, text, path, error);
  ::close(fd);
  if (!read) return std::nullopt;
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
  bool read = ::fstat(fd, &info) == 0;
  if (read) {
    tail.Size = static_cast<std::size_t>(info.st_size);
    const std::size_t from = tail.Size > most ? tail.Size - most : 0;
    read = ReadAt(fd, static_cast<off_t>(from), most, tail.Text, path, error);
  } else {
    error = Reason(path, errno);
  }
  ::close(fd);
  if (!read) return std::nullopt;
  return tail;
}

bool WriteWholeFile(const std::string& path, std::string_view text, std::string& error) {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash), error)) {
    return false;
  }
  return ReplaceWholeFile(path, text, error);
}

bool ReplaceWholeFile(const std::string& path, std::string_view text, std::string& error) {
  // A name no other file has (made with O_EXCL), so nothing that stands
  // at a name of ours is opened, waited on or written over.
  std::string temporary = path + ".new-XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    error = Reason(path + ".new-XXXXXX", errno);
    return false;
  }
  struct stat old {};
  if (::stat(path.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = Reason(temporary, n < 0 ? errno : ENOSPC);
      ::close(fd);
      ::unlink(temporary.c_str());
      return false;
    }
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = Reason(path, errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::string LinkTarget(const std::string& path, std::string& error) {
  std::string current = path;
  // As many links as the system itself follows.
  for (int hop = 0; hop <= 40; ++hop) {
    char target[4096];
    const ssize_t size = ::readlink(current.c_str(), target, sizeof target);
    if (size < 0) {
      if (errno == EINVAL || errno == ENOENT) {
        // The same file by its plain name: through real folders, no "..".
        std::error_code failed;
        const std::filesystem::path plain = std::filesystem::weakly_canonical(current, failed);
        return failed ? current : plain.string();
      }
      error = Reason(current, errno);
      return {};
    }
    if (static_cast<std::size_t>(size) == sizeof target) {
      error = Reason(current, ENAMETOOLONG);
      return {};
    }
    const std::string next(target, static_cast<std::size_t>(size));
    current = next.front() == '/' ? next : current.substr(0, current.rfind('/') + 1) + next;
  }
  error = Reason(path, ELOOP);
  return {};
}

}  // namespace vantlume
