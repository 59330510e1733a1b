#include "app/ui/ORUBaseFrame.h"

#include <QApplication>

#include "model/tree/ORUSaveableObject.h"
#include "platform/StringList.h"

TBaseFrame::TBaseFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : QFrame(AOwner), FstrlMulti(std::make_unique<TStringList>()) {
  (void)iObject;
  if (AOwner && AOwner->isWindow()) FCallingWindow = AOwner;
  // Leaving the frame commits it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (old && isAncestorOf(old) && !(now && isAncestorOf(now))) FrameExit();
  });
}

TBaseFrame::~TBaseFrame() = default;

void TBaseFrame::SetDisplayObject(TORUSaveableObject* Value) {
  (void)Value;
  SetMultiSelect(false);
}

void TBaseFrame::UpdateObject() {
  for (int i = 0; i < FstrlMulti->Count(); ++i)
    if (auto* object = static_cast<TORUSaveableObject*>(FstrlMulti->Objects(i)))
      UpdateMultiSelectObject(object);
  if (OnUpdatedObject) OnUpdatedObject(this);
}

void TBaseFrame::SetMultiSelectList(std::unique_ptr<TStringList> istrlMultiSelect) {
  if (!istrlMultiSelect) return;
  if (istrlMultiSelect->Count() > 1) SetMultiSelect(true);
  FstrlMulti = std::move(istrlMultiSelect);
}

void TBaseFrame::DoIncludeObject() {
  if (OnIncludeObject) OnIncludeObject(this);
}

void TBaseFrame::FrameExit() { UpdateObject(); }
