#include "model/tree/ORUObjectLoader.h"

#include <optional>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUPointerIndex.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

// While a load runs, objects freed by others (a container replacing a part)
// leave the list of loaded objects at once.
class TORUObjectLoader::TForgetFreed : public oru_detail::TDestroyObserver {
 public:
  explicit TForgetFreed(TORULoadedObjectList& list) : list_(list) { oru_detail::PushDestroyObserver(this); }
  ~TForgetFreed() { oru_detail::PopDestroyObserver(this); }
  TForgetFreed(const TForgetFreed&) = delete;
  TForgetFreed& operator=(const TForgetFreed&) = delete;
  void ObjectDestroyed(const TORUSaveableObject* AObject) override { list_.Forget(AObject); }

 private:
  TORULoadedObjectList& list_;
};

namespace {

// The id of a section, read as the ORUID property reads it.
std::string SectionID(const TORUFileSection& section) {
  const std::optional<std::string_view> id = section.Find("ORUID");
  return id ? UnescapeFileValue(std::string(*id)) : std::string();
}

// The parent id of a section as the ParentID property reads it (a later line wins).
std::string SectionParentID(const TORUFileSection& section) {
  std::string_view parent;
  for (const TORUFileLine& line : section.Lines()) {
    if (line.HasEquals && !line.Value.empty() && SameFileKey(line.Key, "ParentID")) parent = line.Value;
  }
  return parent.empty() ? std::string() : UnescapeFileValue(std::string(parent));
}

// True when the text holds the writer's last line, "FileCreated=...", after
// its last object section.
bool EndsAsWritten(const TORUFileText& sections) {
  for (size_t i = sections.size(); i-- > 0;) {
    for (const TORUFileLine& line : sections[i].Lines()) {
      if (line.HasEquals && SameFileKey(line.Key, "FileCreated")) return true;
    }
    if (sections[i].Name != "Locale") return false;
  }
  return false;
}

constexpr size_t kMaxListedLeftOut = 10;

}  // namespace

TORUObjectLoader::TORUObjectLoader() = default;

TORUObjectLoader::~TORUObjectLoader() = default;

void TORUObjectLoader::ResetLoader() {
  FSections = TORUFileText();
  FSectionParentIDs.clear();
  FClassOfKey.clear();
  FLoadedObjects.Clear();
  FSectionOfObject.clear();
  FCurrentObject = nullptr;
}

TORUSaveableObject* TORUObjectLoader::LoadORUObjects(const std::string& AFileName) {
  if (!FileExists(AFileName)) {
    UserInteraction().MessageDlg("File " + AFileName + " does not exist", TMsgDlgType::mtError, mbOKOnly);
    return nullptr;
  }
  TORUSaveableObject* root = LoadFromText(ReadTextFile(AFileName), !HideProgressBar);
  if (!FEndsAsWritten) {
    UserInteraction().MessageDlg(
        "The file " + AFileName +
            " looks incomplete: its last line is missing, so it may have been cut short. "
            "What it holds has been loaded; please check it before saving over it.",
        TMsgDlgType::mtWarning, mbOKOnly);
  }
  return root;
}

TORUSaveableObject* TORUObjectLoader::LoadORUObjectFromStrings(const TStringList& ALines) {
  return LoadFromText(DecodeText(ALines.Text()), false);
}

TORUSaveableObject* TORUObjectLoader::LoadObject(const std::string& AFileName) {
  TORUObjectLoader loader;
  return loader.LoadORUObjects(AFileName);
}

TORUSaveableObject* TORUObjectLoader::LoadObject(const TStringList& ALines) {
  TORUObjectLoader loader;
  return loader.LoadORUObjectFromStrings(ALines);
}

TORUSaveableObject* TORUObjectLoader::LoadFromText(std::string AText, bool AShowProgress) {
  ResetLoader();
  FShowProgress = AShowProgress;
  TForgetFreed forgetFreed(FLoadedObjects);
  TORUSaveableObject* root = nullptr;
  try {
    FSections = ParseValuationFileText(std::move(AText));
    FEndsAsWritten = EndsAsWritten(FSections);
    RenameDuplicateIDs();
    try {
      LoadSections();
      if (FLoadedObjects.Count() == 0) throw Exception("The file holds no objects");
      // Ids once more through the virtual setter, so holders pass them on.
      for (int i = 0; i < FLoadedObjects.Count(); ++i) {
        if (TORUSaveableObject* object = FLoadedObjects.Object(i)) object->SetORUID(FLoadedObjects.ID(i));
      }
      LinkObjects();
    } catch (...) {
      FProgress.reset();
      throw;
    }
    FProgress.reset();
    root = FLoadedObjects.Object(0);
    if (!root) {
      throw Exception("The first object of the file, [" +
                      std::string(FSections[static_cast<size_t>(FSectionOfObject[0])].Name) +
                      "], was freed while the file was read; the file cannot be loaded");
    }
    const std::vector<TORUSaveableObject*> tree = ObjectsInTree(root);
    FreeUnheldObjects(&tree);
    ReportLeftOut(tree);
    NameHolders(tree);
    root->PostLoadingInitialisation();
  } catch (...) {
    FreeUnheldObjects(nullptr);
    ResetLoader();
    throw;
  }
  ResetLoader();
  return root;
}

void TORUObjectLoader::RenameDuplicateIDs() {
  const size_t count = FSections.size();
  std::vector<std::string> ids(count);
  std::vector<std::string>& parentIDs = FSectionParentIDs;
  parentIDs.assign(count, std::string());
  std::unordered_set<std::string> taken;  // every id of the file, upper case
  taken.reserve(count);
  bool repeated = false;
  for (size_t i = 0; i < count; ++i) {
    if (FSections[i].Name == "Locale") continue;
    ids[i] = SectionID(FSections[i]);
    parentIDs[i] = SectionParentID(FSections[i]);
    if (!ids[i].empty() && !taken.insert(UpperCase(ids[i])).second) repeated = true;
  }
  if (!repeated) return;

  // The file is written depth first: the sections a section descends from,
  // by ParentID, are the chain of sections open above it. An id that the
  // chain holds twice means its nearest holder; an id off the chain means its
  // first holder, which keeps it.
  struct TOpen {
    std::string Key;  // the id as read, upper case
    std::string ID;   // the id it ends with
    bool Renamed;
  };
  std::vector<TOpen> chain;
  std::unordered_map<std::string, std::vector<size_t>> onChain;  // key -> its places in the chain
  size_t renamedOnChain = 0;
  const auto pop = [&] {
    if (!chain.back().Key.empty()) onChain[chain.back().Key].pop_back();
    if (chain.back().Renamed) --renamedOnChain;
    chain.pop_back();
  };
  // The id a reference on the chain ends with; null when the chain does not hold it.
  const auto onChainAs = [&](const std::string& AKey) -> const std::string* {
    auto it = onChain.find(AKey);
    return it == onChain.end() || it->second.empty() ? nullptr : &chain[it->second.back()].ID;
  };
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < count; ++i) {
    if (FSections[i].Name == "Locale") continue;
    const std::string id = ids[i];
    const std::string key = UpperCase(id);
    const std::string parentKey = UpperCase(parentIDs[i]);
    if (auto it = onChain.find(parentKey); !parentKey.empty() && it != onChain.end() && !it->second.empty()) {
      while (chain.size() > it->second.back() + 1) pop();
    }
    const bool repeat = !id.empty() && !seen.insert(key).second;
    std::string fresh = id;
    if (repeat) {
      fresh = TORUSaveableObject::GetORUID();
      while (!taken.insert(UpperCase(fresh)).second) fresh = TORUSaveableObject::GetORUID();
      seen.insert(UpperCase(fresh));
    }
    if (repeat || renamedOnChain > 0) {
      // The parent by the chain; the object's own id, then the chain, for every other reference.
      TORUIDMap parent;
      const std::string* parentAs = parentKey.empty() ? nullptr : onChainAs(parentKey);
      if (parentAs && !SameText(*parentAs, parentIDs[i])) parent.Add(parentIDs[i], *parentAs);
      TORUIDMap rename;
      if (repeat) rename.Add(id, fresh);
      if (renamedOnChain > 0) {
        for (const TORUFileLine& line : FSections[i].Lines()) {
          if (!line.HasEquals || line.Value.empty()) continue;
          const std::string value = UnescapeFileValue(std::string(line.Value));
          const std::string* as = onChainAs(UpperCase(value));
          if (as && !SameText(*as, value)) rename.Add(value, *as);
        }
      }
      ReplaceIDsInSection(FSections, i, rename, &parent);
      if (parentAs) parentIDs[i] = *parentAs;
    }
    chain.push_back({key, fresh, repeat});
    if (!key.empty()) onChain[key].push_back(chain.size() - 1);
    if (repeat) {
      ++renamedOnChain;
      ids[i] = fresh;
      UserInteraction().MessageDlg("The file holds more than one object with the ID " + id +
                                       "; the later one has been given the new ID " + fresh + ".",
                                   TMsgDlgType::mtWarning, mbOKOnly);
    }
  }
}

void TORUObjectLoader::LoadSections() {
  FProgress.reset();
  if (FShowProgress) {
    FProgress = std::make_unique<TORUProgressBarDisplay>();
    FProgress->MaxValue = static_cast<int>(FSections.size());
    FProgress->DisplayCaption = "Loading Data...";
    FProgress->ShowBar();
    UserInteraction().ProcessMessages();
  }
  FLoadedObjects.Reserve(static_cast<int>(FSections.size()));
  for (int i = 0; i < static_cast<int>(FSections.size()); ++i) {
    LoadSection(i);
    if (FProgress) FProgress->Increment();
  }
}

TORUSaveableObject* TORUObjectLoader::CreateSectionObject(int ASectionIndex) {
  const TORUFileSection& section = FSections[static_cast<size_t>(ASectionIndex)];
  if (section.Name == "Locale") return nullptr;
  if (!section.Find("ORUID")) throw Exception("The section [" + std::string(section.Name) + "] has no ORUID");
  const std::string key = ClassKeyOfSection(section.Name);
  auto known = FClassOfKey.find(key);
  if (known == FClassOfKey.end()) known = FClassOfKey.emplace(key, &ClassInfoForKey(key)).first;
  TORUSaveableObject* object = known->second->CreateInstance();
  // An empty id names nothing: the object keeps the new id it was made with.
  const std::string id = SectionID(section);
  FLoadedObjects.Add(id.empty() ? object->ORUID() : id, object);
  FSectionOfObject.push_back(ASectionIndex);
  FCurrentObject = object;
  return object;
}

void TORUObjectLoader::LoadSection(int ASectionIndex) {
  TORUSaveableObject* object = CreateSectionObject(ASectionIndex);
  if (!object) return;
  const TORUFileSection& section = FSections[static_cast<size_t>(ASectionIndex)];

  const int position = FLoadedObjects.Count() - 1;
  std::string value;
  ForEachPropertyLine(
      section, object->ClassInfo(),
      [&](const TORUPropInfo& AProp, std::string_view AKey, std::string_view AValue) {
        value.assign(AValue);
        try {
          SetPropertyText(*object, AProp, value);
        } catch (const std::exception&) {
          UserInteraction().ShowMessage(object->ClassName() + "; " + std::string(AKey) + "; " + value);
        }
        if (FLoadedObjects.Object(position) != object) {
          throw Exception("The object of section [" + std::string(section.Name) +
                          "] was freed while its values were read");
        }
      });
}

void TORUObjectLoader::LinkObjects() {
  const int count = FLoadedObjects.Count();
  // Each object's parent among the loaded ones; the root links to none.
  std::vector<int> parent(static_cast<size_t>(count), -1);
  for (int i = 0; i < count; ++i) {
    if (TORUSaveableObject* object = FLoadedObjects.Object(i)) {
      const int p = FLoadedObjects.IndexOf(object->ParentID());
      if (p != i) parent[static_cast<size_t>(i)] = p;
    }
  }
  std::vector<bool> noParent(static_cast<size_t>(count), false);
  noParent[0] = parent[0] >= 0;
  parent[0] = -1;
  // Objects on a ring of ParentIDs link to none either.
  enum : char { kUnseen, kOnPath, kDone };
  std::vector<char> state(static_cast<size_t>(count), kUnseen);
  for (int start = 0; start < count; ++start) {
    std::vector<int> path;
    int at = start;
    while (at >= 0 && state[static_cast<size_t>(at)] == kUnseen) {
      state[static_cast<size_t>(at)] = kOnPath;
      path.push_back(at);
      at = parent[static_cast<size_t>(at)];
    }
    if (at >= 0 && state[static_cast<size_t>(at)] == kOnPath) {
      for (int k = at;;) {
        noParent[static_cast<size_t>(k)] = true;
        k = parent[static_cast<size_t>(k)];
        if (k == at) break;
      }
    }
    for (int k : path) state[static_cast<size_t>(k)] = kDone;
  }
  for (int i = 0; i < count; ++i) {
    if (noParent[static_cast<size_t>(i)]) parent[static_cast<size_t>(i)] = -1;
  }
  RefuseDeepNesting(parent);

  for (int i = 0; i < count; ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);
    if (!object) continue;
    // Linking finds the parent by ParentID: an object that must link to none
    // has it empty while it links, and gets it back afterwards.
    const bool detach = noParent[static_cast<size_t>(i)];
    const std::string parentID = detach ? object->ParentID() : std::string();
    if (detach) object->SetParentID("");
    object->SetChildren(FLoadedObjects);
    if (detach && FLoadedObjects.Object(i) == object && object->ParentID().empty())
      object->SetParentID(parentID);
  }
}

void TORUObjectLoader::RefuseDeepNesting(const std::vector<int>& AParent) const {
  // Each object's depth, from the nearest ancestor whose depth is known.
  std::vector<int> depth(AParent.size(), 0);
  std::vector<int> path;
  for (size_t start = 0; start < AParent.size(); ++start) {
    if (depth[start] > 0) continue;
    int at = static_cast<int>(start);
    while (at >= 0 && depth[static_cast<size_t>(at)] == 0) {
      path.push_back(at);
      at = AParent[static_cast<size_t>(at)];
    }
    int level = at < 0 ? 0 : depth[static_cast<size_t>(at)];
    while (!path.empty()) {
      depth[static_cast<size_t>(path.back())] = ++level;
      if (level > kMaxNestingDepth) {
        const size_t section = static_cast<size_t>(FSectionOfObject[static_cast<size_t>(path.back())]);
        throw Exception("The objects of the file are nested more than " + IntToStr(kMaxNestingDepth) +
                        " levels deep (at [" + std::string(FSections[section].Name) +
                        "]); the file cannot be loaded");
      }
      path.pop_back();
    }
  }
}

std::vector<TORUSaveableObject*> TORUObjectLoader::ObjectsInTree(TORUSaveableObject* ARoot) {
  std::vector<TORUSaveableObject*> tree{ARoot};
  TORUPointerIndex seen;
  seen.Insert(ARoot, 0);
  std::vector<TORUSaveableObject*> parts;
  for (size_t next = 0; next < tree.size(); ++next) {
    TORUSaveableObject* object = tree[next];
    parts.clear();
    object->GetListOfContainedObjects(parts);
    if (auto* node = dynamic_cast<TORUObject*>(object)) {
      for (int i = 0; i < node->NumberOfChildren(); ++i) parts.push_back(node->Child(i));
    }
    for (TORUSaveableObject* part : parts) {
      if (part && seen.Insert(part, 0)) tree.push_back(part);
    }
  }
  return tree;
}

void TORUObjectLoader::FreeUnheldObjects(const std::vector<TORUSaveableObject*>* ATree) {
  TORUPointerIndex held;
  held.Reserve(static_cast<size_t>(FLoadedObjects.Count()));
  std::vector<TORUSaveableObject*> parts;
  for (int i = 0; i < FLoadedObjects.Count(); ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);
    if (!object) continue;
    if (auto* node = dynamic_cast<TORUObject*>(object)) {
      for (int c = 0; c < node->NumberOfChildren(); ++c) held.Insert(node->Child(c), 0);
    }
    parts.clear();
    try {
      object->GetListOfContainedObjects(parts);
    } catch (...) {
    }
    for (TORUSaveableObject* part : parts) held.Insert(part, 0);
  }
  // The root's tree stays whole, even where a container outside it also lists a part of it.
  if (ATree) {
    for (TORUSaveableObject* object : *ATree) held.Insert(object, 0);
  }
  TORUPointerIndex freed;
  for (int i = 0; i < FLoadedObjects.Count(); ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);
    if (object && !held.Contains(object)) freed.Insert(object, 0);
  }
  // A container may have named itself parent of an object it did not take
  // (an estate below an estate): no object keeps a parent link into what is
  // freed, nor out of it, so no destructor reaches a freed parent.
  for (int i = 0; i < FLoadedObjects.Count(); ++i) {
    auto* node = dynamic_cast<TORUObject*>(FLoadedObjects.Object(i));
    if (node && node->Parent() && (freed.Contains(node) || freed.Contains(node->Parent())))
      node->SetParent(nullptr);
  }
  for (int i = 0; i < FLoadedObjects.Count(); ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);  // null once a holder has freed it
    if (object && freed.Contains(object)) delete object;
  }
}

void TORUObjectLoader::ReportLeftOut(const std::vector<TORUSaveableObject*>& ATree) {
  TORUPointerIndex inTree;
  inTree.Reserve(ATree.size());
  for (TORUSaveableObject* object : ATree) inTree.Insert(object, 0);
  const int count = FLoadedObjects.Count();
  // Each object's parent as the file names it; an object is part of the
  // file's tree when it names a parent there or another object names it.
  std::vector<int> parent(static_cast<size_t>(count), -1);
  std::vector<bool> named(static_cast<size_t>(count), false);
  for (int i = 0; i < count; ++i) {
    const size_t section = static_cast<size_t>(FSectionOfObject[static_cast<size_t>(i)]);
    const int p = FLoadedObjects.IndexOf(FSectionParentIDs[section]);
    if (p < 0 || p == i) continue;
    parent[static_cast<size_t>(i)] = p;
    named[static_cast<size_t>(p)] = true;
  }
  std::vector<std::string> leftOut;
  for (int i = 1; i < count; ++i) {
    TORUSaveableObject* object = FLoadedObjects.Object(i);
    if (object && inTree.Contains(object)) continue;
    if (parent[static_cast<size_t>(i)] < 0 && !named[static_cast<size_t>(i)]) continue;
    leftOut.push_back(
        "[" + std::string(FSections[static_cast<size_t>(FSectionOfObject[static_cast<size_t>(i)])].Name) +
        "]");
  }
  if (leftOut.empty()) return;
  std::string list;
  for (size_t i = 0; i < leftOut.size() && i < kMaxListedLeftOut; ++i) list += (i ? ", " : "") + leftOut[i];
  if (leftOut.size() > kMaxListedLeftOut) {
    list += " and " + IntToStr(static_cast<int>(leftOut.size() - kMaxListedLeftOut)) + " more";
  }
  UserInteraction().MessageDlg(
      "Some objects in the file could not be placed in its tree and have been left out: " + list + ".",
      TMsgDlgType::mtWarning, mbOKOnly);
}

void TORUObjectLoader::NameHolders(const std::vector<TORUSaveableObject*>& ATree) {
  std::vector<TORUSaveableObject*> parts;
  for (TORUSaveableObject* holder : ATree) {
    parts.clear();
    holder->GetListOfContainedObjects(parts);
    for (TORUSaveableObject* part : parts) {
      if (part && part->ParentID() != holder->ORUID()) part->SetParentID(holder->ORUID());
    }
  }
}
