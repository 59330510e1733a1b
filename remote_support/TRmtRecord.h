#pragma once
// Containers addressed by field name: records, function calls, the
// transport's info records and sessions. Field names compare with ASCII
// letters in capitals and keep the spelling with which they were first stored.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/TDateTime.h"
#include "remote_support/RmtSlot.h"
#include "remote_support/TRmtValueObject.h"

class TRmtArray;
class TRmtDataSet;
class TRmtFunctionInfo;
class TRmtRecord;

// Base of records and datasets: the by-name accessors over GetObject/SetObject.
class TRmtAbsRecord : public TRmtValueObject {
 public:
  virtual TRmtValueObject* GetObject(const std::string& name) const = 0;
  // Takes ownership; nothing frees the field's object and leaves a null field.
  void SetObject(const std::string& name, std::unique_ptr<TRmtValueObject> obj);
  // Stores a copy; the given object stays with the caller.
  void SetObjectCopy(const std::string& name, const TRmtValueObject* obj);
  // Forgets the field's object without freeing it and hands it over.
  std::unique_ptr<TRmtValueObject> DetachObject(const std::string& name);
  virtual void Clear() = 0;

  // Getters: "Can not convert <class> to <target>." for a container of
  // another kind.
  bool AsBoolean(const std::string& name) const;
  TDateTime AsDateTime(const std::string& name) const;
  int32_t AsInteger(const std::string& name) const;
  int64_t AsLargeInt(const std::string& name) const;
  std::string AsString(const std::string& name) const;
  TRmtMemoryStream* AsByteStream(const std::string& name) const;
  TRmtArray* AsArray(const std::string& name) const;
  TRmtRecord* AsRecord(const std::string& name) const;
  TRmtDataSet* AsDataSet(const std::string& name) const;
  TRmtFunctionInfo* AsFunction(const std::string& name) const;

  TRmtValueKind IsType(const std::string& name) const;
  bool IsNull(const std::string& name) const { return GetObject(name) == nullptr; }
  void SetIsNull(const std::string& name, bool v);

  // Reuse a field's object of the target class, else store a new one.
  void SetAsBoolean(const std::string& name, bool v);
  void SetAsDateTime(const std::string& name, TDateTime v);
  void SetAsInteger(const std::string& name, int32_t v);
  void SetAsLargeInt(const std::string& name, int64_t v);
  void SetAsString(const std::string& name, const std::string& v);
  void SetAsObject(const std::string& name, std::unique_ptr<TRmtValueObject> obj) {
    SetObject(name, std::move(obj));
  }

  TRmtArray* NewArray(const std::string& name);
  TRmtRecord* NewRecord(const std::string& name);
  TRmtDataSet* NewDataSet(const std::string& name);
  TRmtFunctionInfo* NewFunction(const std::string& name, const std::string& functionName);
  // A fresh empty stream, owned by the field's byte-stream value.
  TRmtMemoryStream* NewByteStream(const std::string& name);

 protected:
  virtual std::unique_ptr<TRmtValueObject> Put(const std::string& name, RmtPutMode mode,
                                               std::unique_ptr<TRmtValueObject> take,
                                               const TRmtValueObject* copySrc) = 0;

 private:
  template <class T>
  T* StoreNew(const std::string& name, std::unique_ptr<T> obj);
  template <class T>
  T* Reuse(const std::string& name);
};

class TRmtRecord : public TRmtAbsRecord {
 public:
  TRmtRecord() = default;
  ~TRmtRecord() override;

  virtual std::unique_ptr<TRmtRecord> NewInstance() const { return std::make_unique<TRmtRecord>(); }

  // Needs an empty record; copies every field in order.
  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::Record; }
  void from_Code(const std::string& text, int64_t& pos) override;
  std::unique_ptr<TRmtValueObject> CopyOf() const override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtRecord"; }

  TRmtValueObject* GetObject(const std::string& name) const override;
  void Clear() override;

  virtual int Count() const { return FieldCount(); }
  std::string FieldName(int index) const;  // "" out of range
  TRmtValueObject* FieldObject(int index) const;

  // Detaches the payload of a field: a container, or the stream of a byte
  // stream; other values are freed. The field becomes null.
  TRmtExtracted Extract(const std::string& name);

  // Text form: "(Name=Ann; Age=42)", null fields left out.
  std::string TextForm() const;

  static std::unique_ptr<TRmtRecord> CreateFromCode(const std::string& text, int64_t& pos);
  static std::unique_ptr<TRmtRecord> CreateFromCode(const std::string& text);

 protected:
  struct Field {
    std::string name;
    std::unique_ptr<TRmtValueObject> object;
  };

  int FieldCount() const { return static_cast<int>(fields_.size()); }
  bool HasFields() const { return !fields_.empty(); }
  // Reads "RE=count;" and the fields into a new list.
  std::vector<Field> ReadFields(const std::string& text, int64_t& pos) const;
  void AssignFields(std::vector<Field> fields);
  void WriteFields(TRmtTextBuilder& b) const;
  void CopyFieldsFrom(const TRmtRecord& other);

  std::unique_ptr<TRmtValueObject> Put(const std::string& name, RmtPutMode mode,
                                       std::unique_ptr<TRmtValueObject> take,
                                       const TRmtValueObject* copySrc) override;
  void ReleaseExtractedInto(std::unique_ptr<TRmtValueObject> self, TRmtExtracted& into) override;

 private:
  int IndexOf(const std::string& name) const;

  std::vector<Field> fields_;
  std::unordered_map<std::string, std::size_t> index_;  // capitals -> first field of that name
};

// A remote call: a function name with its parameters as fields.
class TRmtFunctionInfo : public TRmtRecord {
 public:
  std::unique_ptr<TRmtRecord> NewInstance() const override { return std::make_unique<TRmtFunctionInfo>(); }

  void CopyFrom(const TRmtValueObject& other) override;
  TRmtValueKind GetKind() const override { return TRmtValueKind::FunctionCall; }
  void from_Code(const std::string& text, int64_t& pos) override;
  void to_Code(TRmtTextBuilder& b) const override;
  const char* ClassName() const override { return "TRmtFunctionInfo"; }
  void Clear() override;

  const std::string& FunctionName() const { return functionName_; }
  void SetFunctionName(const std::string& name) { functionName_ = name; }

 private:
  std::string functionName_;
};

// A record with a second list of named plain objects for the transport's
// bookkeeping; they are neither written nor copied.
class TRmtInfo : public TRmtRecord {
 public:
  ~TRmtInfo() override;
  std::unique_ptr<TRmtRecord> NewInstance() const override { return std::make_unique<TRmtInfo>(); }
  const char* ClassName() const override { return "TRmtInfo"; }

  int Count() const override { return FieldCount() + static_cast<int>(named_.size()); }
  // Also disposes of the named objects that are TRmtObjects.
  void Clear() override;

  void* NamedObject(const std::string& name) const;
  // Replacing an entry neither frees nor disposes of its old object.
  void SetNamedObject(const std::string& name, void* obj);
  void SetNamedObject(const std::string& name, TRmtObject* obj);
  void SetNamedObject(const std::string& name, std::nullptr_t);  // removes the entry

 private:
  struct Named {
    std::string name;
    void* object;
    TRmtObject* disposable;
  };
  void Store(const std::string& name, void* obj, TRmtObject* disposable);
  void DisposeNamed();

  std::vector<Named> named_;
};

class TRmtSession : public TRmtInfo {
 public:
  std::unique_ptr<TRmtRecord> NewInstance() const override { return std::make_unique<TRmtSession>(); }
  const char* ClassName() const override { return "TRmtSession"; }

  const std::string& SessionID() const { return sessionID_; }
  void SetSessionID(const std::string& v) { sessionID_ = v; }
  const std::string& PeerAddress() const { return peerAddress_; }
  void SetPeerAddress(const std::string& v) { peerAddress_ = v; }
  TDateTime OpenTime() const { return openTime_; }
  void SetOpenTime(TDateTime v) { openTime_ = v; }

 private:
  std::string sessionID_;
  std::string peerAddress_;
  TDateTime openTime_ = 0;
};
