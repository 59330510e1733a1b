/*
 * Works out rectangles in global screen coordinates and applies them to windows and pop-ups.
 * FitRectInto and PopupRect only calculate; the functions that take a widget find its screen,
 * allow for the frame, then resize and move. Client rectangles leave the frame out while
 * QWidget::move places a window by its frame, so each move steps back by the frame's left and top
 * margins. An empty area stands for having no screen to fit to.
 */
#include "common/ui/ScreenFit.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <algorithm>

QScreen* ScreenOf(const QWidget* AWidget) {
  if (AWidget) {
    const QWidget* window = AWidget->window();
    // A window not yet shown has no useful position of its own, so its parent's window picks the
    // screen.
    if (!window->isVisible() && window->parentWidget()) window = window->parentWidget()->window();
    const QPoint centre = window->mapToGlobal(window->rect().center());
    if (QScreen* screen = QGuiApplication::screenAt(centre)) return screen;
    if (window->isVisible())
      if (QScreen* screen = window->screen()) return screen;
  }
  return QGuiApplication::primaryScreen();
}

QRect AvailableArea(const QWidget* AWidget) {
  QScreen* screen = ScreenOf(AWidget);
  return screen ? screen->availableGeometry() : QRect();
}

QRect FitRectInto(QRect ARect, const QRect& AArea) {
  if (AArea.isEmpty()) return ARect;
  ARect.setSize(ARect.size().boundedTo(AArea.size()));
  // The size was cut first, so moving the far edge in cannot push the near edge out. In an area
  // 1920 wide from 0, a rectangle 400 wide at 1800 ends at 2199; its right edge goes to 1919 and
  // its left to 1520.
  if (ARect.right() > AArea.right()) ARect.moveRight(AArea.right());
  if (ARect.bottom() > AArea.bottom()) ARect.moveBottom(AArea.bottom());
  if (ARect.left() < AArea.left()) ARect.moveLeft(AArea.left());
  if (ARect.top() < AArea.top()) ARect.moveTop(AArea.top());
  return ARect;
}

QRect PopupRect(QSize ASize, const QRect& AAnchor, const QRect& AArea) {
  if (AArea.isEmpty()) return QRect(AAnchor.bottomLeft() + QPoint(0, 1), ASize);
  ASize = ASize.boundedTo(AArea.size());
  const int below = AAnchor.bottom() + 1;
  int y = below;
  // QRect::bottom() is the last row inside, hence the + 1. In a 1920 by 1080 area, a 300 by 200
  // pop-up for a 100 by 20 control at (1800, 1000) would reach from 1020 to 1220, so y becomes
  // 800; x becomes 1900 - 300 = 1600.
  if (below + ASize.height() > AArea.bottom() + 1) {
    const int above = AAnchor.top() - ASize.height();
    // Above when it fits there; otherwise on the side with more room.
    if (above >= AArea.top() || AAnchor.top() - AArea.top() > AArea.bottom() + 1 - below) y = above;
  }
  int x = AAnchor.left();
  if (x + ASize.width() > AArea.right() + 1) x = AAnchor.right() + 1 - ASize.width();
  return FitRectInto(QRect(QPoint(x, y), ASize), AArea);
}

QMargins WindowFrameMargins(const QWidget* AWindow) {
  if (const QWindow* handle = AWindow->windowHandle()) {
    const QMargins margins = handle->frameMargins();
    // Margins can be null until the window system has framed the window. Only for a frameless
    // window is null the real answer; otherwise the style's measures are used.
    if (!margins.isNull() || AWindow->windowFlags().testFlag(Qt::FramelessWindowHint)) return margins;
  }
  if (AWindow->windowFlags().testFlag(Qt::FramelessWindowHint)) return QMargins();
  const int border = AWindow->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
  return QMargins(border, AWindow->style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border, border);
}

namespace {

// Puts the client rectangle ARect (frame left out) inside the area, frame included.
void SetClientRect(QWidget* AWindow, QRect ARect, const QRect& AArea) {
  const QMargins frame = WindowFrameMargins(AWindow);
  const QRect inner = AArea.marginsRemoved(frame);
  ARect = FitRectInto(ARect, inner);
  const QSize minimum = AWindow->minimumSize();
  ARect.setSize(ARect.size().expandedTo(minimum.boundedTo(inner.size())));
  AWindow->resize(ARect.size());
  AWindow->move(ARect.topLeft() - QPoint(frame.left(), frame.top()));
}

}  // namespace

void FitWindowToScreen(QWidget* AWindow) {
  if (!AWindow || AWindow->isMaximized() || AWindow->isFullScreen()) return;
  const QRect area = AvailableArea(AWindow);
  if (area.isEmpty()) return;
  SetClientRect(AWindow, AWindow->geometry(), area);
}

void FillAvailableArea(QWidget* AWindow) {
  if (!AWindow) return;
  const QRect area = AvailableArea(AWindow);
  if (!area.isEmpty()) SetClientRect(AWindow, area, area);
}

QWidget* ScrollingBody(QWidget* AWindow) {
  // The window must not have a layout yet, as a widget holds only one. The window owns the scroll
  // area, which owns the body.
  auto* layout = new QVBoxLayout(AWindow);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(AWindow);
  scroll->setObjectName("sbBody");
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget(scroll);
  scroll->setWidget(body);
  layout->addWidget(scroll);
  return body;
}

void PlacePopup(QWidget* APopup, const QWidget* AAnchor) {
  if (!APopup || !AAnchor) return;
  const QRect anchor(AAnchor->mapToGlobal(QPoint(0, 0)), AAnchor->size());
  QScreen* screen = QGuiApplication::screenAt(anchor.center());
  if (!screen) screen = ScreenOf(AAnchor);
  // An explicit resize sets WA_Resized, so a size given by the caller wins over the size hint even
  // before the first show.
  const QSize size =
      APopup->isVisible() || APopup->testAttribute(Qt::WA_Resized) ? APopup->size() : APopup->sizeHint();
  APopup->winId();  // the native window, to learn its frame
  const QMargins frame = APopup->windowHandle() ? APopup->windowHandle()->frameMargins() : QMargins();
  const QRect area = screen ? screen->availableGeometry().marginsRemoved(frame) : QRect();
  const QRect place = PopupRect(size, anchor.marginsAdded(frame), area);
  if (place.size() != APopup->size()) APopup->resize(place.size());
  APopup->move(place.topLeft() - QPoint(frame.left(), frame.top()));
}

namespace {

// Fits each window to its screen as it is shown.
class TScreenFitFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override {
    if (AEvent->type() == QEvent::Show && AWatched->isWidgetType()) {
      auto* widget = static_cast<QWidget*>(AWatched);
      const Qt::WindowType type = widget->windowType();
      // Menus, tool tips and tool windows have other types and keep their own place.
      if (widget->isWindow() && (type == Qt::Window || type == Qt::Dialog)) FitWindowToScreen(widget);
    }
    return false;
  }
};

}  // namespace

void InstallScreenFitting() {
  // The named child of the application marks the filter as installed. Without an application
  // object nothing happens, so call this after creating it.
  static const QString name = QStringLiteral("kestroScreenFitting");
  if (!qApp || qApp->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) return;
  auto* filter = new TScreenFitFilter(qApp);
  filter->setObjectName(name);
  qApp->installEventFilter(filter);
}
