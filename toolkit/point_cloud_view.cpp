#include "toolkit/point_cloud_view.h"

#include <QGuiApplication>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QSurfaceFormat>
#include <QWheelEvent>
#include <algorithm>
#include <cstddef>

namespace {

constexpr int kWheelRestMilliseconds = 200;
constexpr int kPointerRestMilliseconds = 100;
const QColor kGround(0x20, 0x24, 0x2A);  // dark, so that both bright and dark points show

const char* const kVertexShader = R"(
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 colour;
uniform mat4 viewProjection;
out vec3 shade;
void main() {
  gl_Position = viewProjection * vec4(position, 1.0);
  gl_PointSize = 1.0;
  shade = colour;
}
)";

const char* const kFragmentShader = R"(
in vec3 shade;
out vec4 fragment;
void main() { fragment = vec4(shade, 1.0); }
)";

QSurfaceFormat viewFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  return format;
}

// GLSL 3.30 on desktop OpenGL, 3.00 on OpenGL ES: the shaders use only what both have.
QByteArray withVersion(const char* source, const QOpenGLContext& context) {
  const QByteArray header = context.isOpenGLES() ? "#version 300 es\nprecision mediump float;\n" : "#version 330 core\n";
  return header + source;
}

}  // namespace

bool TPointCloudView::Available() {
  static const bool available = [] {
    const QString platform = QGuiApplication::platformName();
    for (const char* withoutOpenGl : {"offscreen", "minimal", "linuxfb", "vnc"}) {
      if (platform == QLatin1String(withoutOpenGl)) return false;
    }
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    context.setFormat(viewFormat());
    if (!context.create() || !context.makeCurrent(&surface)) return false;
    context.doneCurrent();
    // A driver may hand out an older context than asked for; the shaders need 3.3 (ES 3.0).
    const QSurfaceFormat made = context.format();
    const int version = made.majorVersion() * 10 + made.minorVersion();
    return version >= (context.isOpenGLES() ? 30 : 33);
  }();
  return available;
}

TPointCloudView::TPointCloudView(QWidget* parent) : TWidgetControl<QOpenGLWidget>(parent) {
  setFormat(viewFormat());
  setFocusPolicy(Qt::ClickFocus);
  setCursor(Qt::OpenHandCursor);
  FWheelRest.setSingleShot(true);
  FWheelRest.setInterval(kWheelRestMilliseconds);
  connect(&FWheelRest, &QTimer::timeout, this, [this] { StopMoving(); });
}

TPointCloudView::~TPointCloudView() {
  if (isValid()) {
    makeCurrent();
    ReleaseGl();
    doneCurrent();
  }
}

void TPointCloudView::SetPoints(std::vector<stereoprobe::CloudPoint> points, const stereoprobe::OrbitCamera& home) {
  FPoints = std::move(points);
  FExtent = stereoprobe::cloudExtentOf(FPoints);
  FHome = home;
  FCamera = home;
  FBudget = PointCount();
  FUploadPending = true;
  update();
}

void TPointCloudView::ResetView() {
  FCamera = FHome;
  update();
}

void TPointCloudView::initializeGL() {
  initializeOpenGLFunctions();
  // A new context (the first, or after the widget moved to another window) has no buffers yet.
  ReleaseGl();
  FProgram = std::make_unique<QOpenGLShaderProgram>();
  FProgram->addShaderFromSourceCode(QOpenGLShader::Vertex, withVersion(kVertexShader, *context()));
  FProgram->addShaderFromSourceCode(QOpenGLShader::Fragment, withVersion(kFragmentShader, *context()));
  // Shaders this small link on every OpenGL 3.3 or ES 3.0; where they do not, the view stays
  // empty and says why on the log instead of failing the window.
  if (!FProgram->link()) {
    qWarning("point cloud view: %s", qPrintable(FProgram->log()));
    FProgram.reset();
    return;
  }
  FLayout.create();
  FVertices.create();
  FVertices.setUsagePattern(QOpenGLBuffer::StaticDraw);
  FUploadPending = true;
}

void TPointCloudView::ReleaseGl() {
  FProgram.reset();
  if (FVertices.isCreated()) FVertices.destroy();
  if (FLayout.isCreated()) FLayout.destroy();
  FUploaded = 0;
}

void TPointCloudView::Upload() {
  QOpenGLVertexArrayObject::Binder bound(&FLayout);
  FVertices.bind();
  FVertices.allocate(FPoints.data(), static_cast<int>(FPoints.size() * sizeof(stereoprobe::CloudPoint)));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(stereoprobe::CloudPoint),
                        reinterpret_cast<const void*>(offsetof(stereoprobe::CloudPoint, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(stereoprobe::CloudPoint),
                        reinterpret_cast<const void*>(offsetof(stereoprobe::CloudPoint, red)));
  FVertices.release();
  FUploaded = PointCount();
  FUploadPending = false;
}

void TPointCloudView::paintGL() {
  QElapsedTimer clock;
  clock.start();
  // Between two frames of a drag: this one's drawing and the rest (the picture put on the
  // screen, the pointer's events). A longer gap is the pointer resting, not the frame's cost.
  if (FMoving && FFrameStart.isValid() && FFrameStart.elapsed() < kPointerRestMilliseconds) {
    FOtherMilliseconds = std::max(0.0, static_cast<double>(FFrameStart.nsecsElapsed()) / 1e6 - FDrawMilliseconds);
  }
  FFrameStart.start();
  glClearColor(kGround.redF(), kGround.greenF(), kGround.blueF(), 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!FProgram) return;
  if (FUploadPending) Upload();
  FDrawn = FMoving ? std::min(FBudget, FUploaded) : FUploaded;
  if (FDrawn == 0) return;

  glEnable(GL_DEPTH_TEST);
  glEnable(GL_PROGRAM_POINT_SIZE);
  const double aspect = static_cast<double>(width()) / std::max(height(), 1);
  const stereoprobe::Matrix4 matrix = stereoprobe::viewProjection(
      FCamera, aspect, stereoprobe::clipRangeFor(FCamera, FExtent.centre, FExtent.radius));
  FProgram->bind();
  FProgram->setUniformValue("viewProjection", QMatrix4x4(matrix.data()).transposed());
  QOpenGLVertexArrayObject::Binder bound(&FLayout);
  glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(FDrawn));
  FProgram->release();
  if (FMoving) {
    // The software renderers draw when asked to finish: the frame's time includes its drawing.
    glFinish();
    FDrawMilliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    FBudget = stereoprobe::movingPointBudget(FDrawn, FDrawMilliseconds, FOtherMilliseconds, FUploaded);
  }
}

void TPointCloudView::StopMoving() {
  if (!FMoving) return;
  FMoving = false;
  FFrameStart.invalidate();
  update();
}

void TPointCloudView::mousePressEvent(QMouseEvent* event) {
  FLastPointer = event->position().toPoint();
  FPanning = event->button() == Qt::RightButton || event->button() == Qt::MiddleButton ||
             (event->modifiers() & Qt::ShiftModifier);
  setCursor(Qt::ClosedHandCursor);
  FWheelRest.stop();
  FMoving = true;
  event->accept();
}

void TPointCloudView::mouseMoveEvent(QMouseEvent* event) {
  if (event->buttons() == Qt::NoButton) return;
  const QPoint at = event->position().toPoint();
  const QPoint step = at - FLastPointer;
  FLastPointer = at;
  FCamera = FPanning ? stereoprobe::panned(FCamera, step.x(), step.y(), height())
                     : stereoprobe::orbited(FCamera, step.x(), step.y(), height());
  update();
  event->accept();
}

void TPointCloudView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->buttons() != Qt::NoButton) return;
  setCursor(Qt::OpenHandCursor);
  StopMoving();
  event->accept();
}

void TPointCloudView::wheelEvent(QWheelEvent* event) {
  // angleDelta is in eighths of a degree.
  FCamera = stereoprobe::zoomed(FCamera, event->angleDelta().y() / 8.0);
  FMoving = true;
  FWheelRest.start();
  update();
  event->accept();
}
