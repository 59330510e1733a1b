#pragma once
// Base classes of the value objects that every datum of the support
// gateway protocol and the host's settings is held in.

#include <cstdint>
#include <memory>
#include <string>

class TRmtTextBuilder;
class TRmtMemoryStream;
class TRmtValueObject;

// Ordinals are fixed: the code text and the dataset field types use them.
enum class TRmtValueKind : int {
  Null = 0,
  Variable = 1,
  FunctionCall = 2,
  Exception = 3,
  Array = 4,
  Record = 5,
  DataSet = 6,
  Text = 7,
  String = 8,
  WideString = 9,
  Boolean = 10,
  Integer = 11,
  LargeInt = 12,
  Float = 13,
  Currency = 14,
  DateTime = 15,
  ByteStream = 16,
  Variant = 17  // only asked of ObjectFromType: a new empty TRmtValue
};

// Root of the objects that are disposed of through a virtual operation.
class TRmtObject {
 public:
  TRmtObject() = default;
  TRmtObject(const TRmtObject&) = delete;
  TRmtObject& operator=(const TRmtObject&) = delete;
  virtual ~TRmtObject() = default;

  // Frees the object and everything it owns.
  virtual void Dispose() { delete this; }
};

// What Extract hands over: a container, or the stream of a byte stream.
struct TRmtExtracted {
  std::unique_ptr<TRmtValueObject> Object;
  std::unique_ptr<TRmtMemoryStream> Stream;
};

class TRmtValueObject : public TRmtObject {
 public:
  // Makes this object equal to another of the same class.
  virtual void CopyFrom(const TRmtValueObject& other) = 0;
  virtual TRmtValueKind GetKind() const = 0;
  // Reads the object's own item at pos and moves pos past it.
  virtual void from_Code(const std::string& text, int64_t& pos) = 0;
  virtual std::unique_ptr<TRmtValueObject> CopyOf() const = 0;
  virtual void to_Code(TRmtTextBuilder& builder) const = 0;
  virtual const char* ClassName() const = 0;

  std::string toCodeText() const;

  // Ends the life of an object whose payload goes to a new owner: a
  // container is the payload itself, a byte stream gives up its stream,
  // a holder passes the call on, other simple values are freed.
  static void ReleaseExtracted(std::unique_ptr<TRmtValueObject> obj, TRmtExtracted& into);

 protected:
  virtual void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into);
  [[noreturn]] void CopyMismatch(const TRmtValueObject& other) const;
};

// Frees an object without recursing once per level of nesting: containers
// hand their members here from their destructors, and a member freed while
// an outer object is being freed waits in that object's list.
void RmtDisposeDeep(std::unique_ptr<TRmtValueObject> obj) noexcept;

// `fresh` (a new empty object of self's class) made equal to self: what
// CopyOf answers.
template <class T>
std::unique_ptr<TRmtValueObject> RmtCopyInto(std::unique_ptr<T> fresh, const TRmtValueObject& self) {
  fresh->CopyFrom(self);
  return fresh;
}

// True for nothing and every simple kind; false for containers. A holder
// answers by what it holds.
bool IsSimpleValue(const TRmtValueObject* obj);

// The new empty object of a kind's class: nothing for Null, a new empty
// TRmtValue for Variant.
std::unique_ptr<TRmtValueObject> ObjectFromType(TRmtValueKind kind);
