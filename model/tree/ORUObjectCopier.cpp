#include "model/tree/ORUObjectCopier.h"

#include <exception>
#include <optional>
#include <string_view>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUPropertyText.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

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

// " (Copy)" after the name of a copied tenancy, ground rent, estate, cost or loan.
void MarkAsCopy(TORUSaveableObject& ACopy) {
  const TORUClassInfo& info = ACopy.ClassInfo();
  if (info.InheritsFrom("TORUTenancy") || info.InheritsFrom("TORUGroundRent")) {
    AppendCopy(ACopy, "UnitAddressName");
  } else if (info.InheritsFrom("TORUEstate")) {
    AppendCopy(ACopy, "EstateName");
  } else if (info.InheritsFrom("TORUAdvancedCost") || info.InheritsFrom("TORULoan")) {
    AppendCopy(ACopy, "Description");
  }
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
  if (copy) MarkAsCopy(*copy);
  return copy;
}

// ---- TORURepeatedCopy ------------------------------------------------------------------

// One line of the object's text as the loader reads it: the property it
// sets, and the value converted once (or the new id of each copy).
struct TORURepeatedCopy::TLine {
  const TORUPropInfo* Prop = nullptr;
  std::string Key;   // as the line names it, for the message on a bad value
  std::string Text;  // the value as read
  bool IsNewID = false;
  bool Converts = false;
  TORUPropValue Value;
};

TORURepeatedCopy::TORURepeatedCopy(TORUSaveableObject* AObject) : FObject(AObject) {
  if (!ReadOnce()) {
    FClass = nullptr;
    FLines.clear();
  }
}

TORURepeatedCopy::~TORURepeatedCopy() = default;

// Writes the object as the text copier does, its id replaced by a mark that
// the text does not hold, and reads it as the loader does, line by line.
bool TORURepeatedCopy::ReadOnce() {
  TORUObjectCopier saver;
  TStringList lines;
  saver.CreateStringListForObject(FObject, lines);
  if (saver.FWrittenIDs.size() != 1) return false;
  const std::string& oldID = saver.FWrittenIDs.front();
  FNewID = !oldID.empty();
  std::string mark;
  if (FNewID) {
    const std::string text = lines.Text();
    mark = "ORUCOPYIDMARK";
    for (int n = 0; text.find(mark) != std::string::npos; ++n) mark = "ORUCOPYIDMARK" + IntToStr(n);
    TORUIDMap ids;
    ids.Add(oldID, mark);
    ReplaceIDsInLines(lines, ids);
  }
  const TORUFileText sections = ParseValuationFileText(DecodeText(lines.Text()));
  if (sections.size() != 1) return false;
  const TORUFileSection& section = sections[0];
  if (section.Name == "Locale") return false;
  const std::optional<std::string_view> idText = section.Find("ORUID");
  if (!idText) return false;
  try {
    FClass = &ClassInfoForKey(ClassKeyOfSection(section.Name));
  } catch (const std::exception&) {
    return false;
  }
  if (!FClass->CanCreate()) return false;
  FSectionID = UnescapeFileValue(std::string(*idText));
  FSectionIDIsNew = FNewID && FSectionID == mark;

  TORUObjectLoader::ForEachPropertyLine(
      section, *FClass, [&](const TORUPropInfo& AProp, std::string_view AKey, std::string_view AValue) {
        TLine& out = FLines.emplace_back();
        out.Prop = &AProp;
        out.Key = std::string(AKey);
        out.Text = std::string(AValue);
        out.IsNewID = FNewID && out.Text == mark;
        if (!out.IsNewID) out.Converts = TryTextToPropertyValue(AProp, out.Text, out.Value);
      });
  return true;
}

TORUSaveableObject* TORURepeatedCopy::MakeCopy() {
  if (!FClass) return TORUObjectCopier::CopyObject(FObject);
  const std::string id = FNewID ? TORUSaveableObject::GetORUID() : std::string();
  std::unique_ptr<TORUSaveableObject> copy(FClass->CreateInstance());
  const std::string loadedID = FSectionIDIsNew ? id : FSectionID.empty() ? copy->ORUID() : FSectionID;
  for (const TLine& line : FLines) {
    try {
      if (line.IsNewID) {
        SetPropertyText(*copy, *line.Prop, id);
      } else if (line.Converts) {
        line.Prop->Set(*copy, line.Value);
      } else {
        throw EConvertError("'" + line.Text + "' is not a valid value for " + line.Prop->Name);
      }
    } catch (const std::exception&) {
      UserInteraction().ShowMessage(copy->ClassName() + "; " + line.Key + "; " +
                                    (line.IsNewID ? id : line.Text));
    }
  }
  // As the loader ends: the id once more, linking, the parts named by their
  // holders, then the object's own initialisation.
  copy->SetORUID(loadedID);
  TORULoadedObjectList loaded;
  loaded.Add(loadedID, copy.get());
  copy->SetChildren(loaded);
  TORUObjectLoader::NameHolders(TORUObjectLoader::ObjectsInTree(copy.get()));
  copy->PostLoadingInitialisation();
  MarkAsCopy(*copy);
  return copy.release();
}
