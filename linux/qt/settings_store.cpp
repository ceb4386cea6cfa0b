#include "qt/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "files/lock_file.h"
#include "files/own_file.h"

namespace vantlume {

namespace {
// The group the settings are in.
QString Group() { return QStringLiteral("Settings"); }

// How long the dialog's Save waits for another process's write: longer than
// any write takes, short enough for a person at a button.
constexpr std::chrono::milliseconds kDialogPatience{2000};
// Flushes in a row that find the lock held before that is said: one finding
// a write under way is no trouble.
constexpr int kBusyTriesBeforeSaying = 3;
// How long a flush waits for a write's disk (the dialog's, for its lock
// too), and so the run's end at most: a disk that takes longer has the
// write go on without the program.
constexpr std::chrono::milliseconds kWriteWait{2000};
// How often the store's thread looks whether a delayed write is done.
constexpr std::chrono::milliseconds kLookAtWrite{20};

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Why the store leaves what stands at its file's place alone.
QString Unusable(const SettingsFileCheck& check, const QString& path) {
  using Kind = SettingsFileCheck::Kind;
  switch (check.kind) {
    case Kind::NotUnderstood:
      return QStringLiteral("line %1 of the settings file %2 cannot be understood").arg(check.line).arg(path);
    case Kind::TooLarge:
      return QStringLiteral("the settings file %1 is over %2 KB, too large to be one")
          .arg(path)
          .arg(kMaxSettingsFileBytes / 1024);
    case Kind::LinkLoop:
      return QStringLiteral("the settings file %1 is a symbolic link that leads back to itself").arg(path);
    case Kind::CannotOpen:
      return QStringLiteral("cannot open the settings file %1 (%2)").arg(path, check.reason);
    case Kind::Absent:
    case Kind::Understood:
      break;
  }
  return {};
}

// A clause as the first sentence of a message.
QString Sentence(QString clause) {
  if (!clause.isEmpty()) clause[0] = clause[0].toUpper();
  return clause + QLatin1Char('.');
}
}  // namespace

SettingsStore::SettingsStore()
    : QObject(QCoreApplication::instance()),
      // Where a user's file of this organisation and program goes.
      fileName_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/Vantlume/Vantlume.ini")) {
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(1000);
  connect(&flushTimer_, &QTimer::timeout, this, &SettingsStore::WriteBehind);
  settleTimer_.setInterval(kLookAtWrite);
  connect(&settleTimer_, &QTimer::timeout, this, &SettingsStore::TakeWritten);
  ReadSystemDefaults();
  Look();
  if (!file_.Writable()) {
    // What the file gives where it gives anything, the defaults elsewhere;
    // the file stays as it is, said once, instead of a failed write's line.
    Say(Failure::FileUnusable, Unusable(file_, fileName_) +
                                   QStringLiteral("; using the defaults for what it does not give, and leaving it "
                                                  "as it is"));
  }
}

SettingsStore::~SettingsStore() { FinalFlush(); }

void SettingsStore::ReadSystemDefaults() {
  const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  for (const QString& folder : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
    if (folder == own) continue;
    const QString name = folder + QStringLiteral("/Vantlume/Vantlume.ini");
    const SettingsFileCheck check = CheckSettingsFile(name);
    if (check.kind == SettingsFileCheck::Kind::Absent) continue;
    if (check.kind != SettingsFileCheck::Kind::Understood) {
      std::fprintf(stderr, "vantlume: %s; its defaults are not used\n", qPrintable(Unusable(check, name)));
      continue;
    }
    for (const auto& [key, text] : GroupTexts(check.text, Group())) systemDefaults_.try_emplace(key, text);
  }
}

void SettingsStore::Look() {
  file_ = CheckSettingsFile(fileName_);
  values_ = file_.Readable() ? GroupTexts(file_.text, Group()) : std::map<QString, QString>{};
}

void SettingsStore::Say(Failure failure, const QString& line) {
  if (said_.insert(failure).second) std::fprintf(stderr, "vantlume: %s\n", qPrintable(line));
}

std::string SettingsStore::ReadSetting(std::string_view key, std::string_view fallback) {
  const QString name = Text(key);
  if (const auto it = unsaved_.find(name); it != unsaved_.end()) return it->second.toStdString();
  if (const auto it = values_.find(name); it != values_.end()) return it->second.toStdString();
  if (const auto it = systemDefaults_.find(name); it != systemDefaults_.end()) return it->second.toStdString();
  return std::string(fallback);
}

std::string SettingsStore::ReadCurrentSetting(std::string_view key, std::string_view fallback) {
  // Only reads: what this process changed still reads first, and reaches the
  // file by the delayed write.
  Look();
  return ReadSetting(key, fallback);
}

void SettingsStore::WriteSetting(std::string_view key, std::string_view text) {
  const QString name = Text(key);
  const QString newText = Text(text);
  // Only what this process already wrote counts as unchanged (the adaptive
  // count, the same at every fast frame once at its top): the file may have
  // taken another text since it was read, and the dialog's Save writes every
  // key whatever the file holds.
  if (const auto it = written_.find(name); it != written_.end() && it->second == newText) return;
  written_[name] = newText;
  unsaved_[name] = newText;
  if (QCoreApplication::instance() == nullptr) {
    Flush();
  } else if (!flushTimer_.isActive()) {
    flushTimer_.start();
  }
}

void SettingsStore::FlushPending() {
  if (flushTimer_.isActive() || writing_.valid()) Flush();
}

void SettingsStore::FinalFlush() {
  if ((writing_.valid() || !unsaved_.empty()) && !Flush() && busyTries_ > 0) SayBusy();
}

void SettingsStore::SayBusy() {
  Outcome busy;
  busy.failure = Failure::Busy;
  Say(Failure::Busy, Describe(busy).line);
}

bool SettingsStore::Flush() {
  flushTimer_.stop();
  const std::chrono::milliseconds wait = servingTheDialog_ ? kDialogPatience + kWriteWait : kWriteWait;
  if (!Settle(wait)) return StillWriting();
  if (unsaved_.empty()) {
    Look();
    return true;
  }
  StartWrite();
  const std::optional<bool> wrote = Settle(wait);
  return wrote ? *wrote : StillWriting();
}

bool SettingsStore::StillWriting() {
  Outcome still;
  still.failure = Failure::StillWriting;
  const Words words = Describe(still);
  Say(Failure::StillWriting, words.line);
  problem_ = words.problem;
  return false;
}

void SettingsStore::StartWrite() {
  std::packaged_task<Outcome()> write(
      [fileName = fileName_, changes = unsaved_, forTheDialog = servingTheDialog_]() mutable {
        return WriteChanges(fileName, std::move(changes), forTheDialog);
      });
  writing_ = write.get_future();
  // Let go: it uses nothing of the store's, and the future keeps its outcome.
  std::thread(std::move(write)).detach();
  if (QCoreApplication::instance() != nullptr) settleTimer_.start();
}

void SettingsStore::WriteBehind() {
  // One write at a time; a change made meanwhile follows it.
  if (writing_.valid() || unsaved_.empty()) return;
  StartWrite();
}

std::optional<bool> SettingsStore::Settle(std::chrono::milliseconds wait) {
  if (!writing_.valid()) return false;
  if (writing_.wait_for(wait) != std::future_status::ready) return std::nullopt;
  settleTimer_.stop();
  return Take(writing_.get());
}

void SettingsStore::TakeWritten() {
  if (!writing_.valid() || writing_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
  // A key that changed while it was written goes a second later.
  if (Settle(std::chrono::milliseconds(0)) == true && !unsaved_.empty() && !flushTimer_.isActive()) {
    flushTimer_.start();
  }
}

SettingsStore::Words SettingsStore::Describe(const Outcome& outcome) const {
  const QString kept = QStringLiteral("; changes are kept only while running");
  const QString leftAlone = QStringLiteral("; leaving it as it is, and changes are kept only while running");
  switch (outcome.failure) {
    case Failure::None:
      return {};
    case Failure::Busy:
      return {QStringLiteral("another process holds the lock of the settings file %1 (%1.lock); changes are kept "
                             "only while running, and written once it lets go")
                  .arg(fileName_),
              QStringLiteral("Another program holds its lock, %1.lock, and has not let go of it: wait until it "
                             "has finished.")
                  .arg(fileName_)};
    case Failure::LockUnusable:
      return {QStringLiteral("cannot take the lock of the settings file %1: %1.lock: %2") .arg(fileName_, outcome.reason) +
                  kept + QStringLiteral(", and written once a lock can be taken"),
              QStringLiteral("Its lock, %1.lock, cannot be taken (%2): move what stands there out of the way.")
                  .arg(fileName_, outcome.reason)};
    case Failure::LockNotMade:
      return {QStringLiteral("cannot write the settings file %1: cannot make its lock file %1.lock (%2)")
                      .arg(fileName_, outcome.reason) + kept,
              QStringLiteral("Its lock file %1.lock cannot be made (%2): make sure you may write to its folder and "
                             "the disk has room.")
                  .arg(fileName_, outcome.reason)};
    case Failure::FileUnusable:
      return {Unusable(outcome.file, fileName_) + leftAlone,
              Sentence(Unusable(outcome.file, fileName_)) + QStringLiteral(" Move it out of the way, or mend it.")};
    case Failure::CannotKeep: {
      const QString why = Unusable(outcome.file, fileName_) +
                          QStringLiteral(", and it cannot be kept as %1 (%2)").arg(outcome.kept, outcome.reason);
      return {why + QStringLiteral("; nothing was saved"), Sentence(why) + QStringLiteral(" Move it out of the way.")};
    }
    case Failure::OpenLine:
      return {QStringLiteral("the settings file %1 ends in a line left open (a quote or a backslash), which would "
                             "take in the lines added after it")
                      .arg(fileName_) + leftAlone,
              QStringLiteral("It ends in a line left open (a quote or a backslash), which would take in the lines "
                             "added after it: close that line.")};
    case Failure::TooLarge:
      return {QStringLiteral("the settings file %1 would grow over %2 KB with this change, more than a settings "
                             "file may hold")
                      .arg(fileName_)
                      .arg(kMaxSettingsFileBytes / 1024) + leftAlone,
              QStringLiteral("It would grow over %1 KB, more than a settings file may hold: take out lines that "
                             "were added to it by hand.")
                  .arg(kMaxSettingsFileBytes / 1024)};
    case Failure::CannotWrite:
      return {QStringLiteral("cannot write the settings file %1 (%2)").arg(fileName_, outcome.reason) + kept,
              QStringLiteral("Make sure you may write to that file and its folder (%1).").arg(outcome.reason)};
    case Failure::StillWriting:
      return {QStringLiteral("the disk has not finished writing the settings file %1 within %2 s; the write goes "
                             "on without waiting, and what changed since is kept only while running")
                  .arg(fileName_)
                  .arg(kWriteWait.count() / 1000),
              QStringLiteral("The disk has not finished the last write of it yet: wait a moment, then save again.")};
  }
  return {};
}

bool SettingsStore::Take(Outcome outcome) {
  const Words words = Describe(outcome);
  problem_ = words.problem;
  file_ = std::move(outcome.file);
  values_ = file_.Readable() ? GroupTexts(file_.text, Group()) : std::map<QString, QString>{};
  if (outcome.failure == Failure::None && !outcome.kept.isEmpty()) {
    std::fprintf(stderr, "vantlume: %s\n",
                 qPrintable(Unusable(outcome.aside, fileName_) +
                            QStringLiteral("; it is kept as %1, and a new one is written").arg(outcome.kept)));
  }
  switch (outcome.failure) {
    case Failure::None:
      busyTries_ = 0;
      for (const auto& [key, text] : outcome.changes) {
        if (const auto it = unsaved_.find(key); it != unsaved_.end() && it->second == text) unsaved_.erase(it);
      }
      return true;
    case Failure::Busy:
    case Failure::LockUnusable:
      // Tried again in a second; the saver goes on meanwhile.
      if (QCoreApplication::instance() != nullptr) flushTimer_.start();
      if (outcome.failure == Failure::LockUnusable) {
        Say(outcome.failure, words.line);
      } else if (++busyTries_ >= kBusyTriesBeforeSaying) {
        SayBusy();
      }
      return false;
    default:
      busyTries_ = 0;
      Say(outcome.failure, words.line);
      return false;
  }
}

SettingsStore::Outcome SettingsStore::WriteChanges(const QString& fileName, std::map<QString, QString> changes,
                                                   bool forTheDialog) {
  Outcome out;
  out.changes = std::move(changes);
  const auto failed = [&out](Failure failure, const QString& reason = {}) {
    out.failure = failure;
    out.reason = reason;
    return out;
  };
  const auto systemSays = [](int error) { return QString::fromLocal8Bit(std::strerror(error)); };
  using Kind = SettingsFileCheck::Kind;
  const auto replaceable = [forTheDialog](const SettingsFileCheck& check) {
    return forTheDialog && (check.kind == Kind::NotUnderstood || check.kind == Kind::TooLarge);
  };
  out.file = CheckSettingsFile(fileName);
  if (!out.file.Writable() && !replaceable(out.file)) return failed(Failure::FileUnusable);

  // The folder is made as for the first write ever; the lock lives in it.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  const LockFile lock(QFile::encodeName(fileName + QStringLiteral(".lock")).toStdString(),
                      forTheDialog ? kDialogPatience : std::chrono::milliseconds(0));
  switch (lock.Taken()) {
    case LockFile::State::Held:
      break;
    case LockFile::State::Busy:
      return failed(Failure::Busy);
    case LockFile::State::Unusable:
      return failed(Failure::LockUnusable, QString::fromLocal8Bit(lock.Reason()));
    case LockFile::State::Failed:
      return failed(Failure::LockNotMade, QString::fromLocal8Bit(lock.Reason()));
  }

  // What stands there now, with the lock held, is what gets changed.
  out.file = CheckSettingsFile(fileName);
  std::string base = out.file.text;
  if (!out.file.Writable()) {
    if (!replaceable(out.file)) return failed(Failure::FileUnusable);
    // A file its owner protected is not set aside either.
    std::string error;
    const std::string target = LinkTarget(QFile::encodeName(fileName).toStdString(), error);
    struct stat info {};
    if (!target.empty() && ::stat(target.c_str(), &info) == 0 && !MayReplace(info, ::geteuid())) {
      return failed(Failure::CannotWrite, systemSays(EACCES));
    }
    // The dialog's Save: the old file kept whole beside the new one.
    QString reason;
    if (!KeepAside(fileName, out.kept, reason)) return failed(Failure::CannotKeep, reason);
    out.aside = out.file;
    base.clear();
  }
  const std::optional<std::string> text = WithGroupTexts(base, Group(), out.changes);
  if (!text) return failed(Failure::OpenLine);
  // Never a file the store would refuse to read at its next start.
  if (static_cast<long long>(text->size()) > kMaxSettingsFileBytes) return failed(Failure::TooLarge);
  if (*text != out.file.text || out.file.kind != Kind::Understood) {
    QString reason;
    if (!ReplaceSettingsFile(fileName, *text, reason)) return failed(Failure::CannotWrite, reason);
  }
  out.file = SettingsFileCheck{};
  out.file.kind = Kind::Understood;
  out.file.text = *text;
  return out;
}

void FlushEveryStore() {
  const QCoreApplication* app = QCoreApplication::instance();
  // The stores belong to the application's thread; a message from another
  // thread leaves them to it.
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  for (SettingsStore* store : app->findChildren<SettingsStore*>(Qt::FindDirectChildrenOnly)) {
    store->FlushPending();
  }
}

void FlushEveryStoreAtExit() {
  // Registered after the store first read its file, so Qt's own
  // pieces the write uses are torn down after this runs, not before.
  std::atexit([] {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    for (SettingsStore* store : app->findChildren<SettingsStore*>(Qt::FindDirectChildrenOnly)) store->FinalFlush();
  });
}

}  // namespace vantlume
