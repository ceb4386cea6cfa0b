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
  // onPointer gets every pointer move over the window and the pointer's
  // entering it (entered true), in global coordinates; onClose is called
  // when the window system closes the window.
  BlackScreen(QScreen* screen, const QCursor& pointer,
              std::function<void(QPointF global, bool entered)> onPointer,
              std::function<void()> onClose);

  // The screen it covers.
  QScreen* Covers() const { return covers_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  std::function<void(QPointF, bool)> onPointer_;
  std::function<void()> onClose_;
  QScreen* covers_;
};

}  // namespace vantlume
