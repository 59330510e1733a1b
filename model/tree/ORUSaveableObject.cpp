/*
 * Implements the base of saved objects and the list that finds them by id while loading. Add
 * records an object under its id in three structures that must agree: the entries in load order, a
 * hash table from id to first position, and an index from object back to position. SetChildren
 * looks up its stored parent id in a filled list and hands itself to that parent's LinkChild.
 * Destroyed objects are reported to observers of the same thread, which can then call Forget so
 * that the list yields null.
 */
#include "model/tree/ORUSaveableObject.h"

#include "common/ORULib.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace {
thread_local std::vector<oru_detail::TDestroyObserver*> tDestroyObservers;
}  // namespace

void oru_detail::PushDestroyObserver(TDestroyObserver* observer) { tDestroyObservers.push_back(observer); }

void oru_detail::PopDestroyObserver(TDestroyObserver* observer) {
  // Searched by pointer, so observers may be popped in any order, and one that was not pushed is
  // ignored.
  auto it = std::find(tDestroyObservers.begin(), tDestroyObservers.end(), observer);
  if (it != tDestroyObservers.end()) tDestroyObservers.erase(it);
}

// ---- TORULoadedObjectList ---------------------------------------------------------
namespace {
uint32_t IdHash(const std::string& id) {
  uint32_t h = 2166136261u;  // FNV-1a over the upper-case bytes
  for (char c : id) {
    // Folding case here lets "ab1" and "AB1" start probing at the same slot; ids that SameText
    // calls equal have to hash alike.
    h ^= static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    h *= 16777619u;
  }
  return h;
}
}  // namespace

// Needs a table that is not empty and has a free slot: the mask relies on a power-of-two size, and
// an absent id ends the probe only at a free slot.
size_t TORULoadedObjectList::IdSlotOf(const std::string& id, uint32_t hash) const {
  const size_t mask = idSlots_.size() - 1;
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const TIdSlot& slot = idSlots_[i];
    if (slot.position < 0) return i;
    if (slot.hash == hash && SameText(items_[static_cast<size_t>(slot.position)].first, id)) return i;
  }
}

void TORULoadedObjectList::GrowIdSlots(size_t atLeast) {
  size_t size = 16;
  while (size < atLeast * 2) size *= 2;
  if (size <= idSlots_.size()) return;
  std::vector<TIdSlot> old(size);
  old.swap(idSlots_);
  const size_t mask = idSlots_.size() - 1;
  for (const TIdSlot& slot : old) {
    if (slot.position < 0) continue;
    // No ids are compared here, since each used slot already stands for a different id.
    size_t i = slot.hash & mask;
    while (idSlots_[i].position >= 0) i = (i + 1) & mask;
    idSlots_[i] = slot;
  }
}

void TORULoadedObjectList::Add(const std::string& id, TORUSaveableObject* object) {
  const int position = static_cast<int>(items_.size());
  items_.emplace_back(id, object);
  GrowIdSlots(items_.size());
  const uint32_t hash = IdHash(id);
  // Taken after growing, which replaces the slot array and would leave the reference dangling.
  TIdSlot& slot = idSlots_[IdSlotOf(id, hash)];
  // A repeated id keeps its first position, though the later object still has its own entry.
  if (slot.position < 0) slot = {hash, position};
  positionOf_.Insert(object, position);
}

void TORULoadedObjectList::Reserve(int count) {
  const auto n = static_cast<size_t>(count < 0 ? 0 : count);
  items_.reserve(n);
  GrowIdSlots(n);
  positionOf_.Reserve(n);
}

void TORULoadedObjectList::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  idSlots_.clear();
  idSlots_.shrink_to_fit();
  positionOf_.Clear();
}

int TORULoadedObjectList::IndexOf(const std::string& id) const {
  if (id.empty() || idSlots_.empty()) return -1;
  return idSlots_[IdSlotOf(id, IdHash(id))].position;
}

TORUSaveableObject* TORULoadedObjectList::Find(const std::string& id) const {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : items_[static_cast<size_t>(index)].second;
}

void TORULoadedObjectList::Forget(const TORUSaveableObject* object) {
  const int position = positionOf_.Find(object);
  if (position < 0) return;
  // The entry stays so that later positions do not shift; a later duplicate of the id does not
  // take its place.
  items_[static_cast<size_t>(position)].second = nullptr;
  // A new object may reuse the freed address and must not be taken for this one.
  positionOf_.Drop(object);
}

// ---- TORUSaveableObject --------------------------------------------------------------
TORUSaveableObject::TORUSaveableObject(TORUSaveableObject* AParent) {
  // During construction this virtual call runs the version of this class, not an override.
  SetORUID(GetORUID());
  if (AParent) SetParentID(AParent->ORUID());
}

TORUSaveableObject::TORUSaveableObject(TRunTimeNode) {}

TORUSaveableObject::~TORUSaveableObject() {
  // Derived parts are already gone, so observers get little more than an address; they must not
  // push or pop here, which would invalidate the loop.
  for (auto* observer : tDestroyObservers) observer->ObjectDestroyed(this);
}

const TORUClassInfo& TORUSaveableObject::StaticClassInfo() {
  static const TORUClassInfo info = [] {
    TORUClassInfo i("TORUSaveableObject", nullptr, std::type_index(typeid(TORUSaveableObject)),
                    sizeof(TORUSaveableObject), nullptr);
    TORUPropertyTable<TORUSaveableObject> p(i);
    p.String("Name", &TORUSaveableObject::Name, &TORUSaveableObject::SetName);
    p.Integer("Tag", &TORUSaveableObject::FTag);
    p.String("ORUID", &TORUSaveableObject::ORUID, &TORUSaveableObject::SetORUID);
    p.String("ParentID", &TORUSaveableObject::ParentID, &TORUSaveableObject::SetParentID);
    return i;
  }();
  return info;
}

const TORUClassInfo& TORUSaveableObject::ClassInfo() const { return StaticClassInfo(); }

const std::string& TORUSaveableObject::EmptyText() {
  static const std::string empty;
  return empty;
}

TORUSaveableObject::TIdentity* TORUSaveableObject::IdentityFor(const std::string& AValue) {
  // An empty value creates no block, but clears the text in an existing one.
  if (!FIdentity && !AValue.empty()) FIdentity = std::make_unique<TIdentity>();
  return FIdentity.get();
}

void TORUSaveableObject::SetName(const std::string& v) {
  if (TIdentity* identity = IdentityFor(v)) identity->Name = v;
}

void TORUSaveableObject::SetORUID(const std::string& AValue) {
  if (TIdentity* identity = IdentityFor(AValue)) identity->ORUID = AValue;
}

void TORUSaveableObject::SetParentID(const std::string& AValue) {
  if (TIdentity* identity = IdentityFor(AValue)) identity->ParentID = AValue;
}

std::string TORUSaveableObject::GetORUID() { return MakeUniqueID(4); }

void TORUSaveableObject::LinkChild(TORUSaveableObject*) {}

void TORUSaveableObject::GetListOfContainedObjects(std::vector<TORUSaveableObject*>&) {}

void TORUSaveableObject::SetChildren(const TORULoadedObjectList& AList) {
  TORUSaveableObject* parent = FindObjectByID(AList, ParentID());
  // An object naming itself as parent, or one whose parent is not found, stays unlinked.
  if (parent && parent != this) parent->LinkChild(this);
}

void TORUSaveableObject::PostLoadingInitialisation() {}

TORUSaveableObject* TORUSaveableObject::FindObjectByID(const TORULoadedObjectList& AList,
                                                       const std::string& AID) {
  return AList.Find(AID);
}
