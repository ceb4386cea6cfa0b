#pragma once
// A borderless picture that reports clicks: the credits strip and the banner.

#include <QImage>
#include <QWidget>

namespace vantlume {

class PictureBox final : public QWidget {
  Q_OBJECT

 public:
  // `scale` enlarges the picture with the screen's DPI (1 at 96 DPI); it is
  // drawn from the top-left corner and clipped by the box.
  PictureBox(const QString& picturePath, double scale, QWidget* parent);

 signals:
  void Clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QImage picture_;
  double scale_;
  bool pressed_ = false;
};

}  // namespace vantlume
