#pragma once
// TORUObjectCopier: a deep copy of a subtree through the valuation-file text.
// Every object written gets a new ORUID, made in writing order; one pass
// over the text then replaces each old id where it is a whole id value (a
// section header, or a key that holds an id, see IsIDKey), so references
// inside the subtree follow, references outside stay, and ordinary text is
// untouched. Tenancies, ground rents, estates, costs and loans get " (Copy)"
// after their name. The copy is in no parent's children list; the caller
// places it and owns it.
//
// TORURepeatedCopy: many copies of one unchanging object, each what
// CopyObject would give at that moment. When the object is written as one
// section (no children, no contained parts), its text is written and read
// once, and each copy replays the values read through the same setters in
// the same order under its own new id; otherwise each copy goes through
// CopyObject. The object must not change while the copier is in use.

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUObjectSaver.h"

class TORUClassInfo;
struct TORUPropInfo;

class TORUObjectCopier : public TORUObjectSaver {
 public:
  TORUObjectCopier();
  ~TORUObjectCopier() override;

  static TORUSaveableObject* CopyObject(TORUSaveableObject* AObject);
  TORUSaveableObject* CopyORUObject(TORUSaveableObject* AObject);

 protected:
  void ObjectWritten(TORUSaveableObject* AObject) override;

 private:
  friend class TORURepeatedCopy;
  TORUSaveableObject* FObject = nullptr;
  std::vector<std::string> FWrittenIDs;
  std::string FCopiedText;
};

class TORURepeatedCopy {
 public:
  explicit TORURepeatedCopy(TORUSaveableObject* AObject);
  ~TORURepeatedCopy();
  TORURepeatedCopy(const TORURepeatedCopy&) = delete;
  TORURepeatedCopy& operator=(const TORURepeatedCopy&) = delete;

  // A new copy; the caller places it and owns it.
  TORUSaveableObject* MakeCopy();
  // False when every copy goes through the text copier.
  bool Replays() const { return FClass != nullptr; }

 private:
  struct TLine;
  bool ReadOnce();

  TORUSaveableObject* FObject;
  const TORUClassInfo* FClass = nullptr;
  bool FNewID = false;           // the object has an id: each copy gets a new one
  bool FSectionIDIsNew = false;  // the section's id is the new one (else FSectionID)
  std::string FSectionID;
  std::vector<TLine> FLines;
};
