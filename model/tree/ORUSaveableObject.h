#pragma once
// TORUSaveableObject: the root of every persisted class. It carries the
// object's identity (ORUID), its parent's identity (ParentID) and the
// component base's Name and Tag, and takes part in the three-step loading
// protocol (create every object, link each by ParentID, initialise the root).
// The three texts live in one block made when the first of them is set, so a
// run-time node that never takes one (a result row) carries a null pointer.
//
// Published properties map to C++ accessors: property Foo -> Foo() and
// SetFoo(v). The file form of an object is exactly its class's property
// table (model/ORUClassInfo.h).

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/tree/ORUClassInfo.h"
#include "model/tree/ORUNodePool.h"
#include "model/tree/ORUPointerIndex.h"

class TORUSaveableObject;

// The objects of one load, each under the ORUID read from its section, in
// load order. Lookups by id ignore letter case and use a hash map. An object
// freed during the load is forgotten: its entry yields null from then on.
class TORULoadedObjectList {
 public:
  void Add(const std::string& id, TORUSaveableObject* object);
  void Reserve(int count);
  void Clear();
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& ID(int index) const { return items_.at(index).first; }
  // Null once the object has been freed.
  TORUSaveableObject* Object(int index) const { return items_.at(index).second; }
  // The first object registered under the id; null when the id is empty or
  // absent, or that object has been freed.
  TORUSaveableObject* Find(const std::string& id) const;
  // The position of the first entry registered under the id, freed or not; -1 when none.
  int IndexOf(const std::string& id) const;
  // Marks the object's entry as freed; nothing when it has none.
  void Forget(const TORUSaveableObject* object);

 private:
  // The first position of each id, ignoring case: open slots, linear probing.
  struct TIdSlot {
    uint32_t hash = 0;
    int position = -1;  // -1: empty
  };
  size_t IdSlotOf(const std::string& id, uint32_t hash) const;
  void GrowIdSlots(size_t atLeast);

  std::vector<std::pair<std::string, TORUSaveableObject*>> items_;
  std::vector<TIdSlot> idSlots_;  // a power of two in size, at most half used
  TORUPointerIndex positionOf_;   // object -> position
};

class TORUSaveableObject {
 public:
  // The parent may be null (the file reader creates every object without one).
  explicit TORUSaveableObject(TORUSaveableObject* AParent = nullptr);
  // A node that lives for one calculation and is never written: it takes no
  // ORUID, so making thousands of them costs no id.
  struct TRunTimeNode {};
  explicit TORUSaveableObject(TRunTimeNode);
  virtual ~TORUSaveableObject();
  TORUSaveableObject(const TORUSaveableObject&) = delete;
  TORUSaveableObject& operator=(const TORUSaveableObject&) = delete;

  static const TORUClassInfo& StaticClassInfo();
  virtual const TORUClassInfo& ClassInfo() const;
  const std::string& ClassName() const { return ClassInfo().ClassName(); }

  // Component base properties (always empty and 0 for model objects).
  const std::string& Name() const { return FIdentity ? FIdentity->Name : EmptyText(); }
  void SetName(const std::string& v);
  int Tag() const { return FTag; }
  void SetTag(int v) { FTag = v; }

  const std::string& ORUID() const { return FIdentity ? FIdentity->ORUID : EmptyText(); }
  virtual void SetORUID(const std::string& AValue);
  const std::string& ParentID() const { return FIdentity ? FIdentity->ParentID : EmptyText(); }
  void SetParentID(const std::string& AValue);

  // A newly made unique id (not this object's own ORUID).
  static std::string GetORUID();

  // Loading protocol. LinkChild takes a loaded child (containers override it);
  // SetChildren links self to the object whose ORUID is own ParentID and
  // resolves other stored ids; PostLoadingInitialisation runs on the root.
  virtual void LinkChild(TORUSaveableObject* AChild);
  // Persisted objects held outside the children list, written after this
  // object and before its children. Null entries are skipped.
  virtual void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList);
  virtual void SetChildren(const TORULoadedObjectList& AList);
  virtual void PostLoadingInitialisation();

 protected:
  // The first object of the list under the id (ignoring case); null when
  // the id is empty or absent.
  static TORUSaveableObject* FindObjectByID(const TORULoadedObjectList& AList, const std::string& AID);
  // The same, assigned to `out` when found and of type T; `out` is left
  // untouched otherwise.
  template <class T>
  static void FindObjectByID(const TORULoadedObjectList& AList, const std::string& AID, T*& out) {
    if (auto* t = dynamic_cast<T*>(FindObjectByID(AList, AID))) out = t;
  }

  int FTag = 0;
  // Whether a name, id or parent id was ever given (none reads empty then).
  bool HasIdentity() const { return FIdentity != nullptr; }

 private:
  struct TIdentity {
    ORU_NODE_POOL_OPERATORS
    std::string Name;
    std::string ORUID;
    std::string ParentID;
  };
  static const std::string& EmptyText();
  // The block to write a text into; null (nothing made) when the text is
  // empty and no block exists yet, as the texts read empty then anyway.
  TIdentity* IdentityFor(const std::string& AValue);

  std::unique_ptr<TIdentity> FIdentity;  // null while all three texts are empty
};

namespace oru_detail {
// Told of every TORUSaveableObject destroyed on this thread while it is
// pushed (the loader uses it to forget objects that others free).
class TDestroyObserver {
 public:
  virtual void ObjectDestroyed(const TORUSaveableObject* AObject) = 0;

 protected:
  ~TDestroyObserver() = default;
};
void PushDestroyObserver(TDestroyObserver* observer);
void PopDestroyObserver(TDestroyObserver* observer);
}  // namespace oru_detail
