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
// TORURepeatedCopy: copies of one object as CopyObject makes them (CopyObject
// makes its one copy through it). An object written as one section (no
// children, no contained parts) is copied without the text: each property is
// read from the object once, as the writer reads it, and set on every copy as
// the loader sets the line it would read back (the same setters in the same
// order, the value trimmed, rounded to the file's fifteen digits or refused
// just as its text would be), and each copy ends as a loaded object does,
// under its own new id. Other objects go through the text every time. The
// object must outlive the copier and not change while it is in use.
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUObjectSaver.h"

class TORUClassInfo;
struct TORUPropInfo;

class TORUObjectCopier : public TORUObjectSaver {
 public:
  TORUObjectCopier();
  ~TORUObjectCopier() override;

  static TORUSaveableObject* CopyObject(TORUSaveableObject* AObject);
  // Always through the text, whatever the object.
  TORUSaveableObject* CopyORUObject(TORUSaveableObject* AObject);

 protected:
  void ObjectWritten(TORUSaveableObject* AObject) override;

 private:
  TORUSaveableObject* FObject = nullptr;
  std::vector<std::string> FWrittenIDs;
  std::string FCopiedText;
};

class TORURepeatedCopy {
 public:
  explicit TORURepeatedCopy(TORUSaveableObject& AObject);
  ~TORURepeatedCopy();
  TORURepeatedCopy(const TORURepeatedCopy&) = delete;
  TORURepeatedCopy& operator=(const TORURepeatedCopy&) = delete;

  // A new copy; the caller places it and owns it.
  TORUSaveableObject* MakeCopy() const;
  // Whether this copier makes its copies without the text, as AOther does:
  // the same class, name and lines read, the lines of the properties named
  // in ALinesAside left out on both sides. Reads only what each read when made.
  bool MakesCopiesAs(const TORURepeatedCopy& AOther,
                     std::span<const std::string_view> ALinesAside = {}) const;
  // The value the named property's setter gets on each copy; null when it
  // gets none (no line, or one it refuses) or copies go through the text.
  const TORUPropValue* LineValue(std::string_view AName) const;

 private:
  struct TLine;

  TORUSaveableObject& FObject;
  const TORUClassInfo* FClass = nullptr;    // null when every copy goes through the text
  const TORUPropInfo* FCopyName = nullptr;  // the name " (Copy)" goes after
  std::string FOldID;
  std::vector<TLine> FLines;
};
