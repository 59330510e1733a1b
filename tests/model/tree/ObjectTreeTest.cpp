/*
 * Checks the object tree through the small test classes: identity, the child list, ownership,
 * removal with confirmation, and moving a node between parents. Nodes are made without a parent
 * and join the tree through AddChild, which sets their ParentID. A root frees its children by
 * default. Tests that switch this off keep the node themselves and delete it.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TreeTestClasses.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"

namespace {

TTestNode* NewNode(const std::string& caption) {
  auto* n = new TTestNode(nullptr);
  n->Caption = caption;
  return n;
}

TEST(ObjectTree, IdentityAndExternalReference) {
  TTestRoot root;
  TTestNode node(&root);
  EXPECT_FALSE(root.ORUID().empty());
  EXPECT_NE(root.ORUID(), node.ORUID());
  EXPECT_NE(TORUSaveableObject::GetORUID(), root.ORUID());
  EXPECT_EQ(node.ParentID(), root.ORUID());
  EXPECT_EQ(node.Parent(), &root);
  EXPECT_EQ(root.NumberOfChildren(), 0);  // creating with a parent does not add
  EXPECT_EQ(root.ExternalReference(), root.ORUID());
  root.SetExternalReference("X1");
  root.SetExternalReference("");
  // An empty reference does not stay empty: the object's own id takes its place, even after "X1"
  // was set.
  EXPECT_EQ(root.ExternalReference(), root.ORUID());
  EXPECT_TRUE(root.DestroyChildrenOnFree());
  EXPECT_TRUE(root.ValidateSelf());
  EXPECT_EQ(root.ValidateSelfResult(), TObjectDataErrorSet{odeOK});
}

TEST(ObjectTree, AddMoveAndIndex) {
  TTestRoot root;
  TTestNode* a = NewNode("a");
  TTestNode* b = NewNode("b");
  TTestNode* c = NewNode("c");
  root.AddChild(a, -1);
  root.AddChild(b, -1);
  // Position -1 appends and 0 inserts in front, giving c, a, b. So b has index 2, and index 3 is
  // past the end and yields null.
  root.AddChild(c, 0);
  EXPECT_EQ(root.Child(0), c);
  EXPECT_EQ(root.Child(3), nullptr);
  EXPECT_EQ(b->Index(), 2);
  root.MoveChild(c, 2);
  TStringList names;
  root.GetListOfAllChildren(names);
  EXPECT_EQ(names.CommaText(), "a,b,c");
  EXPECT_EQ(names.Objects(2), c);
  EXPECT_EQ(a->ParentID(), root.ORUID());
  std::unique_ptr<TTestNode> loose(NewNode("x"));
  // The form without a position returns false here, so the unique_ptr remains the owner.
  EXPECT_FALSE(root.AddChild(loose.get()));
}

TEST(ObjectTree, ParentThatDoesNotOwn) {
  auto* child = NewNode("c");
  {
    TTestRoot root;
    root.SetDestroyChildrenOnFree(false);
    root.AddChild(child, -1);
    // A parent that does not own its children leaves Parent null but still records its id.
    EXPECT_EQ(child->Parent(), nullptr);
    EXPECT_EQ(child->ParentID(), root.ORUID());
  }
  delete child;  // not freed by the root
}

TEST(ObjectTree, RemoveAndDestroyWithConfirmation) {
  UserInteractionGuard ui;
  TTestRoot root;
  root.Title = "Root";
  TTestNode* a = NewNode("a");
  TTestNode* b = NewNode("b");
  root.AddChild(a, -1);
  root.AddChild(b, -1);

  // The queued No must leave both the child list and the log untouched.
  ui.Scripted()->QueueAnswer(TModalResult::mrNo);
  EXPECT_FALSE(root.DestroyChild(0, true));
  EXPECT_EQ(ui.Scripted()->Dialogs().back().text, "Remove a from Root?");
  EXPECT_EQ(root.NumberOfChildren(), 2);
  EXPECT_TRUE(root.Log.empty());

  // Nothing is queued for this confirmation, and the removal is expected to go through.
  EXPECT_TRUE(root.DestroyChild(a, true));
  EXPECT_EQ(root.Log, (std::vector<std::string>{"ResetScenario"}));
  root.DestroyChildDontResetScenario(b);
  // Still one entry: the second removal empties the list without another ResetScenario.
  EXPECT_EQ(root.Log.size(), 1u);
  EXPECT_EQ(root.NumberOfChildren(), 0);
  EXPECT_FALSE(root.DestroyChild(0, false));

  // A child whose Parent is another object keeps that Parent.
  TTestRoot other;
  std::unique_ptr<TTestNode> shared(NewNode("s"));
  // Neither root may free the node, since the unique_ptr does.
  other.SetDestroyChildrenOnFree(false);
  root.SetDestroyChildrenOnFree(false);
  root.AddChild(shared.get(), -1);
  shared->SetParent(&other);
  EXPECT_TRUE(root.RemoveReferenceToChild(shared.get(), false));
  EXPECT_EQ(shared->Parent(), &other);
}

TEST(ObjectTree, MemorySize) {
  TTestRoot root;
  // The Part that the root creates is not counted, only the root itself and, below, its child.
  EXPECT_EQ(root.GetMemorySize(), static_cast<int>(sizeof(TTestRoot)));
  root.AddChild(NewNode("a"), -1);
  EXPECT_EQ(root.GetMemorySize(), static_cast<int>(sizeof(TTestRoot) + sizeof(TTestNode)));
}

TEST(ObjectTree, SortOutParentsMovesToTheEndOfTheTargetsParent) {
  TTestRoot root;
  TTestNode* p1 = NewNode("p1");
  TTestNode* p2 = NewNode("p2");
  root.AddChild(p1, -1);
  root.AddChild(p2, -1);
  TTestNode* target = NewNode("t");
  TTestNode* dropped = NewNode("d");
  p1->AddChild(target, -1);
  p2->AddChild(dropped, -1);
  // The target is p1's only child, so the dropped node lands at index 1. It must leave p2's list
  // too, or both parents would free it.
  p1->SortOutParents(dropped, target);
  EXPECT_EQ(p2->NumberOfChildren(), 0);
  EXPECT_EQ(p1->Child(1), dropped);
  EXPECT_EQ(dropped->Parent(), p1);
  EXPECT_EQ(dropped->ParentID(), p1->ORUID());
}

}  // namespace
