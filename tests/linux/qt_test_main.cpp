// The Qt front-end's tests need an application object and a private settings
// folder. The store's location is fixed by the first store made, so the
// folder is set once for the whole program, before the application starts.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
  QTemporaryDir runtime;  // private to its owner, as the toolkit wants it
  qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
  // The offscreen platform's notes ("does not support raise()") are not the
  // program's: only what the program itself prints is compared.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  QApplication app(argc, argv);
  QApplication::setOrganizationName(QStringLiteral("Vantlume"));
  QApplication::setApplicationName(QStringLiteral("Vantlume"));
  return RUN_ALL_TESTS();
}
