#pragma once

// Keeps windows and pop-ups on the screen they open on: a window is sized and
// moved inside the screen's available area (its frame included), a pop-up is
// placed below or right of its control where it fits, above or left where it
// does not, and is no larger than the area.

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

// The screen a window opens on: the one holding the widget's centre (or its
// parent window's), else the primary screen. Null only without screens.
QScreen* ScreenOf(const QWidget* AWidget);
// That screen's available area (desktop panels left out); empty without screens.
QRect AvailableArea(const QWidget* AWidget);

// ARect no larger than AArea and moved the least that puts it inside AArea.
QRect FitRectInto(QRect ARect, const QRect& AArea);
// Where a pop-up of ASize goes for a control at AAnchor (both global): under
// the control from its left edge when it fits, else above it; right-aligned
// with the control when it would run past the right edge; never outside AArea,
// and never larger than it.
QRect PopupRect(QSize ASize, const QRect& AAnchor, const QRect& AArea);

// The window's frame around its client area: measured once it is shown,
// else the style's title-bar height above it.
QMargins WindowFrameMargins(const QWidget* AWindow);
// Sizes and moves a top-level window so that it and its frame lie inside the
// available area of its screen (a maximised window is left alone).
void FitWindowToScreen(QWidget* AWindow);
// Sizes a top-level window to the whole available area of its screen.
void FillAvailableArea(QWidget* AWindow);
// A body for the window's controls that scrolls when the screen is smaller
// than they need: the window gets a scroll area filling it; lay the controls
// out on the answer.
QWidget* ScrollingBody(QWidget* AWindow);
// From now on every top-level window of the program is fitted to its screen
// (FitWindowToScreen) each time it is shown. Once per program; later calls do nothing.
void InstallScreenFitting();
// Moves and, where needed, shrinks the pop-up (at the size it was given, else
// its preferred size) to PopupRect for AAnchor (the control it belongs to), on
// the control's screen.
void PlacePopup(QWidget* APopup, const QWidget* AAnchor);
