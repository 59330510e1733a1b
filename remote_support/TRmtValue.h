#pragma once
// TRmtValue: the holder of at most one value object, which it owns.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/TDateTime.h"
#include "remote_support/TRmtValueObject.h"

class TRmtArray;
class TRmtRecord;
class TRmtDataSet;
class TRmtFunctionInfo;

class TRmtAbsValue : public TRmtValueObject {
 public:
  // Takes ownership; nothing frees the held object.
  virtual void SetObject(std::unique_ptr<TRmtValueObject> obj) = 0;
  virtual TRmtValueObject* GetObject() const = 0;
  virtual void Clear() = 0;
};

class TRmtValue : public TRmtAbsValue {
 public:
  TRmtValue() = default;
  ~TRmtValue() override;

  // Needs an empty holder; stores a copy of what the other holds.
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override;  // of the held object, Null when empty
  void from_Code(const std::string& text, int64_t& pos) override;
  // A copy of the held object itself, nothing when empty.
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtValue"; }

  TRmtValueObject* GetObject() const override { return object_.get(); }
  bool IsNull() const { return !object_; }
  void SetIsNull(bool v);

  // A simple value can always be replaced; a container must first be set
  // to null, else "Value of type <class> allready assigned." is raised and
  // the given object is freed.
  void SetObject(std::unique_ptr<TRmtValueObject> obj) override;
  // Stores a copy; the given object stays with the caller.
  void SetObjectCopy(const TRmtValueObject* obj);
  // Forgets the held object without freeing it and hands it over.
  std::unique_ptr<TRmtValueObject> DetachObject();
  void Clear() override;

  bool AsBoolean() const;
  TDateTime AsDateTime() const;
  std::string AsException() const;
  int32_t AsInteger() const;
  int64_t AsLargeInt() const;
  std::string AsString() const;
  TRmtMemoryStream* AsByteStream() const;
  TRmtArray* AsArray() const;
  TRmtRecord* AsRecord() const;
  TRmtDataSet* AsDataSet() const;
  TRmtFunctionInfo* AsFunction() const;

  void SetAsException(const std::string& v);
  void SetAsString(const std::string& v);

  TRmtArray* NewArray();
  TRmtRecord* NewRecord();
  TRmtDataSet* NewDataSet();
  TRmtFunctionInfo* NewFunction(const std::string& functionName);

  // Reads one item of any kind into a new holder; on failure pos stays.
  static std::unique_ptr<TRmtValue> CreateFromCode(const std::string& text, int64_t& pos);
  // The whole text must be one item.
  static std::unique_ptr<TRmtValue> CreateFromCode(const std::string& text);

 protected:
  void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) override;

 private:
  template <class T>
  T* StoreNew(std::unique_ptr<T> obj);

  std::unique_ptr<TRmtValueObject> object_;
};
