#pragma once
// TORUObject: a node of the object tree. It holds an ordered list of
// children, a parent link, notes, an external reference and a settings index.
// With DestroyChildrenOnFree (the default) it owns its children and frees
// them when freed; without it, it only refers to them. A child does not
// remove itself from its parent's list when freed.
//
// C++ note: AddChild, DestroyChild and RemoveReferenceToChild are overloaded;
// a subclass overriding one form adds `using TORUObject::AddChild;` (etc.)
// to keep the others visible.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationsLib.h"

class TStringList;

class TORUObject : public TORUSaveableObject {
 public:
  explicit TORUObject(TORUObject* AParent = nullptr);
  // A run-time node without an ORUID (see TORUSaveableObject); its parent is set when it is added.
  explicit TORUObject(TRunTimeNode ANode);
  ~TORUObject() override;

  static const TORUClassInfo& StaticClassInfo();
  const TORUClassInfo& ClassInfo() const override;

  // ---- published properties
  bool DestroyChildrenOnFree() const { return FDestroyChildrenOnFree; }
  virtual void SetDestroyChildrenOnFree(bool AValue);
  const std::string& Notes() const { return FTexts ? FTexts->Notes : NoText(); }
  void SetNotes(const std::string& AValue);
  int ValuationSettingsIndex() const { return FValuationSettingsIndex; }
  void SetValuationSettingsIndex(int AValue) { FValuationSettingsIndex = AValue; }
  bool NoValuationWarnings() const { return FNoValuationWarnings; }
  void SetNoValuationWarnings(bool AValue) { FNoValuationWarnings = AValue; }
  const std::string& ExternalReference() const { return FTexts ? FTexts->ExternalReference : NoText(); }
  void SetExternalReference(const std::string& AValue);  // empty -> own ORUID

  // ---- public, not stored
  TORUObject* Parent() const { return FParent; }
  // Stores the link; a non-null parent also sets ParentID to its ORUID.
  virtual void SetParent(TORUObject* AParent);
  const TObjectDataErrorSet& ValidateSelfResult() const { return FValidateSelfResult; }

  // ---- virtual operations
  virtual void ResetScenario();
  // Inserts at the index (below 0: at the end).
  virtual bool AddChild(TORUObject* AObject, int AIndex);
  // Drop target: false and nothing done; holding objects override it.
  virtual bool AddChild(TORUObject* AObject);
  virtual bool DestroyChild(int AIndex, bool AConfirm);
  virtual bool DestroyChild(TORUObject* AObject, bool AConfirm);
  virtual int GetMemorySize() const;
  virtual void Clear();  // frees every child whatever DestroyChildrenOnFree says
  virtual void SetVacantUnitDefaults(int AToLetIn, int ALeaseLength);
  virtual bool ValidateSelf();
  virtual std::string ShortName() const;
  virtual std::string DisplayName() const;
  virtual std::string VeryShortDisplayName() const;
  virtual TORUObject* GetObjectToAddSiblingTo(TORUObject* ADropped);
  virtual void PostDragDropActions();
  // Told, up the parent chain, that AObject and its subtree are being freed
  // (sent from the object's destructor). The file's root drops every link to
  // them; a node that is itself being freed passes nothing on, as the root
  // already heard of its whole subtree.
  virtual void ObjectLeavingTree(TORUObject* AObject);

  // ---- tree operations
  bool AddChildNotUsingShortName(TORUObject* AObject, int AIndex);
  void MoveChild(TORUObject* AChild, int ANewIndex);
  int NumberOfChildren() const { return static_cast<int>(FChildren.size()); }
  // Room for iCount children in all, so that adding up to that many moves nothing.
  void ReserveChildren(int iCount) {
    if (iCount > 0) FChildren.reserve(static_cast<size_t>(iCount));
  }
  TORUObject* Child(int AIndex) const;  // null when the index is out of range
  int IndexOfChild(const TORUObject* AChild) const;
  int Index() const;  // position among the parent's children, -1 without a parent
  void GetListOfAllChildren(TStringList& AStrings) const;
  bool RemoveReferenceToChild(int AIndex, bool AConfirm);
  bool RemoveReferenceToChild(TORUObject* AChild, bool AConfirm);
  // Frees the child detached, so nothing up the tree hears of it.
  void DestroyChildDontResetScenario(TORUObject* AObject);
  // Moves the dropped object from its parent to the end of the target's parent.
  void SortOutParents(TORUObject* ADropped, TORUObject* ATarget);

  // Counts every change to any children list of the process (insert, remove,
  // move, free) but those of run-time nodes; caches of tree walks compare it
  // to know they are stale.
  static unsigned long long ChildrenRevision() { return FChildrenRevision; }
  // Counts the changes to this node's own children list; a cache of what its
  // direct children are compares it to know it is stale.
  std::uint32_t OwnChildrenRevision() const { return FOwnChildrenRevision; }

 protected:
  TObjectDataErrorSet FValidateSelfResult;
  bool FDestroyChildrenOnFree = true;
  int FValuationSettingsIndex = 0;
  bool FNoValuationWarnings = false;

 private:
  void InsertChild(TORUObject* AObject, int AIndex);
  // The notes and the external reference live in one block made when the
  // first of them is set, so a run-time node (a period) carries a null pointer.
  struct TTexts {
    std::string Notes;
    std::string ExternalReference;
  };
  static const std::string& NoText();
  // The block to write a text into; null when the text is empty and there is no block yet.
  TTexts* TextsFor(const std::string& AValue);

  void ChildrenChanged() {
    ++FOwnChildrenRevision;
    if (!FRunTimeNode) ++FChildrenRevision;
  }

  static inline unsigned long long FChildrenRevision = 0;
  bool FRunTimeNode = false;
  bool FBeingFreed = false;
  std::uint32_t FOwnChildrenRevision = 0;
  TORUObject* FParent = nullptr;
  std::vector<TORUObject*> FChildren;
  std::unique_ptr<TTexts> FTexts;
};
