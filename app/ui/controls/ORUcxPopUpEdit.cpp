/*
 * Adds a drop-down window to a typed edit and shows a caller's frame inside it, in a scroll area.
 * Opening runs OnInitPopup, sizes and places the window, then shows it. Closing is noticed through
 * an event filter on the window, so OnCloseUp runs however it gets hidden.
 */
#include "app/ui/controls/ORUcxPopUpEdit.h"

#include <QAction>
#include <QEvent>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include "common/ui/ScreenFit.h"

TORUcxPopUpEdit::TORUcxPopUpEdit(QWidget* AParent)
    : TORUrzEdit(AParent), FPopup(new QFrame(this, Qt::Popup)) {
  FPopup->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(FPopup);
  layout->setContentsMargins(2, 2, 2, 2);
  // The frame scrolls when the screen is smaller than it.
  auto* scroll = new QScrollArea(FPopup);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  layout->addWidget(scroll);
  FPopup->installEventFilter(this);
  QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  drop->setObjectName("DropDown");
  connect(drop, &QAction::triggered, this, &TORUcxPopUpEdit::DroppedDown);
}

void TORUcxPopUpEdit::SetPopupControl(QWidget* AControl) {
  FControl = AControl;
  // QScrollArea takes ownership and deletes the widget it held before, so an earlier frame must
  // not be used once another is set.
  FPopup->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly)->setWidget(AControl);
}

void TORUcxPopUpEdit::DroppedDown() {
  if (!FControl || FPopup->isVisible()) return;
  // Runs before the size is taken, so content filled in here counts towards it.
  if (OnInitPopup) OnInitPopup();
  // The margins are added around the control's size: the layout's 2 pixels a side alone turn a
  // width of 200 into 204.
  const QMargins margins = FPopup->contentsMargins() + FPopup->layout()->contentsMargins();
  FPopup->resize(FControl->sizeHint().expandedTo(FControl->minimumSizeHint()).grownBy(margins));
  PlacePopup(FPopup, this);
  FPopup->show();
}

void TORUcxPopUpEdit::ClosePopup() { FPopup->hide(); }

bool TORUcxPopUpEdit::IsDroppedDown() const { return FPopup->isVisible(); }

bool TORUcxPopUpEdit::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FPopup && AEvent->type() == QEvent::Hide && OnCloseUp) OnCloseUp();
  return TORUrzEdit::eventFilter(AWatched, AEvent);
}
