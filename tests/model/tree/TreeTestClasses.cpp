/*
 * Defines the small persisted classes that the tree tests load, save and link. Each class
 * describes its properties in a StaticClassInfo table that names its base class, and is registered
 * under its name. Loaded children are handed to their parent through LinkChild, and references by
 * id are resolved in SetChildren. LoadText and SaveText wrap the loader and saver so that tests
 * can work on plain strings.
 */
#include "TreeTestClasses.h"

#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"

namespace {
// The constant exists only so that its initializer adds the rows at program start. TTestOldCost
// and TTestCost both lead to TTestCost, so text with the former name can be tried. TTestSubNode is
// registered below but gets no row here.
const bool kRows = [] {
  AddORUClassKeyRow("TTestRoot", "TTestRoot");
  AddORUClassKeyRow("TTestPart", "TTestPart");
  AddORUClassKeyRow("TTestNode", "TTestNode");
  AddORUClassKeyRow("TTestTenancy", "TTestTenancy");
  AddORUClassKeyRow("TTestAccommodation", "TTestAccommodation");
  AddORUClassKeyRow("TTestOldCost", "TTestCost");
  AddORUClassKeyRow("TTestCost", "TTestCost");
  return true;
}();
}  // namespace

ORU_REGISTER_CLASS(TTestPart);
const TORUClassInfo& TTestPart::StaticClassInfo() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid.
  static const TORUClassInfo info = TORUClassInfo::Make<TTestPart, TORUSaveableObject>(
      "TTestPart", [](TORUPropertyTable<TTestPart>& p) { p.String("Town", &TTestPart::Town); });
  return info;
}

ORU_REGISTER_CLASS(TTestRoot);
const TORUClassInfo& TTestRoot::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TTestRoot, TORUObject>("TTestRoot", [](TORUPropertyTable<TTestRoot>& p) {
        p.String("Title", &TTestRoot::Title);
        p.Integer("Count", &TTestRoot::Count);
        p.Int64("Big", &TTestRoot::Big);
        p.Double("Rate", &TTestRoot::Rate);
        p.Currency("Rent", &TTestRoot::Rent);
        p.Date("When", &TTestRoot::When);
        p.Boolean("Flag", &TTestRoot::Flag);
        p.Enum("Kind", &TTestRoot::Kind);
        // Written through the setter rather than straight to the field, so a negative value raises
        // an exception here as well.
        p.Integer("Strict", &TTestRoot::Strict, &TTestRoot::SetStrict);
        // Declared again: keeps its base position.
        p.String("Notes", &TORUObject::Notes, &TORUObject::SetNotes);
      });
  return info;
}

TTestRoot::TTestRoot(TORUObject* AParent) : TORUObject(AParent) {
  // Made at once, so a root has a part even when none is loaded. A loaded part replaces it in
  // LinkChild.
  Part = new TTestPart(this);
  Title = "Untitled";
}

// The part is held outside the child list, so freeing the children would not reach it.
TTestRoot::~TTestRoot() { delete Part; }

void TTestRoot::SetORUID(const std::string& AValue) {
  TORUObject::SetORUID(AValue);
  // The part stores its parent's id as text, so it must be told when the root takes another one,
  // or it would keep naming the old id.
  if (Part) Part->SetParentID(AValue);
}

void TTestRoot::LinkChild(TORUSaveableObject* AChild) {
  if (auto* part = dynamic_cast<TTestPart*>(AChild)) {
    // The root owns exactly one part, so the present one is freed before the loaded one takes its
    // place.
    delete Part;
    Part = part;
  } else if (auto* node = dynamic_cast<TTestNode*>(AChild)) {
    // Classes derived from TTestNode pass this cast too and are appended in the order they are
    // linked. An object of any other type is not taken.
    AddChild(node, -1);
  }
}

// The part is not a child, so it has to be reported here to be found among the root's objects.
void TTestRoot::GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) { AList.push_back(Part); }

void TTestRoot::SetStrict(int v) {
  // Tested before the assignment, so a refused value leaves the former one in place.
  if (v < 0) throw Exception("Strict must not be negative");
  FStrict = v;
}

ORU_REGISTER_CLASS(TTestNode);
const TORUClassInfo& TTestNode::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TTestNode, TORUObject>("TTestNode", [](TORUPropertyTable<TTestNode>& p) {
        p.String("Caption", &TTestNode::Caption);
        p.String("PartnerID", &TTestNode::PartnerID);
      });
  return info;
}

TTestNode::~TTestNode() = default;

void TTestNode::LinkChild(TORUSaveableObject* AChild) {
  if (auto* node = dynamic_cast<TTestNode*>(AChild)) AddChild(node, -1);
}

void TTestNode::SetChildren(const TORULoadedObjectList& AList) {
  TORUObject::SetChildren(AList);
  // Text can hold only the partner's id, so the pointer is looked up by PartnerID in the list of
  // loaded objects.
  FindObjectByID(AList, PartnerID, Partner);
}

ORU_REGISTER_CLASS(TTestSubNode);
const TORUClassInfo& TTestSubNode::StaticClassInfo() {
  // Names TTestNode as its base, so Caption and PartnerID come from there and only Extra is added.
  static const TORUClassInfo info = TORUClassInfo::Make<TTestSubNode, TTestNode>(
      "TTestSubNode", [](TORUPropertyTable<TTestSubNode>& p) { p.Double("Extra", &TTestSubNode::Extra); });
  return info;
}

ORU_REGISTER_CLASS(TTestTenancy);
const TORUClassInfo& TTestTenancy::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TTestTenancy, TTestNode>("TTestTenancy", [](TORUPropertyTable<TTestTenancy>& p) {
        p.String("UnitAddressName", &TTestTenancy::UnitAddressName);
        p.String("AccUnitName", &TTestTenancy::AccUnitName);
      });
  return info;
}

ORU_REGISTER_CLASS(TTestAccommodation);
// Has the same two unit properties as TTestTenancy, but each class declares its own, as their
// common base TTestNode lacks them.
const TORUClassInfo& TTestAccommodation::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TTestAccommodation, TTestNode>(
      "TTestAccommodation", [](TORUPropertyTable<TTestAccommodation>& p) {
        p.String("UnitAddressName", &TTestAccommodation::UnitAddressName);
        p.String("AccUnitName", &TTestAccommodation::AccUnitName);
      });
  return info;
}

ORU_REGISTER_CLASS(TTestCost);
const TORUClassInfo& TTestCost::StaticClassInfo() {
  static const TORUClassInfo info = TORUClassInfo::Make<TTestCost, TTestNode>(
      "TTestCost", [](TORUPropertyTable<TTestCost>& p) { p.String("Description", &TTestCost::Description); });
  return info;
}

std::unique_ptr<TORUSaveableObject> LoadText(const std::string& text) {
  TStringList lines;
  lines.SetText(text);
  // The loader returns a plain pointer, which is wrapped at once so that the caller owns the
  // loaded object.
  return std::unique_ptr<TORUSaveableObject>(TORUObjectLoader::LoadObject(lines));
}

std::string SaveText(TORUSaveableObject* object) {
  TStringList lines;
  TORUObjectSaver::SaveObject(object, lines);
  return lines.Text();
}
