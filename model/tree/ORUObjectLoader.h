#pragma once
// TORUObjectLoader: reads valuation-file text back into an object tree.
// Every section becomes an object through the class-key table; its lines set
// the published properties in file order through their setters; ids are set
// again, each object links itself to its parent by ParentID, and the root
// (the first object) runs PostLoadingInitialisation. The caller owns the
// returned root; on failure everything created is freed.
//
// Until the tree takes them, the loader is the one owner of the objects it
// made: an object that a container frees while linking (a second part of the
// same kind replaces the first) is forgotten at once, so nothing links to it
// afterwards; the root never links to a parent, and objects whose ParentIDs
// form a ring link to none, so every object has at most one owner and the
// root has none. Objects left outside the root's tree are freed; those that
// named a parent in the file, or that another object named as its parent,
// are reported to the user. Parts
// held outside the children list are given their holder's id as ParentID.
//
// Duplicate ids: when a section repeats the ORUID of an earlier one, the
// later object and every id reference to it inside its own subtree (the
// following sections that descend from it) get a new id, so nothing links to
// the wrong object; the user is told once per duplicate. A reference names
// the nearest object of that id among the sections it descends from (its own
// id for a reference other than ParentID), else the first; each object gets
// its own new id, so the saved file holds every id once.
//
// A file whose last line (the "FileCreated" line) is missing is loaded and
// the user is warned that it looks incomplete. A file whose objects are
// nested more than kMaxNestingDepth levels deep is refused.

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

class TORUProgressBarDisplay;

class TORUObjectLoader {
 public:
  // Objects nested deeper than this (far beyond any real valuation) are
  // refused: the tree's walks need not guard against any depth.
  static constexpr int kMaxNestingDepth = 256;

  TORUObjectLoader();
  virtual ~TORUObjectLoader();
  TORUObjectLoader(const TORUObjectLoader&) = delete;
  TORUObjectLoader& operator=(const TORUObjectLoader&) = delete;

  bool HideProgressBar = false;

  // The root of the file; null after "File <name> does not exist".
  TORUSaveableObject* LoadORUObjects(const std::string& AFileName);
  // The same from text in memory; never shows progress.
  TORUSaveableObject* LoadORUObjectFromStrings(const TStringList& ALines);
  void ResetLoader();

  static TORUSaveableObject* LoadObject(const std::string& AFileName);
  static TORUSaveableObject* LoadObject(const TStringList& ALines);

  // The lines of a section that set a property of its class, in file order,
  // as a load reads them: AVisit(property, key as the line names it, value).
  // Lines without a value or a known key are left out; older files' key
  // "UnitName" of a unit or an accommodation names its current key.
  template <class TVisit>
  static void ForEachPropertyLine(const TORUFileSection& ASection, const TORUClassInfo& AInfo,
                                  TVisit&& AVisit);
  // The objects reachable from the root through children and contained objects.
  static std::vector<TORUSaveableObject*> ObjectsInTree(TORUSaveableObject* ARoot);
  // Parts held outside the children list name their holder by ParentID, also
  // those made with their holder before it took the id read from the file.
  static void NameHolders(const std::vector<TORUSaveableObject*>& ATree);

  // Reads the first file (its root must be a TManager) and merges each further
  // file into it with TManager::MergePortfolioManagers; returns the first.
  template <class TManager>
  static TManager* LoadAndMergePortfolioManagers(const TStringList& AFileNames);
  // The above, then TManager::MergePortfolios on the result.
  template <class TManager>
  static TManager* LoadAndMergePortfolioManagersIntoOnePortfolio(const TStringList& AFileNames);

 protected:
  virtual void LoadSections();
  virtual void LoadSection(int ASectionIndex);
  virtual TORUSaveableObject* CreateSectionObject(int ASectionIndex);

 private:
  class TForgetFreed;

  TORUSaveableObject* LoadFromText(std::string AText, bool AShowProgress);
  // Also reads each section's ParentID into FSectionParentIDs.
  void RenameDuplicateIDs();
  // Links every live object to its parent (the root to none).
  void LinkObjects();
  // Throws when an object lies deeper than kMaxNestingDepth below the top of
  // its chain of parents (AParent: each object's parent, -1 for none; no rings).
  void RefuseDeepNesting(const std::vector<int>& AParent) const;
  // Frees every live loaded object that no other live object holds and that
  // is not in the tree (with no tree: every object no other one holds).
  void FreeUnheldObjects(const std::vector<TORUSaveableObject*>* ATree);
  // Tells the user of loaded objects outside the tree that named a parent in
  // the file or that another object named as its parent.
  void ReportLeftOut(const std::vector<TORUSaveableObject*>& ATree);
  TORUFileText FSections;
  std::vector<std::string> FSectionParentIDs;  // each section's ParentID as read, after renaming
  std::unordered_map<std::string, const TORUClassInfo*> FClassOfKey;
  TORULoadedObjectList FLoadedObjects;
  std::vector<int> FSectionOfObject;  // loaded object -> its section
  TORUSaveableObject* FCurrentObject = nullptr;
  bool FShowProgress = false;
  bool FEndsAsWritten = true;  // the last text read ends with the writer's last line
  std::unique_ptr<TORUProgressBarDisplay> FProgress;
};

// Reads one file as the root of a manager type; "Invalid class typecast" when
// the root is of another class.
template <class TManager>
TManager* ORULoadManager(TORUObjectLoader& ALoader, const std::string& AFileName) {
  TORUSaveableObject* root = ALoader.LoadORUObjects(AFileName);
  if (!root) return nullptr;
  auto* manager = dynamic_cast<TManager*>(root);
  if (!manager) {
    delete root;
    throw Exception("Invalid class typecast");
  }
  return manager;
}

template <class TVisit>
void TORUObjectLoader::ForEachPropertyLine(const TORUFileSection& ASection, const TORUClassInfo& AInfo,
                                           TVisit&& AVisit) {
  std::string_view legacyTarget;
  if (ASection.Name.find("Accommodation:") != std::string_view::npos) {
    legacyTarget = "AccUnitName";
  } else if (ASection.Name.find("Tenancy:") != std::string_view::npos) {
    legacyTarget = "UnitAddressName";
  }
  bool legacyDone = legacyTarget.empty();
  const std::vector<TORUPropInfo>& props = AInfo.Properties();
  size_t k = 0;
  for (auto it = ASection.Lines().begin(), end = ASection.Lines().end(); it != end; ++it, ++k) {
    const TORUFileLine& line = *it;
    std::string_view key = line.HasEquals ? line.Key : std::string_view();
    if (!legacyDone && SameFileKey(key, "UnitName")) {
      key = legacyTarget;
      legacyDone = true;
    }
    if (line.Value.empty() || key.empty()) continue;
    // The writer puts the properties in table order: the k-th line names the
    // k-th property, unless the file was written otherwise.
    const TORUPropInfo* prop = k < props.size() && props[k].Name == key ? &props[k] : AInfo.FindProperty(key);
    if (prop) AVisit(*prop, key, line.Value);
  }
}

template <class TManager>
TManager* TORUObjectLoader::LoadAndMergePortfolioManagers(const TStringList& AFileNames) {
  TORUObjectLoader loader;
  TManager* first = ORULoadManager<TManager>(loader, AFileNames[0]);
  try {
    for (int i = 1; first && i < AFileNames.Count(); ++i) {
      loader.ResetLoader();
      TManager* other = ORULoadManager<TManager>(loader, AFileNames[i]);
      if (other) first->MergePortfolioManagers(other);
    }
  } catch (...) {
    delete first;
    throw;
  }
  return first;
}

template <class TManager>
TManager* TORUObjectLoader::LoadAndMergePortfolioManagersIntoOnePortfolio(const TStringList& AFileNames) {
  TManager* manager = LoadAndMergePortfolioManagers<TManager>(AFileNames);
  if (manager) manager->MergePortfolios();
  return manager;
}
