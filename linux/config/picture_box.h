#pragma once
// A borderless picture that acts as a button: the credits strip and the
// banner. A click, or Space or Enter while it has the keyboard focus, is a
// click (clicked()); screen readers see a push button with a press action.

#include <QAbstractButton>
#include <QImage>

namespace vantlume {

class PictureBox final : public QAbstractButton {
  Q_OBJECT

 public:
  // `scale` enlarges the picture with the screen's DPI (1 at 96 DPI); it is
  // drawn from the top-left corner and clipped by the box.
  PictureBox(const QString& picturePath, double scale, QWidget* parent);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QImage picture_;
  double scale_;
};

}  // namespace vantlume
