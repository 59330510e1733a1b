/*
 * Forms the base of a tree of objects, each holding an ordered list of children and a pointer to
 * its parent. FDestroyChildrenOnFree decides whether the list owns its children, which governs
 * both the parent pointer set on insertion and the deletion in the destructor. Changes to the list
 * are reported through ChildrenChanged, and a child to be deleted is taken off the list first. The
 * two texts are kept in a separate block, made only when one of them is first given a value.
 */
#include "model/tree/ORUObject.h"

#include <algorithm>

#include "platform/StringList.h"
#include "platform/UserInteraction.h"

// The parent is recorded here, but the object does not join the parent's list; that takes
// AddChild.
TORUObject::TORUObject(TORUObject* AParent) : TORUSaveableObject(AParent) {
  SetParent(AParent);
  SetDestroyChildrenOnFree(true);
  FValuationSettingsIndex = 0;
  if (TTexts* texts = TextsFor(ORUID())) texts->ExternalReference = ORUID();
}

// Sets neither a parent nor an external reference here, unlike the constructor above.
TORUObject::TORUObject(TRunTimeNode ANode) : TORUSaveableObject(ANode), FRunTimeNode(true) {}

TORUObject::~TORUObject() {
  // Set first, so that ObjectLeavingTree stops here and passes nothing further up while this
  // object goes.
  FBeingFreed = true;
  ChildrenChanged();
  std::vector<TORUObject*> children;
  // The list is emptied before the deletions, so a child's destructor that looks back here meets
  // no half-deleted siblings.
  children.swap(FChildren);
  if (FDestroyChildrenOnFree) {
    for (TORUObject* child : children) delete child;
  }
}

// The table is built once, on the first call. Properties given as a getter and setter pass through
// those methods, while the two given as fields are bound directly.
const TORUClassInfo& TORUObject::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUObject, TORUSaveableObject>("TORUObject", [](TORUPropertyTable<TORUObject>& p) {
        p.Boolean("DestroyChildrenOnFree", &TORUObject::DestroyChildrenOnFree,
                  &TORUObject::SetDestroyChildrenOnFree);
        p.String("Notes", &TORUObject::Notes, &TORUObject::SetNotes);
        p.Integer("ValuationSettingsIndex", &TORUObject::FValuationSettingsIndex);
        p.Boolean("NoValuationWarnings", &TORUObject::FNoValuationWarnings);
        p.String("ExternalReference", &TORUObject::ExternalReference, &TORUObject::SetExternalReference);
      });
  return info;
}

const TORUClassInfo& TORUObject::ClassInfo() const { return StaticClassInfo(); }

void TORUObject::SetDestroyChildrenOnFree(bool AValue) { FDestroyChildrenOnFree = AValue; }

const std::string& TORUObject::NoText() {
  static const std::string empty;
  return empty;
}

// Returns null only when there is no block and the value is empty, in which case there is nothing
// to store. Once the block exists, an empty value is written like any other.
TORUObject::TTexts* TORUObject::TextsFor(const std::string& AValue) {
  if (!FTexts && !AValue.empty()) FTexts = std::make_unique<TTexts>();
  return FTexts.get();
}

void TORUObject::SetNotes(const std::string& AValue) {
  if (TTexts* texts = TextsFor(AValue)) texts->Notes = AValue;
}

void TORUObject::SetExternalReference(const std::string& AValue) {
  // An empty reference falls back to the object's own ORUID.
  const std::string& value = AValue.empty() ? ORUID() : AValue;
  if (TTexts* texts = TextsFor(value)) texts->ExternalReference = value;
}

// A null parent leaves the stored parent ID as it was.
void TORUObject::SetParent(TORUObject* AParent) {
  FParent = AParent;
  if (AParent) SetParentID(AParent->ORUID());
}

void TORUObject::ResetScenario() {}

void TORUObject::ObjectLeavingTree(TORUObject* AObject) {
  if (!FBeingFreed && FParent) FParent->ObjectLeavingTree(AObject);
}

// The children carry no labels: nothing ever reads the short name a child had
// when it was added, and asking for it while a tree is being linked is not safe.
void TORUObject::InsertChild(TORUObject* AObject, int AIndex) {
  // A list that does not own its children leaves them without a parent pointer, yet they still
  // receive this object's ID as parent ID below.
  if (FDestroyChildrenOnFree) {
    AObject->SetParent(this);
  } else {
    AObject->SetParent(nullptr);
  }
  AObject->SetParentID(ORUID());
  const int count = NumberOfChildren();
  // With 3 children, an index of -1 or 7 becomes 3 and appends.
  const int at = (AIndex < 0 || AIndex > count) ? count : AIndex;
  FChildren.insert(FChildren.begin() + at, AObject);
  ChildrenChanged();
}

bool TORUObject::AddChild(TORUObject* AObject, int AIndex) {
  InsertChild(AObject, AIndex);
  return true;
}

bool TORUObject::AddChild(TORUObject*) { return false; }

bool TORUObject::AddChildNotUsingShortName(TORUObject* AObject, int AIndex) {
  InsertChild(AObject, AIndex);
  return true;
}

bool TORUObject::DestroyChild(int AIndex, bool AConfirm) {
  if (AIndex < 0 || AIndex >= NumberOfChildren()) return false;
  TORUObject* child = FChildren[static_cast<size_t>(AIndex)];
  // Declining returns before anything has changed.
  if (AConfirm &&
      UserInteraction().MessageDlg("Remove " + child->DisplayName() + " from " + DisplayName() + "?",
                                   TMsgDlgType::mtConfirmation, mbYesNo) != TModalResult::mrYes) {
    return false;
  }
  // The scenario is reset while the child is still alive and listed.
  ResetScenario();
  FChildren.erase(FChildren.begin() + AIndex);
  ChildrenChanged();
  delete child;
  return true;
}

bool TORUObject::DestroyChild(TORUObject* AObject, bool AConfirm) {
  const int index = IndexOfChild(AObject);
  if (index < 0) return false;
  return DestroyChild(index, AConfirm);
}

// Works without a question or ResetScenario, and clears the child's parent before deleting it.
void TORUObject::DestroyChildDontResetScenario(TORUObject* AObject) {
  const int index = IndexOfChild(AObject);
  if (index < 0) return;
  FChildren.erase(FChildren.begin() + index);
  ChildrenChanged();
  AObject->SetParent(nullptr);
  delete AObject;
}

int TORUObject::GetMemorySize() const {
  int size = static_cast<int>(ClassInfo().InstanceSize());
  for (const TORUObject* child : FChildren) size += child->GetMemorySize();
  return size;
}

// Deletes the children whatever FDestroyChildrenOnFree says.
void TORUObject::Clear() {
  ChildrenChanged();
  std::vector<TORUObject*> children;
  children.swap(FChildren);
  for (TORUObject* child : children) delete child;
}

void TORUObject::SetVacantUnitDefaults(int AToLetIn, int ALeaseLength) {
  for (TORUObject* child : FChildren) child->SetVacantUnitDefaults(AToLetIn, ALeaseLength);
}

bool TORUObject::ValidateSelf() {
  FValidateSelfResult = TObjectDataErrorSet{odeOK};
  return true;
}

// The three names form a chain of fallbacks, ending in this empty string.
std::string TORUObject::ShortName() const { return ""; }
std::string TORUObject::DisplayName() const { return ShortName(); }
std::string TORUObject::VeryShortDisplayName() const { return DisplayName(); }
TORUObject* TORUObject::GetObjectToAddSiblingTo(TORUObject*) { return nullptr; }
void TORUObject::PostDragDropActions() {}

void TORUObject::MoveChild(TORUObject* AChild, int ANewIndex) {
  const int from = IndexOfChild(AChild);
  if (from < 0) return;
  TORUObject* entry = FChildren[static_cast<size_t>(from)];
  FChildren.erase(FChildren.begin() + from);
  const int count = NumberOfChildren();
  // The index counts positions after the removal: in A, B, C, D, moving A to 2 gives B, C, A, D.
  const int to = (ANewIndex < 0 || ANewIndex > count) ? count : ANewIndex;
  FChildren.insert(FChildren.begin() + to, entry);
  ChildrenChanged();
}

TORUObject* TORUObject::Child(int AIndex) const {
  if (AIndex < 0 || AIndex >= NumberOfChildren()) return nullptr;
  return FChildren[static_cast<size_t>(AIndex)];
}

// Compares pointers, not contents, and gives the first match.
int TORUObject::IndexOfChild(const TORUObject* AChild) const {
  for (size_t i = 0; i < FChildren.size(); ++i) {
    if (FChildren[i] == AChild) return static_cast<int>(i);
  }
  return -1;
}

// Searches the parent's list on each call, and gives -1 also when the parent does not list this
// object.
int TORUObject::Index() const { return FParent ? FParent->IndexOfChild(this) : -1; }

void TORUObject::GetListOfAllChildren(TStringList& AStrings) const {
  AStrings.Clear();
  for (TORUObject* child : FChildren) AStrings.AddObject(child->ShortName(), child);
}

bool TORUObject::RemoveReferenceToChild(int AIndex, bool AConfirm) {
  if (AIndex < 0 || AIndex >= NumberOfChildren()) return false;
  TORUObject* child = FChildren[static_cast<size_t>(AIndex)];
  if (AConfirm && UserInteraction().MessageDlg("Remove " + child->ShortName() + " from " + ShortName() + "?",
                                               TMsgDlgType::mtConfirmation, mbYesNo) != TModalResult::mrYes) {
    return false;
  }
  // A child listed here but belonging to another parent keeps that parent. The child is not
  // deleted, so the caller must see to it.
  if (child->Parent() == this) child->SetParent(nullptr);
  FChildren.erase(FChildren.begin() + AIndex);
  ChildrenChanged();
  return true;
}

bool TORUObject::RemoveReferenceToChild(TORUObject* AChild, bool AConfirm) {
  const int index = IndexOfChild(AChild);
  if (index < 0) return false;
  return RemoveReferenceToChild(index, AConfirm);
}

void TORUObject::SortOutParents(TORUObject* ADropped, TORUObject* ATarget) {
  if (!ADropped || !ATarget) return;
  // The old link is removed first, without a question, so the object is not listed twice when both
  // share a parent; it then moves to the end of that list, not beside the target. When the target
  // has no parent, the dropped object ends up with none.
  if (TORUObject* oldParent = ADropped->Parent()) oldParent->RemoveReferenceToChild(ADropped, false);
  TORUObject* newParent = ATarget->Parent();
  ADropped->SetParent(newParent);
  if (newParent) newParent->AddChild(ADropped, -1);
}
