#include "model/tree/ORUSaveableObject.h"

#include "common/ORULib.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {
thread_local std::vector<oru_detail::TDestroyObserver*> tDestroyObservers;
}  // namespace

void oru_detail::PushDestroyObserver(TDestroyObserver* observer) { tDestroyObservers.push_back(observer); }

void oru_detail::PopDestroyObserver(TDestroyObserver* observer) {
  auto it = std::find(tDestroyObservers.begin(), tDestroyObservers.end(), observer);
  if (it != tDestroyObservers.end()) tDestroyObservers.erase(it);
}

// ---- TORULoadedObjectList ---------------------------------------------------------
void TORULoadedObjectList::Add(const std::string& id, TORUSaveableObject* object) {
  const int position = static_cast<int>(items_.size());
  firstIndex_.emplace(UpperCase(id), position);
  positionOf_.emplace(object, position);
  items_.emplace_back(id, object);
}

void TORULoadedObjectList::Clear() {
  items_.clear();
  firstIndex_.clear();
  positionOf_.clear();
}

int TORULoadedObjectList::IndexOf(const std::string& id) const {
  if (id.empty()) return -1;
  auto it = firstIndex_.find(UpperCase(id));
  return it == firstIndex_.end() ? -1 : it->second;
}

TORUSaveableObject* TORULoadedObjectList::Find(const std::string& id) const {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : items_[static_cast<size_t>(index)].second;
}

void TORULoadedObjectList::Forget(const TORUSaveableObject* object) {
  auto it = positionOf_.find(object);
  if (it == positionOf_.end()) return;
  items_[static_cast<size_t>(it->second)].second = nullptr;
  positionOf_.erase(it);
}

// ---- TORUSaveableObject --------------------------------------------------------------
TORUSaveableObject::TORUSaveableObject(TORUSaveableObject* AParent) {
  SetORUID(GetORUID());
  if (AParent) FParentID = AParent->ORUID();
}

TORUSaveableObject::TORUSaveableObject(TRunTimeNode) {}

TORUSaveableObject::~TORUSaveableObject() {
  for (auto* observer : tDestroyObservers) observer->ObjectDestroyed(this);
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
