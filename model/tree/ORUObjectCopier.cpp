#include "model/tree/ORUObjectCopier.h"

#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

TORUObjectCopier::TORUObjectCopier() = default;
TORUObjectCopier::~TORUObjectCopier() = default;

void TORUObjectCopier::ObjectWritten(TORUSaveableObject* AObject) { FWrittenIDs.push_back(AObject->ORUID()); }

TORUSaveableObject* TORUObjectCopier::CopyObject(TORUSaveableObject* AObject) {
  TORUObjectCopier copier;
  return copier.CopyORUObject(AObject);
}

namespace {

void AppendCopy(TORUSaveableObject& AObject, const char* APropertyName) {
  const TORUPropInfo* prop = AObject.ClassInfo().FindProperty(APropertyName);
  if (!prop || prop->Type != TORUPropType::ptString) return;
  prop->Set(AObject, std::get<std::string>(prop->Get(AObject)) + " (Copy)");
}

}  // namespace

TORUSaveableObject* TORUObjectCopier::CopyORUObject(TORUSaveableObject* AObject) {
  FWrittenIDs.clear();
  FCopiedText.clear();
  FObject = AObject;
  TStringList lines;
  CreateStringListForObject(AObject, lines);
  // Every written id gets a new one, in writing order; then one pass over the text.
  TORUIDMap newIDs;
  for (const std::string& id : FWrittenIDs) {
    if (!id.empty()) newIDs.Add(id, TORUSaveableObject::GetORUID());
  }
  ReplaceIDsInLines(lines, newIDs);
  FCopiedText = lines.Text();
  TORUSaveableObject* copy = TORUObjectLoader::LoadObject(lines);
  if (copy) {
    const TORUClassInfo& info = copy->ClassInfo();
    if (info.InheritsFrom("TORUTenancy") || info.InheritsFrom("TORUGroundRent")) {
      AppendCopy(*copy, "UnitAddressName");
    } else if (info.InheritsFrom("TORUEstate")) {
      AppendCopy(*copy, "EstateName");
    } else if (info.InheritsFrom("TORUAdvancedCost") || info.InheritsFrom("TORULoan")) {
      AppendCopy(*copy, "Description");
    }
  }
  return copy;
}
