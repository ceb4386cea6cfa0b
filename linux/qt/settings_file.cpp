#include "qt/settings_file.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/own_file.h"

namespace vantlume {

namespace {
QString SystemSays(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray Name(const QString& path) { return QFile::encodeName(path); }

// Where the links at `path` lead; `path` itself, with `reason`, when they go round.
std::string Target(const QString& path, QString& reason) {
  std::string error;
  const std::string target = LinkTarget(Name(path).toStdString(), error);
  if (target.empty()) reason = SystemSays(ELOOP);
  return target;
}
}  // namespace

SettingsFileCheck CheckSettingsFile(const QString& path) {
  SettingsFileCheck check;
  const QByteArray name = Name(path);
  // Without blocking, so a pipe put at the file's place cannot hold the
  // saver up; without following a last link that loops.
  const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    if (error == ENOENT) return check;
    struct stat link {};
    if (error == ELOOP && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
      check.kind = SettingsFileCheck::Kind::LinkLoop;
      return check;
    }
    check.kind = SettingsFileCheck::Kind::CannotOpen;
    check.reason = SystemSays(error);
    return check;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    check.kind = SettingsFileCheck::Kind::CannotOpen;
    check.reason = S_ISDIR(info.st_mode) ? SystemSays(EISDIR) : QStringLiteral("not a regular file");
    return check;
  }
  if (info.st_size > kMaxSettingsFileBytes) {
    ::close(fd);
    check.kind = SettingsFileCheck::Kind::TooLarge;
    return check;
  }
  // One byte more than allowed, in case it grew since fstat.
  std::string text(static_cast<size_t>(kMaxSettingsFileBytes) + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int error = errno;
      ::close(fd);
      check.kind = SettingsFileCheck::Kind::CannotOpen;
      check.reason = SystemSays(error);
      return check;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (got > static_cast<size_t>(kMaxSettingsFileBytes)) {
    check.kind = SettingsFileCheck::Kind::TooLarge;
    return check;
  }
  text.resize(got);
  check.line = FirstUnreadableLine(text);
  check.kind = check.line == 0 ? SettingsFileCheck::Kind::Understood : SettingsFileCheck::Kind::NotUnderstood;
  check.text = std::move(text);
  return check;
}

bool ReplaceSettingsFile(const QString& path, std::string_view text, QString& reason) {
  const std::string target = Target(path, reason);
  if (target.empty()) return false;
  const int error = ReplaceFile(target, text, 0666);
  if (error != 0) reason = SystemSays(error);
  return error == 0;
}

bool KeepAside(const QString& path, QString& kept, QString& reason) {
  const std::string resolved = Target(path, reason);
  if (resolved.empty()) {
    kept = path + QStringLiteral(".bad");
    return false;
  }
  const QByteArray target = QByteArray::fromStdString(resolved);
  for (int n = 1;; ++n) {
    kept = QFile::decodeName(target) + QStringLiteral(".bad") + (n == 1 ? QString() : QString::number(n));
    const QByteArray name = Name(kept);
    // Whatever stands there, a file, a folder or a link, is an earlier copy.
    struct stat there {};
    if (::lstat(name.constData(), &there) == 0) continue;
    // A second name for the file leaves it in place until the new one takes
    // it; a rename that replaces nothing where links are not allowed.
    if (::link(target.constData(), name.constData()) == 0) return true;
    if (errno == EEXIST) continue;
    const int linkError = errno;
    if (::renameat2(AT_FDCWD, target.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0) return true;
    if (errno == EEXIST) continue;
    reason = SystemSays(errno == EINVAL ? linkError : errno);
    return false;
  }
}

}  // namespace vantlume
