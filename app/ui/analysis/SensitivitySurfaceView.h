#pragma once
// The surface of a two-input sensitivity table: a 3-D surface where the
// platform offers OpenGL, otherwise the same grid drawn flat, each cell
// shaded by its result (offscreen tests, remote sessions).

#include <QWidget>
#include <vector>

class Q3DSurface;

struct TSurfacePoint {
  double X = 0, Y = 0, Z = 0;
};

class TSensitivitySurfaceView : public QWidget {
  Q_OBJECT
 public:
  explicit TSensitivitySurfaceView(QWidget* AParent = nullptr);

  void SetPoints(const std::vector<TSurfacePoint>& APoints, const QString& AXTitle, const QString& AYTitle,
                 const QString& AZTitle);
  const std::vector<TSurfacePoint>& Points() const { return FPoints; }
  bool ThreeD() const { return FSurface != nullptr; }
  // Elevation and rotation in degrees (3-D only); Reset returns to the flat view.
  void SetView(int AElevation, int ARotation);

 protected:
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  std::vector<TSurfacePoint> FPoints;
  QString FXTitle, FYTitle, FZTitle;
  Q3DSurface* FSurface = nullptr;  // owned by its window container
};
