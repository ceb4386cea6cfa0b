// A write of a changed "elements", as the adaptive count makes after every
// fast frame: alone, as the saver makes it (the file follows within a
// second), with the file written out each time, and written out into a file
// of the user's own lines near the largest the store reads.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <string>

#include "qt/settings_store.h"

namespace {

void SettingsWrite(benchmark::State& state, bool toDisk, int noteLines) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Vantlume";
  QDir().mkpath(folder);
  QFile file(folder + "/Vantlume.ini");
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    std::string text = "[Settings]\nelements=199\n";
    for (int n = 1; n <= noteLines; ++n) text += "; a line of the user's own, number " + std::to_string(n) + "\n";
    file.write(text.data(), static_cast<qint64>(text.size()));
    file.close();
  }
  vantlume::SettingsStore store;
  bool high = false;
  for (auto _ : state) {
    high = !high;
    store.WriteSetting("elements", high ? "200" : "199");
    if (toDisk) store.Flush();
  }
  state.counters["file_bytes"] = static_cast<double>(QFile(folder + "/Vantlume.ini").size());
}
BENCHMARK_CAPTURE(SettingsWrite, elements, false, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SettingsWrite, elements-to-disk, true, 0)->Unit(benchmark::kMicrosecond);
// 1,600 lines of notes: 62,918 bytes.
BENCHMARK_CAPTURE(SettingsWrite, elements-to-disk-near-64KB, true, 1600)->Unit(benchmark::kMicrosecond);

}  // namespace
