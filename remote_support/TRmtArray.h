#pragma once
// Containers addressed by index from 0.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "remote_support/RmtSlot.h"
#include "remote_support/TRmtValueObject.h"

class TRmtRecord;
class TRmtFunctionInfo;

class TRmtAbsArray : public TRmtValueObject {
 public:
  virtual TRmtValueObject* GetObject(int index) const = 0;
  // Takes ownership; nothing frees the element (the last one is removed).
  void SetObject(int index, std::unique_ptr<TRmtValueObject> obj);
  // Stores a copy; the given object stays with the caller.
  void SetObjectCopy(int index, const TRmtValueObject* obj);
  // Forgets the element without freeing it and hands it over.
  std::unique_ptr<TRmtValueObject> DetachObject(int index);
  virtual void Clear() = 0;

 protected:
  virtual std::unique_ptr<TRmtValueObject> Put(int index, RmtPutMode mode,
                                               std::unique_ptr<TRmtValueObject> take,
                                               const TRmtValueObject* copySrc) = 0;
};

class TRmtArray : public TRmtAbsArray {
 public:
  TRmtArray() = default;
  ~TRmtArray() override;

  virtual std::unique_ptr<TRmtArray> NewInstance() const { return std::make_unique<TRmtArray>(); }

  // Needs an empty array; copies every element.
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Array; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtArray"; }

  TRmtValueObject* GetObject(int index) const override;  // nothing out of range
  void Clear() override;
  int Count() const { return static_cast<int>(elements_.size()); }

  bool AsBoolean(int index) const;
  std::string AsString(int index) const;
  TRmtRecord* AsRecord(int index) const;
  TRmtFunctionInfo* AsFunction(int index) const;
  TRmtValueKind IsType(int index) const;
  bool IsNull(int index) const { return GetObject(index) == nullptr; }
  void SetIsNull(int index, bool v);

  void SetAsInteger(int index, int32_t v);
  void SetAsString(int index, const std::string& v);
  void SetAsObject(int index, std::unique_ptr<TRmtValueObject> obj) { SetObject(index, std::move(obj)); }
  TRmtRecord* NewRecord(int index);
  TRmtFunctionInfo* NewFunction(int index, const std::string& functionName);

  // The element's code text, the null item for nothing.
  std::string AsCodeText(int index) const;
  // Text form: the elements' text joined with nothing between them.
  std::string TextForm() const;

 protected:
  std::unique_ptr<TRmtValueObject> Put(int index, RmtPutMode mode, std::unique_ptr<TRmtValueObject> take,
                                       const TRmtValueObject* copySrc) override;
  void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) override;

 private:
  template <class T>
  T* StoreNew(int index, std::unique_ptr<T> obj);

  std::vector<std::unique_ptr<TRmtValueObject>> elements_;
};
