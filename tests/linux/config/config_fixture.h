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

#include "config/config_dialog.h"
#include "manual_clock.h"
#include "qt/settings_store.h"

namespace vantlume {

class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override { QFile::remove(IniPath()); }
  void TearDown() override {
    dialog.reset();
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
    auto manual = std::make_unique<test::ManualClock>();
    clock = manual.get();
    ConfigServices services{std::move(manual), [this](const QUrl& url) { opened.push_back(url); },
                            std::move(instructions),
                            [this](QWidget* owner, const QString& text) { told.push_back({owner, text}); },
                            IniPath(), [this] { return store->Problem(); }};
    dialog = std::make_unique<ConfigDialog>(*store, nullptr, std::move(services));
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
  }

  template <class T = QWidget>
  T* Child(Control control) {
    const std::string_view name = PlaceOf(control).Name;
    T* widget = dialog->findChild<T*>(QString::fromLatin1(name.data(), qsizetype(name.size())));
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

  std::unique_ptr<SettingsStore> store;
  std::unique_ptr<ConfigDialog> dialog;
  test::ManualClock* clock = nullptr;
  std::vector<QUrl> opened;
  struct Told {
    QWidget* owner;
    QString text;
  };
  std::vector<Told> told;
};

}  // namespace vantlume
