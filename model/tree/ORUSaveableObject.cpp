#include "model/tree/ORUSaveableObject.h"

#include "common/ORULib.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {
std::vector<std::unordered_set<TORUSaveableObject*>*> gDestroyTrackers;
}  // namespace

void oru_detail::PushDestroyTracker(std::unordered_set<TORUSaveableObject*>* tracker) {
  gDestroyTrackers.push_back(tracker);
}

void oru_detail::PopDestroyTracker(std::unordered_set<TORUSaveableObject*>* tracker) {
  auto it = std::find(gDestroyTrackers.begin(), gDestroyTrackers.end(), tracker);
  if (it != gDestroyTrackers.end()) gDestroyTrackers.erase(it);
}

// ---- TORULoadedObjectList ---------------------------------------------------------
void TORULoadedObjectList::Add(const std::string& id, TORUSaveableObject* object) {
  firstIndex_.emplace(UpperCase(id), static_cast<int>(items_.size()));
  items_.emplace_back(id, object);
}

void TORULoadedObjectList::Clear() {
  items_.clear();
  firstIndex_.clear();
}

TORUSaveableObject* TORULoadedObjectList::Find(const std::string& id) const {
  if (id.empty()) return nullptr;
  auto it = firstIndex_.find(UpperCase(id));
  return it == firstIndex_.end() ? nullptr : items_[static_cast<size_t>(it->second)].second;
}

// ---- TORUSaveableObject --------------------------------------------------------------
TORUSaveableObject::TORUSaveableObject(TORUSaveableObject* AParent) {
  SetORUID(GetORUID());
  if (AParent) FParentID = AParent->ORUID();
}

TORUSaveableObject::~TORUSaveableObject() {
  for (auto* tracker : gDestroyTrackers) tracker->erase(this);
}

const TORUClassInfo& TORUSaveableObject::StaticClassInfo() {
  static const TORUClassInfo info = [] {
    TORUClassInfo i("TORUSaveableObject", nullptr, std::type_index(typeid(TORUSaveableObject)),
                    sizeof(TORUSaveableObject), nullptr);
    TORUPropertyTable<TORUSaveableObject> p(i);
    p.String("Name", &TORUSaveableObject::FName);
    p.Integer("Tag", &TORUSaveableObject::FTag);
    p.String("ORUID", &TORUSaveableObject::ORUID, &TORUSaveableObject::SetORUID);
    p.String("ParentID", &TORUSaveableObject::FParentID);
    return i;
  }();
  return info;
}

const TORUClassInfo& TORUSaveableObject::ClassInfo() const { return StaticClassInfo(); }

void TORUSaveableObject::SetORUID(const std::string& AValue) { FORUID = AValue; }

std::string TORUSaveableObject::GetORUID() { return MakeUniqueID(4); }

void TORUSaveableObject::LinkChild(TORUSaveableObject*) {}

void TORUSaveableObject::GetListOfContainedObjects(std::vector<TORUSaveableObject*>&) {}

void TORUSaveableObject::SetChildren(const TORULoadedObjectList& AList) {
  TORUSaveableObject* parent = FindObjectByID(AList, FParentID);
  if (parent && parent != this) parent->LinkChild(this);
}

void TORUSaveableObject::PostLoadingInitialisation() {}

TORUSaveableObject* TORUSaveableObject::FindObjectByID(const TORULoadedObjectList& AList, const std::string& AID) {
  return AList.Find(AID);
}
