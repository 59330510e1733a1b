/*
 * Keeps a list of owned value objects in which a slot may be empty. Setting, copying and detaching
 * all go through Put, which applies the shared slot rules and adjusts the length of the list. The
 * typed getters look the object up with GetObject and let RmtAccess convert it. to_Code writes the
 * count and then the elements, and from_Code reads them back in that order.
 */
#include "remote_support/TRmtArray.h"

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtValueAccess.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"

namespace {

constexpr const char* kCanNot = "Can not convert ";

}  // namespace

void TRmtAbsArray::SetObject(int index, std::unique_ptr<TRmtValueObject> obj) {
  Put(index, RmtPutMode::Take, std::move(obj), nullptr);
}

void TRmtAbsArray::SetObjectCopy(int index, const TRmtValueObject* obj) {
  Put(index, RmtPutMode::Copy, nullptr, obj);
}

std::unique_ptr<TRmtValueObject> TRmtAbsArray::DetachObject(int index) {
  return Put(index, RmtPutMode::Detach, nullptr, nullptr);
}

TRmtArray::~TRmtArray() {
  for (auto& e : elements_) RmtDisposeDeep(std::move(e));
}

TRmtValueObject* TRmtArray::GetObject(int index) const {
  // An index out of range looks like an empty slot, so the getters treat both alike and do not
  // raise.
  if (index < 0 || index >= Count()) return nullptr;
  return elements_[static_cast<std::size_t>(index)].get();
}

std::unique_ptr<TRmtValueObject> TRmtArray::Put(int index, RmtPutMode mode,
                                                std::unique_ptr<TRmtValueObject> take,
                                                const TRmtValueObject* copySrc) {
  if (index < 0) throw ERmtError("TRmtArray.SetObject: index lower than 0 (zero) not allowed.");
  if (index < Count()) {
    auto& slot = elements_[static_cast<std::size_t>(index)];
    bool wasNull = !slot;
    auto detached = RmtPutInSlot(slot, mode, std::move(take), copySrc, [index](const TRmtValueObject& held) {
      std::string i = std::to_string(index);
      return std::string("Value of type ") + held.ClassName() + " allready assigned at index " + i +
             ".\r\nSet [" + i + "] to NULL before assigning a different object.";
    });
    // Only a last slot that this call emptied is dropped, and just that one. Clearing index 2 of
    // [A, empty, B] leaves [A, empty] with a count of 2.
    if (!wasNull && !slot && index == Count() - 1) elements_.pop_back();
    return detached;
  }
  // A given object is stored even when its copy is nothing (an empty holder).
  auto obj = RmtNewSlotObject(mode, std::move(take), copySrc);
  // Clearing or detaching past the end neither raises nor lengthens the array.
  if (!obj) return nullptr;
  // The index is at or past the end here, so resize never cuts elements off. With 2 elements and
  // index 5, slots 2 to 4 become empty and the count ends at 6.
  elements_.resize(static_cast<std::size_t>(index));
  elements_.push_back(std::move(*obj));
  return nullptr;
}

void TRmtArray::Clear() { elements_.clear(); }

bool TRmtArray::AsBoolean(int index) const { return RmtAccess::AsBoolean(GetObject(index), kCanNot); }
std::string TRmtArray::AsString(int index) const { return RmtAccess::AsString(GetObject(index), kCanNot); }
TRmtRecord* TRmtArray::AsRecord(int index) const { return RmtAccess::AsRecord(GetObject(index), kCanNot); }
TRmtFunctionInfo* TRmtArray::AsFunction(int index) const {
  return RmtAccess::AsFunction(GetObject(index), kCanNot);
}

TRmtValueKind TRmtArray::IsType(int index) const {
  TRmtValueObject* o = GetObject(index);
  return o ? o->GetKind() : TRmtValueKind::Null;
}

void TRmtArray::SetIsNull(int index, bool v) {
  // Copy without a source counts as nothing given, so the old object is freed, even a container
  // that would refuse a new value. False changes nothing.
  if (v) Put(index, RmtPutMode::Copy, nullptr, nullptr);
}

template <class T>
T* TRmtArray::StoreNew(int index, std::unique_ptr<T> obj) {
  // Taken before the move, which leaves obj empty. The caller may use the pointer but must not
  // delete it.
  T* p = obj.get();
  SetObject(index, std::move(obj));  // frees the new object when it fails
  return p;
}

void TRmtArray::SetAsInteger(int index, int32_t v) {
  auto* i = dynamic_cast<TRmtIntegerValue*>(GetObject(index));
  // An integer already there is changed in place. Otherwise the new one follows the slot rules, so
  // a stored container makes this raise before any value is set.
  if (!i) i = StoreNew(index, std::make_unique<TRmtIntegerValue>());
  i->SetInteger(v);
}

void TRmtArray::SetAsString(int index, const std::string& v) {
  auto* s = dynamic_cast<TRmtStringValue*>(GetObject(index));
  if (!s) s = StoreNew(index, std::make_unique<TRmtStringValue>());
  s->SetString(v);
}

TRmtRecord* TRmtArray::NewRecord(int index) { return StoreNew(index, std::make_unique<TRmtRecord>()); }

TRmtFunctionInfo* TRmtArray::NewFunction(int index, const std::string& functionName) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(functionName);
  return StoreNew(index, std::move(f));
}

std::string TRmtArray::AsCodeText(int index) const {
  TRmtValueObject* o = GetObject(index);
  return o ? o->toCodeText() : std::string("X=;");
}

std::string TRmtArray::TextForm() const {
  std::string s;
  // The texts are joined without a separator: "a" and "b" give "ab".
  for (const auto& e : elements_) s += RmtAccess::AsString(e.get(), kCanNot);
  return s;
}

void TRmtArray::CopyFrom(const TRmtValueObject& other) {
  auto* o = dynamic_cast<const TRmtArray*>(&other);
  if (!o) CopyMismatch(other);
  // Has to precede the check below, or copying a filled array onto itself would raise.
  if (o == this) return;
  if (!elements_.empty()) throw ERmtError("Can not merge Arrays. Data already assigned to this Array.");
  // Built aside, so a copy that fails halfway leaves this array empty. Empty slots are copied as
  // empty to keep the indexes.
  std::vector<std::unique_ptr<TRmtValueObject>> copy;
  copy.reserve(o->elements_.size());
  for (const auto& e : o->elements_) copy.push_back(e ? e->CopyOf() : nullptr);
  elements_ = std::move(copy);
}

std::unique_ptr<TRmtValueObject> TRmtArray::CopyOf() const { return RmtCopyInto(NewInstance(), *this); }

void TRmtArray::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "AR", std::to_string(elements_.size()));
  // Empty slots are passed on too, since the count includes them and from_Code reads that many
  // objects.
  for (const auto& e : elements_) RmtWriteObject(b, e.get());
}

void TRmtArray::from_Code(const std::string& text, int64_t& pos) {
  if (!elements_.empty()) throw ERmtError("Can not merge Arrays. TRmtArray is already in use.");
  // Reading advances a local position and fills a local list. Both are stored at the end, so an
  // error leaves the array and pos as they were.
  int64_t p = pos;
  std::string countText = RmtReadPlainItem(text, p, "AR");
  int32_t count = 0;
  // An empty count text is accepted and gives an array without elements.
  if (!countText.empty() && !RmtTryStrToInt(countText, count))
    throw ERmtError("TRmtArray.from_Code: Field Count missing.");
  std::vector<std::unique_ptr<TRmtValueObject>> elements;
  for (int32_t i = 0; i < count; ++i) elements.push_back(ReadObjectFromCode(text, p));
  elements_ = std::move(elements);
  pos = p;
}

void TRmtArray::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) {
  // The object moves on as a whole; its elements are not taken out one by one.
  into.Object = std::move(self);
}
