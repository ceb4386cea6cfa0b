#include "qt/settings_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vantlume {

namespace {
QString SystemSays(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

QByteArray Name(const QString& path) { return QFile::encodeName(path); }

// The store's temporary files beside `target`: ".<name>.vantlume-write-<pid>-<n>".
QString TemporaryPrefix(const QFileInfo& target) {
  return QLatin1Char('.') + target.fileName() + QStringLiteral(".vantlume-write-");
}

// The process that made a temporary of ours, from its name; 0 for a name
// that is not exactly one of ours.
pid_t MakerOf(const QString& entry, const QString& prefix) {
  if (!entry.startsWith(prefix)) return 0;
  const QStringList parts = entry.sliced(prefix.size()).split(QLatin1Char('-'));
  if (parts.size() != 2) return 0;
  for (const QString& part : parts) {
    if (part.isEmpty()) return 0;
    for (const QChar c : part) {
      if (c < u'0' || c > u'9') return 0;
    }
  }
  bool ok = false;
  const int pid = parts[0].toInt(&ok);
  return ok ? pid : 0;
}

// Removes the temporaries a write left when it was killed before its
// rename. Writers make them only under the lock, which the caller holds:
// one whose maker no longer runs is left over.
void RemoveLeftTemporaries(const QFileInfo& target) {
  const QString prefix = TemporaryPrefix(target);
  const QDir folder = target.absoluteDir();
  for (const QString& entry : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
    const pid_t maker = MakerOf(entry, prefix);
    if (maker == 0) continue;
    if (maker == ::getpid() || (::kill(maker, 0) != 0 && errno == ESRCH)) {
      ::unlink(Name(folder.absoluteFilePath(entry)).constData());
    }
  }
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

QString LinkTarget(const QString& path) {
  QString current = QFileInfo(path).absoluteFilePath();
  // As many links as the system itself follows; a loop is said elsewhere.
  for (int hop = 0; hop < 40; ++hop) {
    const QByteArray name = Name(current);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISLNK(info.st_mode)) break;
    char target[4096];
    const ssize_t size = ::readlink(name.constData(), target, sizeof target);
    if (size <= 0 || size == static_cast<ssize_t>(sizeof target)) break;
    const QString next = QFile::decodeName(QByteArray(target, size));
    current = QDir::cleanPath(QDir::isAbsolutePath(next) ? next : QFileInfo(current).absolutePath() + u'/' + next);
  }
  return current;
}

SettingsLock::SettingsLock(const QString& path, std::chrono::milliseconds patience)
    : lock_(path + QStringLiteral(".lock")) {
  // A lock file with no process's name in it (its maker killed between
  // making it and writing its name) is taken for left over at this age,
  // when no live process holds it: the toolkit's writers hold theirs from
  // the moment they make it.
  lock_.setStaleLockTime(1000);
  held_ = lock_.tryLock(static_cast<int>(patience.count()));
}

QString SettingsLock::Reason() const {
  if (lock_.error() == QLockFile::PermissionError) {
    return QStringLiteral("no permission to make its lock file %1").arg(lock_.fileName());
  }
  return QStringLiteral("cannot make its lock file %1").arg(lock_.fileName());
}

bool ReplaceSettingsFile(const QString& path, std::string_view text, QString& reason) {
  const QFileInfo target(LinkTarget(path));
  RemoveLeftTemporaries(target);
  struct stat old {};
  const bool replacing = ::stat(Name(target.absoluteFilePath()).constData(), &old) == 0;
  const QString prefix = target.absolutePath() + u'/' + TemporaryPrefix(target) + QString::number(::getpid()) + u'-';
  QString temporary;
  int fd = -1;
  for (int n = 0; fd < 0; ++n) {
    temporary = prefix + QString::number(n);
    fd = ::open(Name(temporary).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0 && errno != EEXIST) {
      reason = SystemSays(errno);
      return false;
    }
  }
  if (replacing) {
    // The old file's permissions, and its owner when root writes a user's file.
    ::fchmod(fd, old.st_mode & 07777);
    if (::geteuid() == 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0) {
      // Then root's: the file is written all the same.
    }
  }
  size_t written = 0;
  int error = 0;
  while (written < text.size() && error == 0) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n < 0 && errno != EINTR) error = errno;
    if (n > 0) written += static_cast<size_t>(n);
  }
  // On the disk before the rename, so a crash leaves the old file or the new one.
  if (error == 0 && ::fdatasync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(Name(temporary).constData(), Name(target.absoluteFilePath()).constData()) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::unlink(Name(temporary).constData());
    reason = SystemSays(error);
    return false;
  }
  return true;
}

bool KeepAside(const QString& path, QString& kept, QString& reason) {
  const QByteArray target = Name(LinkTarget(path));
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
