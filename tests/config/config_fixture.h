#pragma once
// Opens the real dialog on the real INI file, with a hand-driven credits
// clock and a recording stand-in for the shell.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QUrl>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/frm_config.h"
#include "qt/settings_store.h"

namespace vantlume {

// Ticks only when the test says so.
class ManualClock final : public CreditsClock {
 public:
  void Start() override {
    running_ = true;
    ++starts;
  }
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  // One tick as the display would deliver it; false (and nothing) when stopped.
  bool Fire() {
    if (!running_) return false;
    Tick();
    return true;
  }
  int starts = 0;

 private:
  bool running_ = false;
};

// Passes every write on to the real store and remembers the keys in order.
class RecordingPort final : public SettingsPort {
 public:
  explicit RecordingPort(SettingsPort& inner) : inner_(inner) {}
  std::string ReadSetting(std::string_view key, std::string_view fallback) override {
    return inner_.ReadSetting(key, fallback);
  }
  void WriteSetting(std::string_view key, std::string_view text) override {
    written.emplace_back(key);
    inner_.WriteSetting(key, text);
  }
  std::vector<std::string> written;

 private:
  SettingsPort& inner_;
};

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(IniPath()); }
  void TearDown() override {
    dialog.reset();
    port.reset();
    store.reset();
  }

  static QString IniPath() {
    return QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Vantlume/Vantlume.ini";
  }

  // Writes the file as a hand edit would: "key=value" lines under [Settings].
  static void StoreFile(const QByteArray& lines) {
    QDir().mkpath(QFileInfo(IniPath()).path());
    QFile file(IniPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[Settings]\n" + lines + "\n");
    file.flush();
    // The store notices a changed file by its time and size: every version
    // gets its own time.
    static int version = 0;
    file.setFileTime(QDateTime::currentDateTime().addSecs(++version),
                     QFileDevice::FileModificationTime);
  }

  static QByteArray FileBytes() {
    QFile file(IniPath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // The [Settings] lines of the file, as key -> text.
  static std::map<std::string, std::string> FileValues() {
    std::map<std::string, std::string> values;
    for (const QByteArray& line : FileBytes().split('\n')) {
      const qsizetype eq = line.indexOf('=');
      if (eq > 0) values[line.left(eq).toStdString()] = line.mid(eq + 1).toStdString();
    }
    return values;
  }

  void Open(QStringList instructions = {}) {
    TearDown();
    store = std::make_unique<SettingsStore>();
    port = std::make_unique<RecordingPort>(*store);
    auto manual = std::make_unique<ManualClock>();
    clock = manual.get();
    ConfigServices services{std::move(manual), [this](const QUrl& url) { opened.push_back(url); },
                            std::move(instructions)};
    dialog = std::make_unique<frmConfig>(*port, nullptr, std::move(services));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }

  template <class T>
  T* Child(const char* name) {
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << "no control " << name;
    return widget;
  }

  // A click as the user makes it; option buttons and check boxes are hit on
  // their indicator, at the left.
  static void Click(QWidget* widget) {
    const QPoint at = widget->inherits("QAbstractButton") && !widget->inherits("QPushButton")
                          ? QPoint(7, widget->height() / 2)
                          : widget->rect().center();
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
  }

  // Save, then the file on the disk as the program leaves it.
  void SaveAndFlush() {
    Click(Child<QWidget>("Command1"));
    store->Flush();
  }

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<RecordingPort> port;
  std::unique_ptr<frmConfig> dialog;
  ManualClock* clock = nullptr;
  std::vector<QUrl> opened;
};

}  // namespace vantlume
