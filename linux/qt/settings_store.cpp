#include "qt/settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cstdio>
#include <cstdlib>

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
  ReadSystemDefaults();
  Look();
  if (!file_.Writable()) {
    // What the file gives where it gives anything, the defaults elsewhere;
    // the file stays as it is, said once, instead of a failed write's line.
    Say(Trouble::FileUnusable, Unusable(file_, fileName_) +
                                   QStringLiteral("; using the defaults for what it does not give, and leaving it "
                                                  "as it is"));
  }
}

SettingsStore::~SettingsStore() {
  FinalFlush();
  if (writer_.joinable()) {
    {
      const std::lock_guard<std::mutex> hold(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    writer_.join();
  }
}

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

void SettingsStore::Say(Trouble trouble, const QString& line) {
  if (said_.insert(trouble).second) std::fprintf(stderr, "vantlume: %s\n", qPrintable(line));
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
  if (flushTimer_.isActive() || writing_) Flush();
}

void SettingsStore::FinalFlush() {
  if ((writing_ || !unsaved_.empty()) && !Flush() && busyTries_ > 0) SayBusy();
}

void SettingsStore::SayBusy() {
  Say(Trouble::LockBusy, QStringLiteral("another process holds the lock of the settings file %1 (%1.lock); "
                                        "changes are kept only while running, and written once it lets go")
                             .arg(fileName_));
}

bool SettingsStore::Flush() {
  flushTimer_.stop();
  Settle();
  if (unsaved_.empty()) {
    Look();
    return true;
  }
  return Take(WriteChanges(fileName_, unsaved_, servingTheDialog_));
}

void SettingsStore::WriteBehind() {
  // One write at a time; a change made meanwhile follows it.
  if (writing_ || unsaved_.empty()) return;
  writing_ = true;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    job_ = Job{unsaved_, servingTheDialog_};
  }
  if (!writer_.joinable()) writer_ = std::thread(&SettingsStore::WriteLoop, this);
  wake_.notify_all();
}

void SettingsStore::WriteLoop() {
  std::unique_lock<std::mutex> hold(mutex_);
  for (;;) {
    wake_.wait(hold, [this] { return job_.has_value() || stopping_; });
    if (!job_) return;
    Job job = std::move(*job_);
    job_.reset();
    hold.unlock();
    Outcome outcome = WriteChanges(fileName_, std::move(job.changes), job.forTheDialog);
    hold.lock();
    done_ = std::move(outcome);
    wake_.notify_all();
    QMetaObject::invokeMethod(this, &SettingsStore::TakeWritten, Qt::QueuedConnection);
  }
}

void SettingsStore::Settle() {
  if (!writing_) return;
  std::optional<Outcome> outcome;
  {
    std::unique_lock<std::mutex> hold(mutex_);
    wake_.wait(hold, [this] { return done_.has_value(); });
    outcome.swap(done_);
  }
  writing_ = false;
  Take(std::move(*outcome));
}

void SettingsStore::TakeWritten() {
  std::optional<Outcome> outcome;
  {
    const std::lock_guard<std::mutex> hold(mutex_);
    outcome.swap(done_);
  }
  if (!outcome) return;
  writing_ = false;
  // A key that changed while it was written goes a second later.
  if (Take(std::move(*outcome)) && !unsaved_.empty() && !flushTimer_.isActive()) flushTimer_.start();
}

bool SettingsStore::Take(Outcome outcome) {
  file_ = std::move(outcome.file);
  values_ = file_.Readable() ? GroupTexts(file_.text, Group()) : std::map<QString, QString>{};
  if (!outcome.note.isEmpty()) std::fprintf(stderr, "vantlume: %s\n", qPrintable(outcome.note));
  switch (outcome.result) {
    case Outcome::Result::Written:
      busyTries_ = 0;
      for (const auto& [key, text] : outcome.changes) {
        if (const auto it = unsaved_.find(key); it != unsaved_.end() && it->second == text) unsaved_.erase(it);
      }
      problem_.clear();
      return true;
    case Outcome::Result::Busy:
      // Tried again in a second; the saver goes on meanwhile.
      if (QCoreApplication::instance() != nullptr) flushTimer_.start();
      if (++busyTries_ >= kBusyTriesBeforeSaying) SayBusy();
      problem_ = QStringLiteral("Another program holds its lock, %1.lock, and has not let go of it: wait until it "
                                "has finished.")
                     .arg(fileName_);
      return false;
    case Outcome::Result::Failed:
      busyTries_ = 0;
      Say(outcome.trouble, outcome.line);
      problem_ = outcome.problem;
      return false;
  }
  return false;
}

SettingsStore::Outcome SettingsStore::WriteChanges(const QString& fileName, std::map<QString, QString> changes,
                                                   bool forTheDialog) {
  Outcome out;
  out.changes = std::move(changes);
  const auto failed = [&out](Trouble trouble, const QString& line, const QString& problem) {
    out.result = Outcome::Result::Failed;
    out.trouble = trouble;
    out.line = line;
    out.problem = problem;
    return out;
  };
  const auto leftAlone = [&] {
    return failed(Trouble::FileUnusable,
                  Unusable(out.file, fileName) +
                      QStringLiteral("; leaving it as it is, and changes are kept only while running"),
                  Sentence(Unusable(out.file, fileName)) + QStringLiteral(" Move it out of the way, or mend it."));
  };
  using Kind = SettingsFileCheck::Kind;
  const auto replaceable = [forTheDialog](const SettingsFileCheck& check) {
    return forTheDialog && (check.kind == Kind::NotUnderstood || check.kind == Kind::TooLarge);
  };
  out.file = CheckSettingsFile(fileName);
  if (!out.file.Writable() && !replaceable(out.file)) return leftAlone();

  // The folder is made as for the first write ever; the lock lives in it.
  QDir().mkpath(QFileInfo(fileName).absolutePath());
  const SettingsLock lock(fileName, forTheDialog ? kDialogPatience : std::chrono::milliseconds(0));
  if (lock.Busy()) {
    out.result = Outcome::Result::Busy;
    return out;
  }
  if (!lock.Held()) {
    return failed(Trouble::CannotWrite,
                  QStringLiteral("cannot write the settings file %1: %2; changes are kept only while running")
                      .arg(fileName, lock.Reason()),
                  QStringLiteral("Make sure you may write to that file and its folder (%1).").arg(lock.Reason()));
  }

  // What stands there now, with the lock held, is what gets changed.
  out.file = CheckSettingsFile(fileName);
  std::string base = out.file.text;
  if (!out.file.Writable()) {
    if (!replaceable(out.file)) return leftAlone();
    // The dialog's Save: the old file kept whole beside the new one.
    QString kept;
    QString reason;
    if (!KeepAside(fileName, kept, reason)) {
      const QString why =
          Unusable(out.file, fileName) + QStringLiteral(", and it cannot be kept as %1 (%2)").arg(kept, reason);
      return failed(Trouble::CannotKeep, why + QStringLiteral("; nothing was saved"),
                    Sentence(why) + QStringLiteral(" Move it out of the way."));
    }
    out.note = Unusable(out.file, fileName) + QStringLiteral("; it is kept as %1, and a new one is written").arg(kept);
    base.clear();
  }
  const std::optional<std::string> text = WithGroupTexts(base, Group(), out.changes);
  if (!text) {
    return failed(Trouble::OpenLine,
                  QStringLiteral("the settings file %1 ends in a line left open (a quote or a backslash), which "
                                 "would take in the lines added after it; leaving it as it is, and changes are "
                                 "kept only while running")
                      .arg(fileName),
                  QStringLiteral("It ends in a line left open (a quote or a backslash), which would take in the "
                                 "lines added after it: close that line."));
  }
  // Never a file the store would refuse to read at its next start.
  if (static_cast<long long>(text->size()) > kMaxSettingsFileBytes) {
    return failed(Trouble::TooLarge,
                  QStringLiteral("the settings file %1 would grow over %2 KB with this change, more than a "
                                 "settings file may hold; leaving it as it is, and changes are kept only while "
                                 "running")
                      .arg(fileName)
                      .arg(kMaxSettingsFileBytes / 1024),
                  QStringLiteral("It would grow over %1 KB, more than a settings file may hold: take out lines "
                                 "that were added to it by hand.")
                      .arg(kMaxSettingsFileBytes / 1024));
  }
  if (*text != out.file.text || out.file.kind != Kind::Understood) {
    QString reason;
    if (!ReplaceSettingsFile(fileName, *text, reason)) {
      return failed(Trouble::CannotWrite,
                    QStringLiteral("cannot write the settings file %1 (%2); changes are kept only while running")
                        .arg(fileName, reason),
                    QStringLiteral("Make sure you may write to that file and its folder (%1).").arg(reason));
    }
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
  // Registered after the store first read its file, so the toolkit's own
  // pieces the write uses are torn down after this runs, not before.
  std::atexit([] {
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread()) return;
    for (SettingsStore* store : app->findChildren<SettingsStore*>(Qt::FindDirectChildrenOnly)) store->FinalFlush();
  });
}

}  // namespace vantlume
