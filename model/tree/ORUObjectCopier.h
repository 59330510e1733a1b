#pragma once
// TORUObjectCopier: a deep copy of a subtree through the valuation-file text.
// Every object written gets a new ORUID, made in writing order; one pass
// over the text then replaces each old id where it is a whole id value (a
// section header, or a key that holds an id, see IsIDKey), so references
// inside the subtree follow, references outside stay, and ordinary text is
// untouched. Tenancies, ground rents, estates, costs and loans get " (Copy)"
// after their name. The copy is in no parent's children list; the caller
// places it and owns it.

#include <string>
#include <vector>

#include "model/tree/ORUObjectSaver.h"

class TORUObjectCopier : public TORUObjectSaver {
 public:
  TORUObjectCopier();
  ~TORUObjectCopier() override;

  static TORUSaveableObject* CopyObject(TORUSaveableObject* AObject);
  TORUSaveableObject* CopyORUObject(TORUSaveableObject* AObject);

 protected:
  void ObjectWritten(TORUSaveableObject* AObject) override;

 private:
  TORUSaveableObject* FObject = nullptr;
  std::vector<std::string> FWrittenIDs;
  std::string FCopiedText;
};
