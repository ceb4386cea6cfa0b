// vantlume-bench: every figure is read as a ratio against FullScreenCopy of
// the same size, measured in the same run on the same machine.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The settings cases write a real INI file, in a folder of their own.
  QTemporaryDir config;
  if (!config.isValid()) {
    std::fprintf(stderr, "vantlume-bench: cannot make a temporary settings folder\n");
    return 1;
  }
  qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  // As in the saver, whose application object makes a write wait for a
  // timer instead of going to the disk at once. No event loop runs here.
  QCoreApplication app(argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
