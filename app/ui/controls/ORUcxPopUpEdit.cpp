#include "app/ui/controls/ORUcxPopUpEdit.h"

#include <QAction>
#include <QEvent>
#include <QStyle>
#include <QVBoxLayout>

TORUcxPopUpEdit::TORUcxPopUpEdit(QWidget* AParent)
    : TORUrzEdit(AParent), FPopup(new QFrame(this, Qt::Popup)) {
  FPopup->setFrameShape(QFrame::Box);
  auto* layout = new QVBoxLayout(FPopup);
  layout->setContentsMargins(2, 2, 2, 2);
  FPopup->installEventFilter(this);
  QAction* drop = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
  drop->setObjectName("DropDown");
  connect(drop, &QAction::triggered, this, &TORUcxPopUpEdit::DroppedDown);
}

void TORUcxPopUpEdit::SetPopupControl(QWidget* AControl) {
  FControl = AControl;
  AControl->setParent(FPopup);
  FPopup->layout()->addWidget(AControl);
}

void TORUcxPopUpEdit::DroppedDown() {
  if (!FControl || FPopup->isVisible()) return;
  if (OnInitPopup) OnInitPopup();
  FPopup->adjustSize();
  FPopup->move(mapToGlobal(QPoint(0, height())));
  FPopup->show();
}

void TORUcxPopUpEdit::ClosePopup() { FPopup->hide(); }

bool TORUcxPopUpEdit::IsDroppedDown() const { return FPopup->isVisible(); }

bool TORUcxPopUpEdit::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == FPopup && AEvent->type() == QEvent::Hide && OnCloseUp) OnCloseUp();
  return TORUrzEdit::eventFilter(AWatched, AEvent);
}
