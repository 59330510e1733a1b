/*
 * Stores values under names and turns whole records into tagged code text and back. The by-name
 * access of the base class rests on two virtual calls, GetObject for looking up and Put for
 * storing or detaching, so a subclass supplies the storage and gets the rest. TRmtRecord keeps its
 * fields in a vector with an index from the capital name to the position; fields are not removed
 * one by one, which keeps those positions valid. Function calls put a name before the fields, and
 * info records add a separate list of named pointers.
 */
#include "remote_support/TRmtRecord.h"

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtValueAccess.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtDataSet.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"

namespace {

constexpr const char* kCanNot = "Can not convert ";

}  // namespace

// ---- TRmtAbsRecord --------------------------------------------------------------

void TRmtAbsRecord::SetObject(const std::string& name, std::unique_ptr<TRmtValueObject> obj) {
  Put(name, RmtPutMode::Take, std::move(obj), nullptr);
}

void TRmtAbsRecord::SetObjectCopy(const std::string& name, const TRmtValueObject* obj) {
  Put(name, RmtPutMode::Copy, nullptr, obj);
}

std::unique_ptr<TRmtValueObject> TRmtAbsRecord::DetachObject(const std::string& name) {
  return Put(name, RmtPutMode::Detach, nullptr, nullptr);
}

bool TRmtAbsRecord::AsBoolean(const std::string& name) const {
  return RmtAccess::AsBoolean(GetObject(name), kCanNot);
}
TDateTime TRmtAbsRecord::AsDateTime(const std::string& name) const {
  return RmtAccess::AsDateTime(GetObject(name), kCanNot);
}
int32_t TRmtAbsRecord::AsInteger(const std::string& name) const {
  return RmtAccess::AsInteger(GetObject(name), kCanNot);
}
int64_t TRmtAbsRecord::AsLargeInt(const std::string& name) const {
  return RmtAccess::AsLargeInt(GetObject(name), kCanNot);
}
std::string TRmtAbsRecord::AsString(const std::string& name) const {
  return RmtAccess::AsString(GetObject(name), kCanNot);
}
TRmtMemoryStream* TRmtAbsRecord::AsByteStream(const std::string& name) const {
  return RmtAccess::AsByteStream(GetObject(name), kCanNot);
}
TRmtArray* TRmtAbsRecord::AsArray(const std::string& name) const {
  return RmtAccess::AsArray(GetObject(name), kCanNot);
}
TRmtRecord* TRmtAbsRecord::AsRecord(const std::string& name) const {
  return RmtAccess::AsRecord(GetObject(name), kCanNot);
}
TRmtDataSet* TRmtAbsRecord::AsDataSet(const std::string& name) const {
  return RmtAccess::AsDataSet(GetObject(name), kCanNot);
}
TRmtFunctionInfo* TRmtAbsRecord::AsFunction(const std::string& name) const {
  return RmtAccess::AsFunction(GetObject(name), kCanNot);
}

TRmtValueKind TRmtAbsRecord::IsType(const std::string& name) const {
  TRmtValueObject* o = GetObject(name);
  return o ? o->GetKind() : TRmtValueKind::Null;
}

// True puts a null copy into the field. False leaves the field as it is, since there is no value
// to store.
void TRmtAbsRecord::SetIsNull(const std::string& name, bool v) {
  if (v) Put(name, RmtPutMode::Copy, nullptr, nullptr);
}

template <class T>
T* TRmtAbsRecord::StoreNew(const std::string& name, std::unique_ptr<T> obj) {
  T* p = obj.get();
  SetObject(name, std::move(obj));  // frees the new object when it fails
  return p;
}

// Writes into the present object when it is a T, so pointers to it stay valid. A missing field, a
// null field or an object of another class makes the cast fail, and a new T then goes through Put
// with its rule on occupied fields.
template <class T>
T* TRmtAbsRecord::Reuse(const std::string& name) {
  if (auto* t = dynamic_cast<T*>(GetObject(name))) return t;
  return StoreNew(name, std::make_unique<T>());
}

void TRmtAbsRecord::SetAsBoolean(const std::string& name, bool v) {
  Reuse<TRmtBooleanValue>(name)->SetBoolean(v);
}
void TRmtAbsRecord::SetAsDateTime(const std::string& name, TDateTime v) {
  Reuse<TRmtDateTimeValue>(name)->SetDateTime(v);
}
void TRmtAbsRecord::SetAsInteger(const std::string& name, int32_t v) {
  Reuse<TRmtIntegerValue>(name)->SetInteger(v);
}
void TRmtAbsRecord::SetAsLargeInt(const std::string& name, int64_t v) {
  Reuse<TRmtLargeIntValue>(name)->SetLargeInt(v);
}
void TRmtAbsRecord::SetAsString(const std::string& name, const std::string& v) {
  Reuse<TRmtStringValue>(name)->SetString(v);
}

TRmtArray* TRmtAbsRecord::NewArray(const std::string& name) {
  return StoreNew(name, std::make_unique<TRmtArray>());
}
TRmtRecord* TRmtAbsRecord::NewRecord(const std::string& name) {
  return StoreNew(name, std::make_unique<TRmtRecord>());
}
TRmtDataSet* TRmtAbsRecord::NewDataSet(const std::string& name) {
  return StoreNew(name, std::make_unique<TRmtDataSet>());
}

TRmtFunctionInfo* TRmtAbsRecord::NewFunction(const std::string& name, const std::string& functionName) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(functionName);
  return StoreNew(name, std::move(f));
}

TRmtMemoryStream* TRmtAbsRecord::NewByteStream(const std::string& name) {
  if (auto* bs = dynamic_cast<TRmtByteStream*>(GetObject(name))) {
    // SetNull frees the old stream and AsByteStream then makes an empty one, so stream pointers
    // taken earlier from this field are no longer valid.
    bs->SetNull(true);
    return bs->AsByteStream();
  }
  return StoreNew(name, std::make_unique<TRmtByteStream>())->AsByteStream();
}

// ---- TRmtRecord -------------------------------------------------------------------

TRmtRecord::~TRmtRecord() {
  for (Field& f : fields_) RmtDisposeDeep(std::move(f.object));
}

int TRmtRecord::IndexOf(const std::string& name) const {
  auto it = index_.find(RmtUpperCase(name));
  return it == index_.end() ? -1 : static_cast<int>(it->second);
}

// Takes over a finished list and rebuilds the index. emplace ignores a key that is already there,
// so with fields A and a the index holds position 0, and the second field is reached by position
// alone.
void TRmtRecord::AssignFields(std::vector<Field> fields) {
  fields_ = std::move(fields);
  index_.clear();
  for (std::size_t i = 0; i < fields_.size(); ++i) index_.emplace(RmtUpperCase(fields_[i].name), i);
}

TRmtValueObject* TRmtRecord::GetObject(const std::string& name) const {
  int i = IndexOf(name);
  return i < 0 ? nullptr : fields_[static_cast<std::size_t>(i)].object.get();
}

// Changes an existing field in its slot and otherwise appends one. The path for an unknown name
// returns null, so an object can come back from an existing field only.
std::unique_ptr<TRmtValueObject> TRmtRecord::Put(const std::string& name, RmtPutMode mode,
                                                 std::unique_ptr<TRmtValueObject> take,
                                                 const TRmtValueObject* copySrc) {
  if (name.empty()) throw ERmtError("TRmtRecord.SetObject: Fields without a name not allowed.");
  int i = IndexOf(name);
  if (i >= 0) {
    Field& f = fields_[static_cast<std::size_t>(i)];
    // The callback builds the error text for a slot that is already taken and quotes the name as
    // it was first stored. It holds a reference into fields_, so it must not outlive this call or
    // a growth of the vector.
    return RmtPutInSlot(f.object, mode, std::move(take), copySrc, [&f](const TRmtValueObject& held) {
      return std::string("Value of type ") + held.ClassName() + " allready assigned to '" + f.name +
             "'.\r\nSet [" + f.name + "] to NULL before assigning a different object.";
    });
  }
  // A given object is added even when its copy is nothing (an empty holder).
  auto obj = RmtNewSlotObject(mode, std::move(take), copySrc);
  if (!obj) return nullptr;
  index_.emplace(RmtUpperCase(name), fields_.size());
  fields_.push_back(Field{name, std::move(*obj)});
  return nullptr;
}

void TRmtRecord::Clear() {
  fields_.clear();
  index_.clear();
}

std::string TRmtRecord::FieldName(int index) const {
  if (index < 0 || index >= FieldCount()) return {};
  return fields_[static_cast<std::size_t>(index)].name;
}

TRmtValueObject* TRmtRecord::FieldObject(int index) const {
  if (index < 0 || index >= FieldCount()) return nullptr;
  return fields_[static_cast<std::size_t>(index)].object.get();
}

TRmtExtracted TRmtRecord::Extract(const std::string& name) {
  if (name.empty()) throw ERmtError("TRmtRecord.Extract: Fields without a name not allowed.");
  TRmtExtracted out;
  int i = IndexOf(name);
  if (i >= 0) ReleaseExtracted(std::move(fields_[static_cast<std::size_t>(i)].object), out);
  return out;
}

std::string TRmtRecord::TextForm() const {
  std::string s = "(";
  bool first = true;
  for (const Field& f : fields_) {
    // Null fields are skipped, so a flag and not the loop position decides on the separator: a
    // null A before B=1 gives "(B=1)".
    if (!f.object) continue;
    if (!first) s += "; ";
    first = false;
    s += f.name;
    s += '=';
    s += RmtAccess::AsString(f.object.get(), kCanNot);
  }
  s += ')';
  return s;
}

// The copies are collected in a separate list first, so when a CopyOf throws, this record keeps
// what it had.
void TRmtRecord::CopyFieldsFrom(const TRmtRecord& other) {
  std::vector<Field> copy;
  copy.reserve(other.fields_.size());
  for (const Field& f : other.fields_) copy.push_back(Field{f.name, f.object ? f.object->CopyOf() : nullptr});
  AssignFields(std::move(copy));
}

// Takes any record class as the source. The test for itself comes before the test for existing
// fields, so copying a filled record onto itself does nothing instead of throwing.
void TRmtRecord::CopyFrom(const TRmtValueObject& other) {
  auto* o = dynamic_cast<const TRmtRecord*>(&other);
  if (!o) CopyMismatch(other);
  if (o == this) return;
  if (HasFields()) throw ERmtError("Can not merge objects. This Record already has data.");
  CopyFieldsFrom(*o);
}

std::unique_ptr<TRmtValueObject> TRmtRecord::CopyOf() const { return RmtCopyInto(NewInstance(), *this); }

void TRmtRecord::WriteFields(TRmtTextBuilder& b) const {
  // The count includes null fields, because the loop writes an entry for them too. Two fields, one
  // of them null, start with "RE=2;".
  RmtWritePlainItem(b, "RE", std::to_string(fields_.size()));
  for (const Field& f : fields_) {
    b.Add(f.name);
    b.Add(':');
    RmtWriteObject(b, f.object.get());
  }
}

void TRmtRecord::to_Code(TRmtTextBuilder& b) const { WriteFields(b); }

std::vector<TRmtRecord::Field> TRmtRecord::ReadFields(const std::string& text, int64_t& pos) const {
  std::string countText = RmtReadPlainItem(text, pos, "RE");
  int32_t count = 0;
  // An empty count means no fields, while a count that is not a number is an error.
  if (!countText.empty() && !RmtTryStrToInt(countText, count))
    throw ERmtError("TRmtRecord.from_Code: Field Count missing.");
  std::vector<Field> fields;
  for (int32_t i = 0; i < count; ++i) {
    std::string name = RmtReadUpTo(text, pos, ':', "END-MARK missing.");
    fields.push_back(Field{std::move(name), ReadObjectFromCode(text, pos)});
  }
  return fields;
}

void TRmtRecord::from_Code(const std::string& text, int64_t& pos) {
  if (HasFields()) throw ERmtError("Can not merge Record data. TRmtRecord object is already in use.");
  // Reading advances a local position and fills a local list, so an error leaves both the record
  // and the caller's pos unchanged.
  int64_t p = pos;
  auto fields = ReadFields(text, p);
  AssignFields(std::move(fields));
  pos = p;
}

void TRmtRecord::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) {
  into.Object = std::move(self);
}

std::unique_ptr<TRmtRecord> TRmtRecord::CreateFromCode(const std::string& text, int64_t& pos) {
  return RmtCreateFromCode<TRmtRecord>(text, pos);
}

std::unique_ptr<TRmtRecord> TRmtRecord::CreateFromCode(const std::string& text) {
  return RmtCreateFromCode<TRmtRecord>(text);
}

// ---- TRmtFunctionInfo ----------------------------------------------------------------

void TRmtFunctionInfo::CopyFrom(const TRmtValueObject& other) {
  // The source may also be a plain record; the function name then stays as it was.
  TRmtRecord::CopyFrom(other);
  if (auto* f = dynamic_cast<const TRmtFunctionInfo*>(&other)) functionName_ = f->functionName_;
}

void TRmtFunctionInfo::from_Code(const std::string& text, int64_t& pos) {
  if (HasFields()) throw ERmtError("Can not merge Function Calls. TRmtFunctionInfo is already in use.");
  int64_t p = pos;
  // The name item comes before the field list, in the order in which to_Code writes them. The
  // members are set after both parts have been read, so a bad field list does not leave a new name
  // behind.
  std::string name = RmtReadPlainItem(text, p, "FC");
  auto fields = ReadFields(text, p);
  AssignFields(std::move(fields));
  functionName_ = std::move(name);
  pos = p;
}

void TRmtFunctionInfo::to_Code(TRmtTextBuilder& b) const {
  RmtWritePlainItem(b, "FC", functionName_);
  WriteFields(b);
}

void TRmtFunctionInfo::Clear() {
  TRmtRecord::Clear();
  functionName_.clear();
}

// ---- TRmtInfo ----------------------------------------------------------------------

TRmtInfo::~TRmtInfo() { DisposeNamed(); }

void TRmtInfo::Clear() {
  TRmtRecord::Clear();
  DisposeNamed();
}

void TRmtInfo::DisposeNamed() {
  // The list is moved out first, so a Dispose that calls back into this object finds it empty and
  // no entry is handled twice. Entries stored as plain void pointers are dropped without a
  // Dispose.
  std::vector<Named> named = std::move(named_);
  named_.clear();
  for (Named& n : named) {
    if (n.disposable) n.disposable->Dispose();
  }
}

// The caller must cast the result back to the pointer type that was stored. For an entry set as a
// TRmtObject* that is TRmtObject*, not directly the derived class.
void* TRmtInfo::NamedObject(const std::string& name) const {
  for (const Named& n : named_) {
    if (RmtSameName(n.name, name)) return n.object;
  }
  return nullptr;
}

// A null obj erases the entry and does nothing for an unknown name, so named_ holds no null
// objects.
void TRmtInfo::Store(const std::string& name, void* obj, TRmtObject* disposable) {
  for (std::size_t i = 0; i < named_.size(); ++i) {
    if (RmtSameName(named_[i].name, name)) {
      if (!obj) {
        named_.erase(named_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        named_[i].object = obj;
        named_[i].disposable = disposable;
      }
      return;
    }
  }
  if (obj) named_.push_back(Named{name, obj, disposable});
}

// A pointer to a class derived from TRmtObject prefers the second overload and is thereby marked
// for disposal. Without the third, a bare nullptr would be ambiguous between the two pointer
// overloads.
void TRmtInfo::SetNamedObject(const std::string& name, void* obj) { Store(name, obj, nullptr); }
void TRmtInfo::SetNamedObject(const std::string& name, TRmtObject* obj) { Store(name, obj, obj); }
void TRmtInfo::SetNamedObject(const std::string& name, std::nullptr_t) { Store(name, nullptr, nullptr); }
