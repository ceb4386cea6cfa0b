#pragma once
// The per-user settings store: an INI file under the user's configuration
// folder ($XDG_CONFIG_HOME/Vantlume/Vantlume.ini), group "Settings". The
// file is the user's: a write changes only the lines of the keys it writes.

#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <future>
#include <map>
#include <optional>
#include <set>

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
  // written on a thread of its own, so that a slow disk never holds up the
  // thread that called (the saver's frames).
  void WriteSetting(std::string_view key, std::string_view text) override;
  // Puts every pending change on the disk now, after the delayed write under
  // way; false when it could not. It never waits for another process's write
  // (but for the dialog's, below): while one holds the lock, or something
  // that is no file stands at the lock's place, the changes stay here and
  // are tried again a second later. Nor does it wait long for a disk: a
  // write that has not finished within a moment goes on without it (one cut
  // off by the run's end leaves the old file).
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
  // What keeps a write's changes from the disk; each said once a run on
  // stderr (Busy only after a few tries in a row).
  enum class Failure {
    None,
    Busy,          // another process holds the lock
    LockUnusable,  // no regular file stands at the lock's place
    LockNotMade,   // the lock file cannot be made
    FileUnusable,  // the file is one the store leaves alone
    CannotKeep,    // the dialog's Save cannot keep an unusable file aside
    OpenLine,      // the file ends in a line left open
    TooLarge,      // the change would make the file too large to read
    CannotWrite,   // the new file cannot be put in its place
    StillWriting,  // the write under way has not finished within a moment
  };

  // What one write of the changes did: made on the thread that wrote, taken
  // on the store's own.
  struct Outcome {
    Failure failure = Failure::None;
    // The system's reason, where the failure has one.
    QString reason;
    // The dialog's Save: the name an unusable file was kept under (or could
    // not be), and what it was found to be.
    QString kept;
    SettingsFileCheck aside;
    // What stands at the file's place now, as last read.
    SettingsFileCheck file;
    // The changes it was given.
    std::map<QString, QString> changes;
  };

  // Puts `changes` into the file under its lock, changing only their lines.
  // Uses nothing of a store's, so any thread may run it.
  static Outcome WriteChanges(const QString& fileName, std::map<QString, QString> changes, bool forTheDialog);
  // The line said on stderr for `outcome`'s failure, and the sentence the
  // dialog shows; both empty for a write that wrote.
  struct Words {
    QString line;
    QString problem;
  };
  Words Describe(const Outcome& outcome) const;
  // Takes what a write did: the changes it wrote wait no more (a key changed
  // since still does), what went wrong is said. True when it wrote.
  bool Take(Outcome outcome);
  // Hands the changes to a write on a thread of its own.
  void StartWrite();
  // The delayed write: starts one, unless a write is under way already;
  // then what changed meanwhile goes after it.
  void WriteBehind();
  // Waits up to `wait` for the write under way, if any, and takes what it
  // did: whether it wrote; nothing when it is still under way.
  std::optional<bool> Settle(std::chrono::milliseconds wait);
  // Takes what the write under way did once it is done, when the store's
  // thread next looks (unless a flush took it first).
  void TakeWritten();
  // A write still under way after the wait: said, and Flush's false.
  bool StillWriting();
  // Reads the file again.
  void Look();
  // The defaults an administrator left for every user: Vantlume/Vantlume.ini
  // in each folder of XDG_CONFIG_DIRS (/etc/xdg), the first that has a key
  // giving it. Read once; never written.
  void ReadSystemDefaults();
  // One line on stderr for `failure`, the first time it happens.
  void Say(Failure failure, const QString& line);
  // That another process's lock keeps the changes here.
  void SayBusy();

  QString fileName_;
  QTimer flushTimer_;
  // Looks whether the write under way is done, while one is.
  QTimer settleTimer_;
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
  std::set<Failure> said_;
  // The write under way, on a thread of its own (let go, so that the run's
  // end need not wait for it), until its outcome is taken.
  std::future<Outcome> writing_;
};

// Puts out what every store of the running application holds back for the
// delayed write, for the endings that never return to the event loop: Qt
// ends the process itself when the display connection breaks, right
// after a warning that says so; a fatal message aborts it. On the
// application's thread only; elsewhere it does nothing.
void FlushEveryStore();
// Has every exit() call each store's FinalFlush first. Call once, after the
// application's store has first read its file.
void FlushEveryStoreAtExit();

}  // namespace vantlume
