#pragma once
// Small persisted classes for the tree and file tests, registered under
// class keys of their own.

#include <memory>
#include <string>
#include <vector>

#include "model/tree/ORUObject.h"

// A part held outside the children list (like an address).
class TTestPart : public TORUSaveableObject {
 public:
  explicit TTestPart(TORUSaveableObject* AParent = nullptr) : TORUSaveableObject(AParent) {}
  ORU_DECLARE_CLASS_INFO();
  std::string Town;
};

// A node with every property type; holds one part; takes node children.
class TTestRoot : public TORUObject {
 public:
  explicit TTestRoot(TORUObject* AParent = nullptr);
  ~TTestRoot() override;
  ORU_DECLARE_CLASS_INFO();

  void SetORUID(const std::string& AValue) override;  // passes the id to the part
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void PostLoadingInitialisation() override { ++PostLoadingCalls; }
  std::string ShortName() const override { return Title; }
  void ResetScenario() override { Log.push_back("ResetScenario"); }

  TTestPart* Part = nullptr;
  std::string Title;
  int Count = 0;
  int64_t Big = 0;
  double Rate = 0;
  Currency Rent;
  TDateTime When = 0;
  bool Flag = false;
  TValType Kind = vtIRR;
  int PostLoadingCalls = 0;
  std::vector<std::string> Log;

  int Strict() const { return FStrict; }
  void SetStrict(int v);  // raises for negative values

 private:
  int FStrict = 0;
};

// A node that takes node children and resolves PartnerID to an object.
class TTestNode : public TORUObject {
 public:
  explicit TTestNode(TORUObject* AParent = nullptr) : TORUObject(AParent) {}
  ~TTestNode() override;
  ORU_DECLARE_CLASS_INFO();
  void LinkChild(TORUSaveableObject* AChild) override;
  void SetChildren(const TORULoadedObjectList& AList) override;
  std::string ShortName() const override { return Caption; }
  std::string Caption;
  std::string PartnerID;
  TORUSaveableObject* Partner = nullptr;
};

// No class-key row of its own: written under TTestNode's key.
class TTestSubNode : public TTestNode {
 public:
  explicit TTestSubNode(TORUObject* AParent = nullptr) : TTestNode(AParent) {}
  ORU_DECLARE_CLASS_INFO();
  double Extra = 0;
};

// Keys that contain "Tenancy:" and "Accommodation:" (the legacy UnitName key).
class TTestTenancy : public TTestNode {
 public:
  explicit TTestTenancy(TORUObject* AParent = nullptr) : TTestNode(AParent) {}
  ORU_DECLARE_CLASS_INFO();
  std::string UnitAddressName;
  std::string AccUnitName;
};
class TTestAccommodation : public TTestNode {
 public:
  explicit TTestAccommodation(TORUObject* AParent = nullptr) : TTestNode(AParent) {}
  ORU_DECLARE_CLASS_INFO();
  std::string UnitAddressName;
  std::string AccUnitName;
};

// Read under an older key too ("TTestOldCost"), written under "TTestCost".
class TTestCost : public TTestNode {
 public:
  explicit TTestCost(TORUObject* AParent = nullptr) : TTestNode(AParent) {}
  ORU_DECLARE_CLASS_INFO();
  std::string Description;
};

// Declares no class info of its own.
class TTestUndeclared : public TTestNode {
 public:
  explicit TTestUndeclared(TORUObject* AParent = nullptr) : TTestNode(AParent) {}
};

// Valuation-file text read into a tree (the caller owns it) and a tree as text.
std::unique_ptr<TORUSaveableObject> LoadText(const std::string& text);
std::string SaveText(TORUSaveableObject* object);
