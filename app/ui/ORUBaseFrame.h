#pragma once
// TBaseFrame: the base of the detail frames shown beside the portfolio tree.
// It fixes the protocol with the tree: show an object (SetDisplayObject),
// write the controls back into it (UpdateObject, also run when the focus
// leaves the frame), report that it was updated, and edit several objects at
// once. The frame refers to the objects it shows; the tree that owns them
// gives it new ones before it frees the old.
//
// A frame binds its edits to the shown object through the published-property
// table rather than field by field:
//
//   class TLoanDetailsFrame : public TBaseFrame {
//     static constexpr TFrameField kFields[] = {{"Lender", "LenderName"}, {"Loan amount", "LoanAmount"}};
//     TORULoan* FLoan = nullptr;  // not owned
//    public:
//     TLoanDetailsFrame(QWidget* AOwner, TORUSaveableObject* iObject) : TBaseFrame(AOwner, iObject) {
//       auto* edLender = new TORUdit(this);  // dtText
//       auto* edAmount = new TORUdit(this);  // dtCurrency
//       ...lay them out with their captions...
//       BindFields(TORULoan::StaticClassInfo(), kFields, {edLender, edAmount});
//     }
//     TORUSaveableObject* GetDisplayObject() const override { return FLoan; }
//     void SetDisplayObject(TORUSaveableObject* Value) override {
//       FLoan = dynamic_cast<TORULoan*>(Value);
//       TBaseFrame::SetDisplayObject(Value);
//       UpdateFrame();  // the base reads the bound fields
//     }
//   };
//
// The base UpdateFrame reads every bound property into its edit; the base
// UpdateObject writes them back, in the table's order (setters have side
// effects), before the multi-selection and OnUpdatedObject.

#include <QFrame>
#include <QString>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TORUClassInfo;
class TORUSaveableObject;
class TStringList;
struct TORUPropInfo;

// A field of a frame: the caption of its edit and the published property it shows.
struct TFrameField {
  const char* Label;
  const char* PropertyName;
};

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
  // Reads the bound fields of the shown object into their edits.
  virtual void UpdateFrame();
  // Writes the bound fields into the shown object, the shared values into
  // every object of a multi-selection, then fires OnUpdatedObject. A derived
  // frame writes its own controls first.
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

 protected:
  // Binds the edits, one per field in the same order, to the published
  // properties of AClass and gives each edit its caption as accessible name.
  // Edits: a typed edit (TORUCustomEdit) of a matching kind (dtText for
  // strings, a date kind for dates, a number kind for numbers, which it shows
  // as they are held), a plain line edit for strings, a check box for
  // Booleans. Throws std::logic_error naming the first field that AClass does
  // not publish or that its edit cannot show.
  void BindFields(const TORUClassInfo& AClass, std::span<const TFrameField> AFields,
                  std::initializer_list<QWidget*> AEdits);
  // The edits show AObject's bound properties; blank for null.
  void ReadBoundFields(const TORUSaveableObject* AObject);
  // Sets the bound properties from the edits, in the table's order, through
  // the valuation file's property text. An edit still showing what was read
  // gives back the exact value read. Conversion and setter errors pass through.
  void WriteBoundFields(TORUSaveableObject& AObject);

 private:
  struct TBoundField {
    const TORUPropInfo* Prop;
    QWidget* Edit;         // a child of the frame
    std::string ReadText;  // the property's text when last read
    QString ShownText;     // what the edit showed then
  };

  void FrameExit();

  const TORUClassInfo* FBoundClass = nullptr;
  std::vector<TBoundField> FBound;

  bool FFrameActive = false;
  bool FMultiSelect = false;
  QWidget* FCallingWindow = nullptr;
  std::unique_ptr<TStringList> FstrlMulti;
};
