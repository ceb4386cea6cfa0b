#pragma once
// The per-user settings store: an INI file under the user's configuration
// folder ($XDG_CONFIG_HOME/Vantlume/Vantlume.ini), group "Settings". The
// file is the user's: a write changes only the lines of the keys it writes.

#include <QObject>
#include <QString>
#include <QTimer>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "base/services.h"
#include "qt/settings_file.h"

namespace vantlume {

class SettingsStore final : public QObject, public SettingsPort {
  Q_OBJECT

 public:
  // Made while an application runs, the store is one of its children, so
  // the ways out that skip the event loop can find it (FlushEveryStore).
  // Reading writes nothing, and makes nothing beside the file.
  SettingsStore();
  ~SettingsStore() override;

  std::string ReadSetting(std::string_view key, std::string_view fallback) override;
  // Looks at the file first: ReadSetting answers from what the file held
  // when last read, which another process's writes do not reach.
  std::string ReadCurrentSetting(std::string_view key, std::string_view fallback) override;
  // Writes every key given, except a text this process already wrote there
  // (the file may hold another by now); it reaches the disk within a second,
  // written by a thread of the store's own, so that a slow disk never holds
  // up the thread that called (the saver's frames).
  void WriteSetting(std::string_view key, std::string_view text) override;
  // Puts every pending change on the disk now, after the delayed write under
  // way; false when it could not. It never waits for another process's write
  // (but for the dialog's, below): while one holds the lock, the changes
  // stay here and are tried again a second later.
  bool Flush() override;
  // The same, only when a change is waiting for the delayed write or being
  // written by it.
  void FlushPending();
  // The last flush, at the end of a run: says when changes could not be
  // put out because another process held the lock all along.
  void FinalFlush();

  // While the dialog is open. Its Save, which a person presses and waits
  // for, moves a file the store could not understand (or too large to be
  // one) aside, under a name no earlier copy has, and writes a new one,
  // where otherwise it is left alone and nothing is written; and it waits a
  // moment for a lock another process holds.
  void ServeTheDialog(bool serving) { servingTheDialog_ = serving; }

  // Why the last flush wrote nothing, and what a person can do about it, in
  // a sentence or two for the dialog's message; empty after one that wrote.
  QString Problem() const { return problem_; }

  QString FileName() const { return fileName_; }

 private:
  // What may go wrong, each said once a run on stderr.
  enum class Trouble { FileUnusable, LockBusy, TooLarge, OpenLine, CannotKeep, CannotWrite };

  // What one write of the changes did: made on the thread that wrote, taken
  // on the store's own.
  struct Outcome {
    enum class Result { Written, Busy, Failed };
    Result result = Result::Written;
    // When it failed: what is said once a run on stderr, and in the dialog.
    Trouble trouble = Trouble::CannotWrite;
    QString line;
    QString problem;
    // Said whenever it happens: an unusable file kept aside.
    QString note;
    // What stands at the file's place now, as last read.
    SettingsFileCheck file;
    // The changes it was given.
    std::map<QString, QString> changes;
  };
  // A write the thread is handed.
  struct Job {
    std::map<QString, QString> changes;
    bool forTheDialog = false;
  };

  // Puts `changes` into the file under its lock, changing only their lines.
  // Uses nothing of a store's, so either thread may run it.
  static Outcome WriteChanges(const QString& fileName, std::map<QString, QString> changes, bool forTheDialog);
  // Takes what a write did: the changes it wrote wait no more (a key changed
  // since still does), what went wrong is said. True when it wrote.
  bool Take(Outcome outcome);
  // The delayed write: hands the changes to the writer thread, unless a write
  // is under way already; then what changed meanwhile goes after it.
  void WriteBehind();
  // Waits for the write under way, if any, and takes what it did.
  void Settle();
  // Takes what the writer thread did, when the store's thread next runs its
  // events (unless a flush took it first).
  void TakeWritten();
  // The writer thread: one job after another, until the store goes.
  void WriteLoop();
  // Reads the file again.
  void Look();
  // The defaults an administrator left for every user: Vantlume/Vantlume.ini
  // in each folder of XDG_CONFIG_DIRS (/etc/xdg), the first that has a key
  // giving it. Read once; never written.
  void ReadSystemDefaults();
  // One line on stderr for `trouble`, the first time it happens.
  void Say(Trouble trouble, const QString& line);
  // That another process's lock keeps the changes here.
  void SayBusy();

  QString fileName_;
  QTimer flushTimer_;
  // What the file held when last read: the store writes over it only when
  // it understood it, and reads values from it only when it opened it.
  SettingsFileCheck file_;
  std::map<QString, QString> values_;
  // What this process wrote since the file last took it.
  std::map<QString, QString> unsaved_;
  // Every text this process wrote, for the writes that repeat one.
  std::map<QString, QString> written_;
  // What the system's folders give, for a key the user's file lacks.
  std::map<QString, QString> systemDefaults_;
  bool servingTheDialog_ = false;
  // Flushes in a row that found the lock held.
  int busyTries_ = 0;
  QString problem_;
  std::set<Trouble> said_;
  // A job handed to the writer thread and not yet taken back.
  bool writing_ = false;

  // The writer thread, made at the first delayed write, and what passes
  // between it and the store's thread, under `mutex_`.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> job_;
  std::optional<Outcome> done_;
  bool stopping_ = false;
};

// Puts out what every store of the running application holds back for the
// delayed write, for the endings that never return to the event loop: the
// toolkit ends the process itself when the display connection breaks, right
// after a warning that says so; a fatal message aborts it. On the
// application's thread only; elsewhere it does nothing.
void FlushEveryStore();
// Has every exit() call each store's FinalFlush first. Call once, after the
// application's store has first read its file.
void FlushEveryStoreAtExit();

}  // namespace vantlume
