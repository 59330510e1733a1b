/*
 * Implements a holder that owns at most one value object of any kind and passes reads on to it.
 * The holder's getters call the shared RmtAccess functions, which return a neutral result for no
 * object, ask a simple value to convert itself, and step through nested holders until they reach
 * the content. Storing goes through SetObject or SetObjectCopy, which let a simple value be
 * replaced but want a container cleared first. The holder leaves no trace of itself in copies,
 * written text or the reported kind.
 */
#include "remote_support/TRmtValue.h"

#include "remote_support/RmtCodeText.h"
#include "remote_support/RmtErrors.h"
#include "remote_support/RmtValueAccess.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtDataSet.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"

namespace {

// Error prefix for reads made through a holder. The RmtAccess functions take the prefix as a
// parameter, so another caller can word its own.
constexpr const char* kUnable = "Unable to convert ";

// Needs a real object, as it asks for the class name; the getters deal with null before they get
// here. An array read as an integer gives "Unable to convert TRmtArray to Integer.".
[[noreturn]] void ConvertError(const TRmtValueObject* o, const char* prefix, const char* target) {
  throw ERmtConvertError(std::string(prefix) + o->ClassName() + " to " + target + ".");
}

}  // namespace

// ---- shared getters ---------------------------------------------------------

namespace RmtAccess {

// Name is both the function defined and the method called, so it must exist on TRmtSimpleValue and
// on TRmtValue. A nested holder's method comes back here with its own object, which peels off one
// level per call; from then on the prefix is kUnable, whatever the first caller passed.
#define RMT_SIMPLE_GETTER(Type, Name, Neutral, Target)                       \
  Type Name(const TRmtValueObject* o, const char* prefix) {                  \
    if (!o) return Neutral;                                                  \
    if (auto* s = dynamic_cast<const TRmtSimpleValue*>(o)) return s->Name(); \
    if (auto* h = dynamic_cast<const TRmtValue*>(o)) return h->Name();       \
    ConvertError(o, prefix, Target);                                         \
  }

// The third argument is what a missing object reads as, so an empty holder gives false, 0 or ""
// instead of an error.
RMT_SIMPLE_GETTER(bool, AsBoolean, false, "Boolean")
RMT_SIMPLE_GETTER(TDateTime, AsDateTime, 0.0, "TDateTime")
RMT_SIMPLE_GETTER(std::string, AsException, std::string(), "TRmtExceptionValue")
RMT_SIMPLE_GETTER(int32_t, AsInteger, 0, "Integer")
RMT_SIMPLE_GETTER(int64_t, AsLargeInt, 0, "LargeInt")

#undef RMT_SIMPLE_GETTER

std::string AsString(const TRmtValueObject* o, const char* prefix) {
  // Written out by hand because records, arrays and data sets also have a string form, which the
  // other scalar getters do not offer.
  if (!o) return {};
  if (auto* s = dynamic_cast<const TRmtSimpleValue*>(o)) return s->AsString();
  if (auto* h = dynamic_cast<const TRmtValue*>(o)) return h->AsString();
  if (auto* r = dynamic_cast<const TRmtRecord*>(o)) return r->TextForm();
  if (auto* a = dynamic_cast<const TRmtArray*>(o)) return a->TextForm();
  if (auto* d = dynamic_cast<const TRmtDataSet*>(o)) return d->TextForm();
  ConvertError(o, prefix, "String");
}

// Takes a non-const object because a byte stream value may create its stream on being asked. The
// pointer is only lent.
TRmtMemoryStream* AsByteStream(TRmtValueObject* o, const char* prefix) {
  if (!o) return nullptr;
  if (auto* s = dynamic_cast<TRmtSimpleValue*>(o)) return s->AsByteStream();
  if (auto* h = dynamic_cast<TRmtValue*>(o)) return h->AsByteStream();
  ConvertError(o, prefix, "ByteStream");
}

// Returns the container itself, not a copy, and it stays owned by its holder. A missing object
// gives nullptr, which callers must test for; an object of another kind raises.
#define RMT_CONTAINER_GETTER(Type, Name, Target)                 \
  Type* Name(TRmtValueObject* o, const char* prefix) {           \
    if (!o) return nullptr;                                      \
    if (auto* c = dynamic_cast<Type*>(o)) return c;              \
    if (auto* h = dynamic_cast<TRmtValue*>(o)) return h->Name(); \
    ConvertError(o, prefix, Target);                             \
  }

RMT_CONTAINER_GETTER(TRmtArray, AsArray, "TRmtArray")
RMT_CONTAINER_GETTER(TRmtRecord, AsRecord, "TRmtRecord")
RMT_CONTAINER_GETTER(TRmtDataSet, AsDataSet, "TRmtDataSet")
RMT_CONTAINER_GETTER(TRmtFunctionInfo, AsFunction, "TRmtFunctionInfo")

#undef RMT_CONTAINER_GETTER

}  // namespace RmtAccess

// ---- TRmtValue -----------------------------------------------------------------

TRmtValue::~TRmtValue() { RmtDisposeDeep(std::move(object_)); }

// The lines after the type check use o untested, so they rely on CopyMismatch not returning. A
// holder with data refuses even itself as the source. If the source holds another holder, CopyOf
// skips that level and its content is stored directly.
void TRmtValue::CopyFrom(const TRmtValueObject& other) {
  auto* o = dynamic_cast<const TRmtValue*>(&other);
  if (!o) CopyMismatch(other);
  if (object_) throw ERmtError("Can not merge objects. This Value Object already has data.");
  if (o != this && o->object_) object_ = o->object_->CopyOf();
}

TRmtValueKind TRmtValue::GetKind() const { return object_ ? object_->GetKind() : TRmtValueKind::Null; }

// The object is stored after the read has finished, so a read that throws leaves the holder empty.
void TRmtValue::from_Code(const std::string& text, int64_t& pos) {
  if (object_) throw ERmtError("Can not merge data. TRmtValue object is already in use.");
  object_ = ReadObjectFromCode(text, pos);
}

// Returns a copy of the content, not of the holder: a holder with an integer yields a
// TRmtIntegerValue. An empty holder yields nullptr, so callers must accept null as a result.
std::unique_ptr<TRmtValueObject> TRmtValue::CopyOf() const { return object_ ? object_->CopyOf() : nullptr; }

void TRmtValue::to_Code(TRmtTextBuilder& b) const {
  // A holder adds no level: its item is the held object's.
  if (object_)
    object_->to_Code(b);
  else
    RmtWriteNullItem(b);
}

// Passing false changes nothing; a holder stops being null when an object is stored.
void TRmtValue::SetIsNull(bool v) {
  if (v) Clear();
}

// Takes ownership. Null is accepted at any time and empties the holder. A held integer may be
// replaced by an array, but a held array must be cleared before something else goes in; on that
// error the new object is freed and the old one stays.
void TRmtValue::SetObject(std::unique_ptr<TRmtValueObject> obj) {
  if (obj && obj.get() == object_.get()) {
    (void)obj.release();  // already ours
    return;
  }
  if (object_ && obj && !IsSimpleValue(object_.get()))
    throw ERmtError(std::string("Value of type ") + object_->ClassName() +
                    " allready assigned.\r\nSet to NULL before assigning a different object.");
  object_ = std::move(obj);
}

// The caller keeps obj. The replacement rule is checked before copying, so no copy is made in
// vain, and the copy is complete before the old object is freed.
void TRmtValue::SetObjectCopy(const TRmtValueObject* obj) {
  if (obj && obj == object_.get()) return;
  if (!obj) {
    Clear();
    return;
  }
  if (object_ && !IsSimpleValue(object_.get()))
    throw ERmtError(std::string("Value of type ") + object_->ClassName() +
                    " allready assigned.\r\nSet to NULL before assigning a different object.");
  object_ = obj->CopyOf();
}

// The caller becomes the owner and the holder is left empty, ready to take an object of any kind.
std::unique_ptr<TRmtValueObject> TRmtValue::DetachObject() { return std::move(object_); }

void TRmtValue::Clear() { object_.reset(); }

// The raw pointer is taken first because obj is empty after the move. The holder owns the object;
// the returned pointer is valid until it is replaced, cleared or detached.
template <class T>
T* TRmtValue::StoreNew(std::unique_ptr<T> obj) {
  T* p = obj.get();
  SetObject(std::move(obj));  // frees the new object when it fails
  return p;
}

// These are const yet may return pointers to changeable content, since a const unique_ptr does not
// make its object const.
bool TRmtValue::AsBoolean() const { return RmtAccess::AsBoolean(object_.get(), kUnable); }
TDateTime TRmtValue::AsDateTime() const { return RmtAccess::AsDateTime(object_.get(), kUnable); }
std::string TRmtValue::AsException() const { return RmtAccess::AsException(object_.get(), kUnable); }
int32_t TRmtValue::AsInteger() const { return RmtAccess::AsInteger(object_.get(), kUnable); }
int64_t TRmtValue::AsLargeInt() const { return RmtAccess::AsLargeInt(object_.get(), kUnable); }
std::string TRmtValue::AsString() const { return RmtAccess::AsString(object_.get(), kUnable); }
TRmtMemoryStream* TRmtValue::AsByteStream() const { return RmtAccess::AsByteStream(object_.get(), kUnable); }
TRmtArray* TRmtValue::AsArray() const { return RmtAccess::AsArray(object_.get(), kUnable); }
TRmtRecord* TRmtValue::AsRecord() const { return RmtAccess::AsRecord(object_.get(), kUnable); }
TRmtDataSet* TRmtValue::AsDataSet() const { return RmtAccess::AsDataSet(object_.get(), kUnable); }
TRmtFunctionInfo* TRmtValue::AsFunction() const { return RmtAccess::AsFunction(object_.get(), kUnable); }

// With nested holders the innermost one is written. An existing exception value is reused, so
// pointers to it stay valid; another simple value is replaced, and a held container raises.
void TRmtValue::SetAsException(const std::string& v) {
  if (auto* h = dynamic_cast<TRmtValue*>(object_.get())) {
    h->SetAsException(v);
    return;
  }
  auto* e = dynamic_cast<TRmtExceptionValue*>(object_.get());
  if (!e) e = StoreNew(std::make_unique<TRmtExceptionValue>());
  e->SetException(v);
}

void TRmtValue::SetAsString(const std::string& v) {
  if (auto* h = dynamic_cast<TRmtValue*>(object_.get())) {
    h->SetAsString(v);
    return;
  }
  // TRmtTextValue and TRmtWideStringValue are siblings of TRmtStringValue, not descendants, so
  // they fail this cast and are replaced: writing a string turns the held kind into String.
  auto* s = dynamic_cast<TRmtStringValue*>(object_.get());
  if (!s) s = StoreNew(std::make_unique<TRmtStringValue>());
  s->SetString(v);
}

// Each of these raises when a container is already held, because StoreNew goes through SetObject.
TRmtArray* TRmtValue::NewArray() { return StoreNew(std::make_unique<TRmtArray>()); }
TRmtRecord* TRmtValue::NewRecord() { return StoreNew(std::make_unique<TRmtRecord>()); }
TRmtDataSet* TRmtValue::NewDataSet() { return StoreNew(std::make_unique<TRmtDataSet>()); }

TRmtFunctionInfo* TRmtValue::NewFunction(const std::string& functionName) {
  auto f = std::make_unique<TRmtFunctionInfo>();
  f->SetFunctionName(functionName);
  return StoreNew(std::move(f));
}

std::unique_ptr<TRmtValue> TRmtValue::CreateFromCode(const std::string& text, int64_t& pos) {
  return RmtCreateFromCode<TRmtValue>(text, pos);
}

std::unique_ptr<TRmtValue> TRmtValue::CreateFromCode(const std::string& text) {
  return RmtCreateFromCode<TRmtValue>(text);
}

// The content moves out first, as destroying the holder would dispose of it. Resetting self
// deletes this very object, so no member may be touched afterwards.
void TRmtValue::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) {
  ReleaseExtracted(std::move(object_), into);
  self.reset();
}
