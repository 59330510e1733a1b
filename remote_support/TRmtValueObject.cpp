/*
 * Frees nested values with a loop, routes an extracted payload to its new owner and makes empty
 * objects by kind. A container's destructor passes its members to RmtDisposeDeep, which queues
 * them while an outer call on the same thread is running, so the depth of nesting does not become
 * depth of stack.
 */
#include "remote_support/TRmtValueObject.h"

#include <vector>

#include "remote_support/RmtErrors.h"
#include "remote_support/RmtTextBuilder.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtDataSet.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"

namespace {

// Points at the local list of the outermost RmtDisposeDeep on this thread and is null when none
// runs. It must be reset before that list goes out of scope.
thread_local std::vector<std::unique_ptr<TRmtValueObject>>* tPendingDisposal = nullptr;

}  // namespace

void RmtDisposeDeep(std::unique_ptr<TRmtValueObject> obj) noexcept {
  if (!obj) return;
  if (tPendingDisposal) {
    tPendingDisposal->push_back(std::move(obj));
    return;
  }
  std::vector<std::unique_ptr<TRmtValueObject>> pending;
  pending.push_back(std::move(obj));
  tPendingDisposal = &pending;
  while (!pending.empty()) {
    // The entry is taken off the list before it is freed, because its destructor may push to the
    // same vector and move the storage.
    std::unique_ptr<TRmtValueObject> next = std::move(pending.back());
    pending.pop_back();
    next.reset();  // its members join the list
  }
  tPendingDisposal = nullptr;
}

std::string TRmtValueObject::toCodeText() const {
  TRmtTextBuilder b;
  to_Code(b);
  return b.TakeText();
}

void TRmtValueObject::ReleaseExtracted(std::unique_ptr<TRmtValueObject> obj, TRmtExtracted& into) {
  if (obj) {
    // The object is both receiver and argument, so its address is taken before ownership moves
    // into the call.
    TRmtValueObject* p = obj.get();
    p->ReleaseExtractedInto(std::move(obj), into);
  }
}

void TRmtValueObject::ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted&) {
  // This destroys the object the method is running on, so nothing may touch a member afterwards.
  self.reset();
}

void TRmtValueObject::CopyMismatch(const TRmtValueObject& other) const {
  throw ERmtError(std::string("Can not copy ") + other.ClassName() + " to " + ClassName() + ".");
}

bool IsSimpleValue(const TRmtValueObject* obj) {
  if (!obj) return true;
  // A TRmtValue reports the kind it holds, so a holder with an array gives false and an empty one,
  // being Null, gives true.
  switch (obj->GetKind()) {
    case TRmtValueKind::FunctionCall:
    case TRmtValueKind::Array:
    case TRmtValueKind::Record:
    case TRmtValueKind::DataSet:
      return false;
    default:
      return true;
  }
}

std::unique_ptr<TRmtValueObject> ObjectFromType(TRmtValueKind kind) {
  switch (kind) {
    case TRmtValueKind::Null:
      return nullptr;
    case TRmtValueKind::Variable:
      return std::make_unique<TRmtVariableName>();
    case TRmtValueKind::FunctionCall:
      return std::make_unique<TRmtFunctionInfo>();
    case TRmtValueKind::Exception:
      return std::make_unique<TRmtExceptionValue>();
    case TRmtValueKind::Array:
      return std::make_unique<TRmtArray>();
    case TRmtValueKind::Record:
      return std::make_unique<TRmtRecord>();
    case TRmtValueKind::DataSet:
      return std::make_unique<TRmtDataSet>();
    case TRmtValueKind::Text:
      return std::make_unique<TRmtTextValue>();
    case TRmtValueKind::String:
      return std::make_unique<TRmtStringValue>();
    case TRmtValueKind::WideString:
      return std::make_unique<TRmtWideStringValue>();
    case TRmtValueKind::Boolean:
      return std::make_unique<TRmtBooleanValue>();
    case TRmtValueKind::Integer:
      return std::make_unique<TRmtIntegerValue>();
    case TRmtValueKind::LargeInt:
      return std::make_unique<TRmtLargeIntValue>();
    case TRmtValueKind::Float:
      return std::make_unique<TRmtFloatValue>();
    case TRmtValueKind::Currency:
      return std::make_unique<TRmtCurrencyValue>();
    case TRmtValueKind::DateTime:
      return std::make_unique<TRmtDateTimeValue>();
    case TRmtValueKind::ByteStream:
      return std::make_unique<TRmtByteStream>();
    case TRmtValueKind::Variant:
      return std::make_unique<TRmtValue>();
  }
  // Reached by a number outside the enumeration; the caller gets the same null as for Null.
  return nullptr;
}
