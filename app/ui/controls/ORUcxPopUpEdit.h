#pragma once
// TORUcxPopUpEdit: a typed edit with a drop-down button that shows a frame
// under the edit. OnInitPopup runs before the frame shows, OnCloseUp after it
// hides (by a click outside, Escape or ClosePopup).

#include <QFrame>
#include <functional>

#include "common/ui/TORUrzEdit.h"

class TORUcxPopUpEdit : public TORUrzEdit {
  Q_OBJECT
 public:
  explicit TORUcxPopUpEdit(QWidget* AParent = nullptr);

  // The frame shown in the drop-down; the drop-down window takes it over.
  void SetPopupControl(QWidget* AControl);
  QWidget* PopupControl() const { return FControl; }
  QFrame* PopupWindow() const { return FPopup; }
  void DroppedDown();
  void ClosePopup();
  bool IsDroppedDown() const;

  std::function<void()> OnInitPopup;
  std::function<void()> OnCloseUp;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  QFrame* FPopup;
  QWidget* FControl = nullptr;
};
