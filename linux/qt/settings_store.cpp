#include "qt/settings_store.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStringList>
#include <QThread>
#include <cstdio>
#include <cstdlib>

namespace vantlume {

namespace {
QString KeyPath(std::string_view key) {
  return QStringLiteral("Settings/") + QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

QString TextOf(const QVariant& value) {
  // A hand-written value with commas comes back from the INI reader as a list.
  if (value.userType() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", "));
  return value.toString();
}
}  // namespace

SettingsStore::SettingsStore() : QObject(QCoreApplication::instance()) {
  flushTimer_.setSingleShot(true);
  flushTimer_.setInterval(1000);
  connect(&flushTimer_, &QTimer::timeout, this, &SettingsStore::Flush);
  OpenFile();
  // A file that is there but cannot be read (a folder in its place, no
  // permission) leaves every reader on its default. Said once, as a failed
  // write would be, and instead of it.
  if (settings_->status() != QSettings::NoError) {
    reportedFailure_ = true;
    std::fprintf(stderr, "vantlume: cannot read the settings file %s; using the defaults\n",
                 qPrintable(settings_->fileName()));
  }
}

void SettingsStore::OpenFile() {
  settings_.emplace(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Vantlume"),
                    QStringLiteral("Vantlume"));
  settings_->installEventFilter(this);
  for (const auto& [path, text] : unsaved_) settings_->setValue(path, text);
}

SettingsStore::~SettingsStore() { Flush(); }

bool SettingsStore::eventFilter(QObject* watched, QEvent* event) {
  return watched == &*settings_ && event->type() == QEvent::UpdateRequest;
}

std::string SettingsStore::ReadSetting(std::string_view key, std::string_view fallback) {
  const QVariant value = settings_->value(KeyPath(key));
  if (!value.isValid()) return std::string(fallback);
  return TextOf(value).toStdString();
}

std::string SettingsStore::ReadCurrentSetting(std::string_view key, std::string_view fallback) {
  // Syncing reads the file again when its time or size changed, after
  // putting out what this process has pending.
  Flush();
  return ReadSetting(key, fallback);
}

void SettingsStore::WriteSetting(std::string_view key, std::string_view text) {
  const QString path = KeyPath(key);
  const QString newText = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  const QVariant old = settings_->value(path);
  if (old.isValid() && TextOf(old) == newText) return;
  settings_->setValue(path, newText);
  unsaved_[path] = newText;
  if (QCoreApplication::instance() == nullptr) {
    Flush();
  } else if (!flushTimer_.isActive()) {
    flushTimer_.start();
  }
}

void SettingsStore::FlushPending() {
  if (flushTimer_.isActive()) Flush();
}

bool SettingsStore::Flush() {
  flushTimer_.stop();
  // QSettings keeps its first error for good, even after a later write went
  // through: after one, this flush starts from a new one.
  if (settings_->status() != QSettings::NoError) OpenFile();
  settings_->sync();
  if (settings_->status() == QSettings::NoError) {
    unsaved_.clear();
    return true;
  }
  if (!reportedFailure_) {
    // Once is enough: the saver goes on and tries again at the next change.
    reportedFailure_ = true;
    std::fprintf(stderr, "vantlume: cannot write the settings file %s; changes are kept only while running\n",
                 qPrintable(settings_->fileName()));
  }
  return false;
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
  std::atexit(FlushEveryStore);
}

}  // namespace vantlume
