#pragma once
// A plain black window over a screen the saver does not draw on, so no part
// of the desktop stays in view. Its pointer moves count like the saver's own.

#include <QCursor>
#include <QPointF>
#include <QWidget>
#include <functional>

class QScreen;

namespace vantlume {

class BlackScreen final : public QWidget {
 public:
  // onMove gets every pointer move over the window, in global coordinates.
  BlackScreen(QScreen* screen, const QCursor& pointer, std::function<void(QPointF)> onMove);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  std::function<void(QPointF)> onMove_;
};

}  // namespace vantlume
