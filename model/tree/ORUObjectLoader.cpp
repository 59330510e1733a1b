#include "model/tree/ORUObjectLoader.h"

#include <memory>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

// Keeps the live set of a load up to date while objects are destroyed.
class TrackerScope {
 public:
  explicit TrackerScope(std::unordered_set<TORUSaveableObject*>& set) : set_(set) {
    oru_detail::PushDestroyTracker(&set_);
  }
  ~TrackerScope() { oru_detail::PopDestroyTracker(&set_); }
  TrackerScope(const TrackerScope&) = delete;
  TrackerScope& operator=(const TrackerScope&) = delete;

 private:
  std::unordered_set<TORUSaveableObject*>& set_;
};

std::string ClassKeyOf(const std::string& sectionName) {
  const size_t colon = sectionName.find(':');
  return colon == std::string::npos ? std::string() : sectionName.substr(0, colon);
}

}  // namespace

TORUObjectLoader::TORUObjectLoader() = default;

TORUObjectLoader::~TORUObjectLoader() { delete FProgress; }

void TORUObjectLoader::ResetLoader() {
  FSections.clear();
  FLoadedObjects.Clear();
  FLive.clear();
  FCurrentObject = nullptr;
}

TORUSaveableObject* TORUObjectLoader::LoadORUObjects(const std::string& AFileName) {
  if (!FileExists(AFileName)) {
    UserInteraction().MessageDlg("File " + AFileName + " does not exist", TMsgDlgType::mtError, mbOKOnly);
    return nullptr;
  }
  return LoadFromText(ReadTextFile(AFileName), !HideProgressBar);
}

TORUSaveableObject* TORUObjectLoader::LoadORUObjectFromStrings(const TStringList& ALines) {
  return LoadFromText(ALines.Text(), false);
}

TORUSaveableObject* TORUObjectLoader::LoadObject(const std::string& AFileName) {
  TORUObjectLoader loader;
  return loader.LoadORUObjects(AFileName);
}

TORUSaveableObject* TORUObjectLoader::LoadObject(const TStringList& ALines) {
  TORUObjectLoader loader;
  return loader.LoadORUObjectFromStrings(ALines);
}

TORUSaveableObject* TORUObjectLoader::LoadFromText(const std::string& AText, bool AShowProgress) {
  ResetLoader();
  FShowProgress = AShowProgress;
  TrackerScope tracking(FLive);
  TORUSaveableObject* root = nullptr;
  try {
    FSections = ParseValuationFileText(AText);
    RenameDuplicateIDs();
    try {
      LoadSections();
      if (FLoadedObjects.Count() == 0) throw Exception("The file holds no objects");
      // Ids once more through the virtual setter, so holders pass them on.
      for (int i = 0; i < FLoadedObjects.Count(); ++i) FLoadedObjects.Object(i)->SetORUID(FLoadedObjects.ID(i));
      for (int i = 0; i < FLoadedObjects.Count(); ++i) FLoadedObjects.Object(i)->SetChildren(FLoadedObjects);
    } catch (...) {
      delete FProgress;
      FProgress = nullptr;
      throw;
    }
    delete FProgress;
    FProgress = nullptr;
    root = FLoadedObjects.Object(0);
    root->PostLoadingInitialisation();
    FreeUnheldObjects(root);
  } catch (...) {
    FreeUnheldObjects(nullptr);
    ResetLoader();
    throw;
  }
  ResetLoader();
  return root;
}

void TORUObjectLoader::RenameDuplicateIDs() {
  std::unordered_set<std::string> seen;
  const size_t count = FSections.size();
  for (size_t i = 0; i < count; ++i) {
    if (FSections[i].Name == "Locale") continue;
    const std::string* found = FSections[i].Find("ORUID");
    if (!found || found->empty()) continue;
    const std::string id = *found;
    if (seen.insert(UpperCase(id)).second) continue;

    // The later object and the sections that descend from it, by ParentID.
    std::unordered_set<std::string> block{UpperCase(id)};
    size_t end = i + 1;
    while (end < count) {
      const std::string* parentID = FSections[end].Find("ParentID");
      if (!parentID || block.count(UpperCase(*parentID)) == 0) break;
      if (const std::string* ownID = FSections[end].Find("ORUID")) block.insert(UpperCase(*ownID));
      ++end;
    }
    const std::string fresh = TORUSaveableObject::GetORUID();
    for (size_t j = i; j < end; ++j) {
      FSections[j].Name = StringReplace(FSections[j].Name, id, fresh, true, true);
      for (TORUFileLine& line : FSections[j].Lines) line.Value = StringReplace(line.Value, id, fresh, true, true);
    }
    seen.insert(UpperCase(fresh));
    UserInteraction().MessageDlg("The file holds more than one object with the ID " + id +
                                     "; the later one has been given the new ID " + fresh + ".",
                                 TMsgDlgType::mtWarning, mbOKOnly);
  }
}

void TORUObjectLoader::LoadSections() {
  delete FProgress;
  FProgress = nullptr;
  if (FShowProgress) {
    FProgress = new TORUProgressBarDisplay();
    FProgress->MaxValue = static_cast<int>(FSections.size());
    FProgress->DisplayCaption = "Loading Data...";
    FProgress->ShowBar();
    UserInteraction().ProcessMessages();
  }
  for (int i = 0; i < static_cast<int>(FSections.size()); ++i) {
    LoadSection(i);
    if (FProgress) FProgress->Increment();
  }
}

TORUSaveableObject* TORUObjectLoader::CreateSectionObject(int ASectionIndex) {
  const TORUFileSection& section = FSections[static_cast<size_t>(ASectionIndex)];
  if (section.Name == "Locale") return nullptr;
  const std::string* id = section.Find("ORUID");
  if (!id) throw Exception("The section [" + section.Name + "] has no ORUID");
  const TORUClassInfo& info = ClassInfoForKey(ClassKeyOf(section.Name));
  TORUSaveableObject* object = info.CreateInstance();
  FLive.insert(object);
  FLoadedObjects.Add(*id, object);
  FCurrentObject = object;
  return object;
}

void TORUObjectLoader::LoadSection(int ASectionIndex) {
  TORUSaveableObject* object = CreateSectionObject(ASectionIndex);
  if (!object) return;
  const TORUFileSection& section = FSections[static_cast<size_t>(ASectionIndex)];

  // Older files call these keys "UnitName".
  std::string legacyTarget;
  if (section.Name.find("Accommodation:") != std::string::npos) {
    legacyTarget = "AccUnitName";
  } else if (section.Name.find("Tenancy:") != std::string::npos) {
    legacyTarget = "UnitAddressName";
  }
  bool legacyDone = legacyTarget.empty();

  for (const TORUFileLine& line : section.Lines) {
    std::string key = line.HasEquals ? line.Key : std::string();
    if (!legacyDone && SameText(key, "UnitName")) {
      key = legacyTarget;
      legacyDone = true;
    }
    if (line.Value.empty() || key.empty()) continue;
    const TORUPropInfo* prop = object->ClassInfo().FindProperty(key);
    if (!prop) continue;
    try {
      SetPropertyText(*object, *prop, line.Value);
    } catch (const std::exception&) {
      UserInteraction().ShowMessage(object->ClassName() + "; " + key + "; " + line.Value);
    }
  }
}

void TORUObjectLoader::FreeUnheldObjects(TORUSaveableObject* AKeep) {
  std::unordered_set<TORUSaveableObject*> held;
  for (TORUSaveableObject* object : FLive) {
    if (auto* node = dynamic_cast<TORUObject*>(object)) {
      for (int i = 0; i < node->NumberOfChildren(); ++i) held.insert(node->Child(i));
    }
    std::vector<TORUSaveableObject*> contained;
    try {
      object->GetListOfContainedObjects(contained);
    } catch (...) {
    }
    held.insert(contained.begin(), contained.end());
  }
  for (int i = 0; i < FLoadedObjects.Count(); ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);
    if (object == AKeep || FLive.count(object) == 0 || held.count(object) != 0) continue;
    delete object;
  }
}
