/*
 * Carries values between the shown object and the edits of a detail frame. BindFields checks and
 * stores the pairs of property and edit; reading then records for each pair both the property text
 * and what the edit displayed, and writing compares against that record to tell edited fields from
 * untouched ones. Writing is started by UpdateObject, which also runs when the keyboard focus
 * leaves the frame. The conversion helpers cast edits without checking them, relying on the tests
 * BindFields made.
 */
#include "app/ui/ORUBaseFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "common/ui/ORUCustomEdit.h"
#include "common/ui/ORUQtText.h"
#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUPropertyText.h"
#include "model/tree/ORUSaveableObject.h"
#include "platform/StringList.h"

namespace {

bool IsDateKind(TDataType AKind) {
  return AKind == dtDateFull || AKind == dtDateYearly || AKind == dtDateMonthly ||
         AKind == dtDateFullWithMonthNames;
}

bool IsNumberKind(TDataType AKind) {
  return AKind == dtCurrency || AKind == dtNumber || AKind == dtNumberSuffix || AKind == dtPercentage;
}

bool IsNumber(TORUPropType AType) {
  return AType == TORUPropType::ptInteger || AType == TORUPropType::ptInt64 ||
         AType == TORUPropType::ptDouble || AType == TORUPropType::ptCurrency;
}

// Decides which casts Show and EditText may make later. The typed edit is tested before the plain
// line edit because it is a line edit too; the other way round, a number edit would be accepted
// for a string. A property type with no matching edit gives false, and BindFields then throws.
bool CanShow(const QWidget* AEdit, TORUPropType AType) {
  if (auto* typed = qobject_cast<const TORUCustomEdit*>(AEdit)) {
    if (AType == TORUPropType::ptString) return typed->DataType() == dtText;
    if (AType == TORUPropType::ptDateTime) return IsDateKind(typed->DataType());
    return IsNumber(AType) && IsNumberKind(typed->DataType());
  }
  if (qobject_cast<const QLineEdit*>(AEdit)) return AType == TORUPropType::ptString;
  if (qobject_cast<const QCheckBox*>(AEdit)) return AType == TORUPropType::ptBoolean;
  return false;
}

QString Shown(const QWidget* AEdit) {
  if (auto* box = qobject_cast<const QCheckBox*>(AEdit)) return box->isChecked() ? "True" : "False";
  return static_cast<const QLineEdit*>(AEdit)->text();
}

// Dates arrive as double and take the last line, where std::get throws if the value holds some
// other type. An int64 beyond 2^53 can lose its last digits here.
double AsDouble(const TORUPropValue& AValue) {
  if (auto* c = std::get_if<Currency>(&AValue)) return c->ToDouble();
  if (auto* i = std::get_if<int32_t>(&AValue)) return *i;
  if (auto* i = std::get_if<int64_t>(&AValue)) return static_cast<double>(*i);
  return std::get<double>(AValue);
}

void Show(QWidget* AEdit, const TORUPropInfo& AProp, const std::string& AText) {
  if (auto* box = qobject_cast<QCheckBox*>(AEdit)) {
    box->setChecked(AText == "True");
    return;
  }
  auto* line = static_cast<QLineEdit*>(AEdit);
  TORUPropValue value;
  // Text that is empty or does not convert leaves the edit blank rather than raising an error.
  if (AText.empty() || !TryTextToPropertyValue(AProp, AText, value)) {
    line->clear();
  } else if (AProp.Type == TORUPropType::ptString) {
    line->setText(ToQ(std::get<std::string>(value)));
    // setText leaves the cursor at the end, which would scroll a long text so that only its tail
    // is visible.
    line->setCursorPosition(0);
  } else {
    static_cast<TORUCustomEdit*>(AEdit)->SetValue(AsDouble(value));
  }
}

// The property text of what the edit holds now.
std::string EditText(QWidget* AEdit, const TORUPropInfo& AProp) {
  if (auto* box = qobject_cast<QCheckBox*>(AEdit)) return box->isChecked() ? "True" : "False";
  if (AProp.Type == TORUPropType::ptString)
    return PropertyValueToText(AProp, ToStd(static_cast<QLineEdit*>(AEdit)->text()));
  auto* typed = static_cast<TORUCustomEdit*>(AEdit);
  switch (AProp.Type) {
    case TORUPropType::ptDateTime:
      return PropertyValueToText(AProp, static_cast<double>(typed->Date()));
    case TORUPropType::ptCurrency:
      return PropertyValueToText(AProp, Currency::FromDouble(typed->Value()));
    case TORUPropType::ptInteger:
    case TORUPropType::ptInt64: {
      // Rounds halves away from zero, so 2.5 gives "3" and -2.5 gives "-3". The clamp keeps the
      // value inside the range of long long, about 9.22e18, because casting a larger double is
      // undefined; infinity and NaN give empty text instead.
      const double v = std::round(typed->Value());
      return std::isfinite(v) ? std::to_string(static_cast<long long>(std::clamp(v, -9.2e18, 9.2e18))) : "";
    }
    default:
      return PropertyValueToText(AProp, typed->Value());
  }
}

}  // namespace

TBaseFrame::TBaseFrame(QWidget* AOwner, TORUSaveableObject* iObject)
    : QFrame(AOwner), FstrlMulti(std::make_unique<TStringList>()) {
  (void)iObject;
  // Stays null when the owner is itself only a widget inside a window.
  if (AOwner && AOwner->isWindow()) FCallingWindow = AOwner;
  // Leaving the frame commits it.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    // Moving between two edits of the frame does not commit. A null new widget, as when the
    // application loses the focus, counts as leaving.
    if (old && isAncestorOf(old) && !(now && isAncestorOf(now))) FrameExit();
  });
}

TBaseFrame::~TBaseFrame() = default;

// Storing the object is left to the derived frame. Since this turns multi-select off,
// SetMultiSelectList has to be called afterwards for the mode to last.
void TBaseFrame::SetDisplayObject(TORUSaveableObject* Value) {
  (void)Value;
  SetMultiSelect(false);
}

// With no object shown, this blanks the bound edits.
void TBaseFrame::UpdateFrame() { ReadBoundFields(GetDisplayObject()); }

void TBaseFrame::UpdateObject() {
  // A frame that bound no fields skips this step but still goes through the multi-selection and
  // the event.
  if (TORUSaveableObject* shown = GetDisplayObject(); shown && !FBound.empty()) WriteBoundFields(*shown);
  for (int i = 0; i < FstrlMulti->Count(); ++i)
    if (auto* object = static_cast<TORUSaveableObject*>(FstrlMulti->Objects(i)))
      UpdateMultiSelectObject(object);
  if (OnUpdatedObject) OnUpdatedObject(this);
}

void TBaseFrame::SetMultiSelectList(std::unique_ptr<TStringList> istrlMultiSelect) {
  if (!istrlMultiSelect) return;
  // The count is read before the move, which leaves the parameter null. A list of one entry or
  // none is stored but does not switch an active multi-select off.
  if (istrlMultiSelect->Count() > 1) SetMultiSelect(true);
  FstrlMulti = std::move(istrlMultiSelect);
}

void TBaseFrame::DoIncludeObject() {
  if (OnIncludeObject) OnIncludeObject(this);
}

void TBaseFrame::FrameExit() { UpdateObject(); }

void TBaseFrame::BindFields(const TORUClassInfo& AClass, std::span<const TFrameField> AFields,
                            std::initializer_list<QWidget*> AEdits) {
  if (AFields.size() != AEdits.size())
    throw std::logic_error(AClass.ClassName() + ": " + std::to_string(AFields.size()) + " fields but " +
                           std::to_string(AEdits.size()) + " edits");
  // Built aside and stored only at the end, so a throw halfway leaves the previous binding in
  // force.
  std::vector<TBoundField> bound;
  auto edit = AEdits.begin();
  for (const TFrameField& field : AFields) {
    const TORUPropInfo* prop = AClass.FindProperty(field.PropertyName);
    if (!prop)
      throw std::logic_error(AClass.ClassName() + " publishes no property " + field.PropertyName +
                             " (field \"" + field.Label + "\")");
    if (!*edit || !CanShow(*edit, prop->Type))
      throw std::logic_error(std::string("The edit of \"") + field.Label + "\" cannot show " +
                             AClass.ClassName() + "." + prop->Name);
    (*edit)->setAccessibleName(field.Label);
    bound.push_back({prop, *edit, {}, {}});
    ++edit;
  }
  // Only the address is kept, as with the property pointers, so the class info must outlive the
  // frame.
  FBoundClass = &AClass;
  FBound = std::move(bound);
}

void TBaseFrame::ReadBoundFields(const TORUSaveableObject* AObject) {
  // The stored properties belong to the bound class, so an object of an unrelated class must not
  // be read through them.
  if (AObject && FBoundClass && !AObject->ClassInfo().InheritsFrom(*FBoundClass))
    throw std::logic_error(AObject->ClassName() + " shown in a frame bound to " + FBoundClass->ClassName());
  for (TBoundField& field : FBound) {
    field.ReadText = AObject ? GetPropertyText(*AObject, *field.Prop) : std::string();
    Show(field.Edit, *field.Prop, field.ReadText);
    // Taken back from the edit, not from ReadText, because the edit may format or round the value;
    // comparing with the property text would make an untouched field look edited.
    field.ShownText = Shown(field.Edit);
  }
}

void TBaseFrame::WriteBoundFields(TORUSaveableObject& AObject) {
  if (FBoundClass && !AObject.ClassInfo().InheritsFrom(*FBoundClass))
    throw std::logic_error(AObject.ClassName() + " written from a frame bound to " +
                           FBoundClass->ClassName());
  for (TBoundField& field : FBound) {
    // If the property text is 1234.567 and the edit shows 1234.57, an untouched field writes
    // 1234.567 back. A field that read as empty is always converted from the edit.
    const bool unchanged = Shown(field.Edit) == field.ShownText && !field.ReadText.empty();
    // A throw here leaves the fields before this one already written.
    SetPropertyText(AObject, *field.Prop, unchanged ? field.ReadText : EditText(field.Edit, *field.Prop));
  }
}
