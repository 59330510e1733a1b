#pragma once
// TORUObjectLoader: reads valuation-file text back into an object tree.
// Every section becomes an object through the class-key table; its lines set
// the published properties in file order through their setters; ids are set
// again, each object links itself to its parent by ParentID, and the root
// (the first object) runs PostLoadingInitialisation. The caller owns the
// returned root; on failure everything created is freed.
//
// Duplicate ids: when a section repeats the ORUID of an earlier one, the
// later object and every reference to it inside its own subtree (the
// following sections that descend from it) get a new id, so nothing links to
// the wrong object; the user is told once per duplicate.

#include <string>
#include <unordered_set>
#include <vector>

#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

class TORUProgressBarDisplay;

class TORUObjectLoader {
 public:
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
  TORUSaveableObject* LoadFromText(const std::string& AText, bool AShowProgress);
  void RenameDuplicateIDs();
  // Frees every loaded object still alive that no loaded object holds as a
  // child or contained object (the root too unless it is kept).
  void FreeUnheldObjects(TORUSaveableObject* AKeep);

  std::vector<TORUFileSection> FSections;
  TORULoadedObjectList FLoadedObjects;
  std::unordered_set<TORUSaveableObject*> FLive;  // loaded objects not yet destroyed
  TORUSaveableObject* FCurrentObject = nullptr;
  bool FShowProgress = false;
  TORUProgressBarDisplay* FProgress = nullptr;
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
