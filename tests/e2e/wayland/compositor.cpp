#include "compositor.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace e2e {

std::vector<Output> outputs() {
  std::vector<Output> found;
  const ToolResult r = runTool("swaymsg", {"-r", "-t", "get_outputs"});
  if (!r.finished || r.exitCode != 0) return found;
  for (const QJsonValue& v : QJsonDocument::fromJson(r.out).array()) {
    const QJsonObject o = v.toObject();
    if (!o.value("active").toBool()) continue;
    const QJsonObject rect = o.value("rect").toObject();
    found.push_back({o.value("name").toString(),
                     QRect(rect.value("x").toInt(), rect.value("y").toInt(),
                           rect.value("width").toInt(), rect.value("height").toInt())});
  }
  std::sort(found.begin(), found.end(),
            [](const Output& a, const Output& b) { return a.rect.x() < b.rect.x(); });
  return found;
}

bool swaymsg(const QStringList& args) {
  const ToolResult r = runTool("swaymsg", args);
  return r.finished && r.exitCode == 0;
}

QImage outputShot(const QString& output) {
  const ToolResult r = runTool("grim", {"-o", output, "-"}, 10s);
  if (!r.finished || r.exitCode != 0) return {};
  const QImage shot = QImage::fromData(r.out, "PNG");
  return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
}

bool waitForScene(const QString& output, Ms within, QImage* last) {
  QElapsedTimer clock;
  clock.start();
  do {
    const QImage shot = outputShot(output);
    if (last != nullptr) *last = shot;
    QString samples;
    const long pixels = static_cast<long>(shot.width()) * shot.height();
    if (!shot.isNull() && BackgroundMismatches(shot, samples) * 4 < pixels) return true;
    sleepFor(100ms);
  } while (clock.elapsed() < within.count());
  return false;
}

Pointer::Pointer() {
  process_.setProgram(QStringLiteral(POINTER_CLIENT_BINARY));
  process_.start();
  if (!process_.waitForStarted(5000)) {
    failure_ = "could not start the pointer client";
    return;
  }
  // "ready" once the compositor has made the pointer.
  while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
  }
  const QByteArray line = process_.readLine().trimmed();
  ready_ = line == "ready";
  if (!ready_) failure_ = "pointer client: " + QString::fromUtf8(line + process_.readAllStandardError());
}

Pointer::~Pointer() {
  process_.closeWriteChannel();
  if (!process_.waitForFinished(2000)) process_.kill();
  process_.waitForFinished(2000);
}

bool Pointer::moveTo(int x, int y) {
  if (!ready_) return false;
  // Absolute positions are fractions of the layout's extent.
  QRect layout;
  for (const Output& o : outputs()) layout |= o.rect;
  process_.write(QString("%1 %2 %3 %4\n")
                     .arg(x - layout.x())
                     .arg(y - layout.y())
                     .arg(layout.width())
                     .arg(layout.height())
                     .toUtf8());
  while (!process_.canReadLine() && process_.waitForReadyRead(5000)) {
  }
  return process_.readLine().trimmed() == "moved";
}

}  // namespace e2e
