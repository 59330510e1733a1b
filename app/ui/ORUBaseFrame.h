#pragma once
// TBaseFrame: the base of the detail frames shown beside the portfolio tree.
// It fixes the protocol with the tree: show an object (SetDisplayObject),
// write the controls back into it (UpdateObject, also run when the focus
// leaves the frame), report that it was updated, and edit several objects at
// once. The frame refers to the objects it shows; the tree that owns them
// gives it new ones before it frees the old.

#include <QFrame>
#include <functional>
#include <memory>

class TORUSaveableObject;
class TStringList;

class TBaseFrame : public QFrame {
  Q_OBJECT
 public:
  using TNotifyEvent = std::function<void(TBaseFrame* Sender)>;

  explicit TBaseFrame(QWidget* AOwner = nullptr, TORUSaveableObject* iObject = nullptr);
  ~TBaseFrame() override;

  virtual TORUSaveableObject* GetDisplayObject() const { return nullptr; }
  virtual void SetDisplayObject(TORUSaveableObject* Value);
  virtual void UpdateMultiSelectObject(TORUSaveableObject* AObject) { (void)AObject; }
  virtual void SetMultiSelect(bool Value) { FMultiSelect = Value; }
  virtual void UpdateFrame() {}
  // Writes the shared values into every object of a multi-selection, then
  // fires OnUpdatedObject. A derived frame writes its own object first.
  virtual void UpdateObject();
  virtual void TreeViewBoxClicked() {}
  // Takes the list over (objects of the multi-selection in its objects);
  // more than one entry switches the frame to multi-select.
  virtual void SetMultiSelectList(std::unique_ptr<TStringList> istrlMultiSelect);

  void DoIncludeObject();

  bool MultiSelect() const { return FMultiSelect; }
  bool FrameActive() const { return FFrameActive; }
  void SetFrameActive(bool Value) { FFrameActive = Value; }
  QWidget* CallingWindow() const { return FCallingWindow; }

  TNotifyEvent OnUpdatedObject;
  TNotifyEvent OnIncludeObject;

 private:
  void FrameExit();

  bool FFrameActive = false;
  bool FMultiSelect = false;
  QWidget* FCallingWindow = nullptr;
  std::unique_ptr<TStringList> FstrlMulti;
};
