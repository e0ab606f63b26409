#pragma once

#include <QElapsedTimer>
#include <QOpenGLBuffer>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QOpenGLWidget>
#include <QTimer>
#include <memory>
#include <vector>

#include "core/cloud_points.h"
#include "core/orbit_camera.h"
#include "toolkit/controls.h"

// A cloud of coloured points drawn with OpenGL and turned by the pointer: a drag orbits around
// the view's target, the wheel zooms toward it, a right drag (or a drag with Shift) pans. The
// points are uploaded once; every frame only sends the camera. While the view moves it draws a
// leading part of the points (they come spread out, so any leading part shows the whole cloud)
// sized to keep a frame within the time a smooth drag allows; at rest it draws them all.
class TPointCloudView : public TWidgetControl<QOpenGLWidget>, protected QOpenGLExtraFunctions {
  Q_OBJECT

 public:
  explicit TPointCloudView(QWidget* parent);
  ~TPointCloudView() override;

  // Whether this platform can show the view at all. Where it cannot (Qt's offscreen and other
  // platforms that compose windows without OpenGL, or no OpenGL driver), a window holding one
  // could not even be shown, so none may be made.
  static bool Available();

  // `points` in the order spreadOut gives; `home` is the view ResetView returns to.
  void SetPoints(std::vector<stereoprobe::CloudPoint> points, const stereoprobe::OrbitCamera& home);
  void ResetView();

  const stereoprobe::OrbitCamera& Camera() const { return FCamera; }
  uint32_t PointCount() const { return static_cast<uint32_t>(FPoints.size()); }
  // How many points the last frame drew.
  uint32_t DrawnPoints() const { return FDrawn; }
  bool Moving() const { return FMoving; }

 protected:
  void initializeGL() override;
  void paintGL() override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void Upload();
  void ReleaseGl();
  void StopMoving();

  std::vector<stereoprobe::CloudPoint> FPoints;
  stereoprobe::CloudExtent FExtent;
  stereoprobe::OrbitCamera FHome;
  stereoprobe::OrbitCamera FCamera;
  bool FUploadPending = false;
  uint32_t FUploaded = 0;     // points in the GPU's buffer
  uint32_t FBudget = 0;       // points a moving frame draws
  uint32_t FDrawn = 0;
  bool FMoving = false;
  QElapsedTimer FFrameStart;         // the last frame's start while the view moves
  double FDrawMilliseconds = 0;      // the last moving frame's drawing
  double FOtherMilliseconds = 0;     // the rest of a moving frame, measured between two frames
  QPoint FLastPointer;
  bool FPanning = false;
  QTimer FWheelRest;          // a wheel turn has no release: the view rests a moment after it
  std::unique_ptr<QOpenGLShaderProgram> FProgram;
  QOpenGLVertexArrayObject FLayout;
  QOpenGLBuffer FVertices{QOpenGLBuffer::VertexBuffer};
};
