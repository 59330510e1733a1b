/*
 * Saves object trees as sectioned text, reads them back, copies them and turns single property
 * values into text and back. Each fixture test works on real files in a scratch folder, on text
 * through Load and Save, or on the class-key table; the tests after the fixture call the text
 * parser and property converters directly. The tests that load or save first take a
 * UserInteractionGuard, whose scripted object records messages, dialogs and progress for the
 * assertions. A saved file ends in a FileCreated line taken from the clock, so comparisons of
 * whole files cut that line off or fix the time.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "TreeTestClasses.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "model/tree/ORUPropertyText.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

// GoogleTest constructs a fixture object for each test, so dir_ is built anew each time and file
// names such as a.okf need to be distinct only within one test.
class ValuationFile : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running. With an empty folder name, Path
  // would give a bare relative name and the tests would write into the working directory.
  void SetUp() override { ASSERT_FALSE(dir_.Path().empty()); }
  std::string Path(const std::string& name) const { return (dir_.Path() / name).string(); }

  // Binary mode keeps CR LF pairs and the BOM as they are on disk; in text mode Windows would turn
  // CR LF into LF and the layout checks would fail. A file that cannot be opened gives an empty
  // string.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // If the line is absent, find gives npos and substr returns the bytes unchanged.
  static std::string WithoutFileCreated(const std::string& bytes) {
    return bytes.substr(0, bytes.find("FileCreated="));
  }
  // Loads text; the caller owns the result.
  static std::unique_ptr<TORUSaveableObject> Load(const std::string& text) { return LoadText(text); }
  static std::string Save(TORUSaveableObject* object) { return SaveText(object); }

  // Root with every property type, its part, and nodes (a sub-node, a
  // tenancy and a cost among them) that refer to each other by id.
  static std::unique_ptr<TTestRoot> BuildTree() {
    auto root = std::make_unique<TTestRoot>(nullptr);
    root->Title = "Caf\xC3\xA9 \"Estate\", Exeter";
    // Holds a real CR LF as well as a backslash followed by the letter n. The saved form must keep
    // the two apart, so the break becomes the characters \r\n and the existing backslash is
    // doubled.
    root->SetNotes("line one\r\nline two\\n end");
    root->Count = -42;
    // Beyond the 32-bit range, so a narrowing anywhere on the way to the file or back changes the
    // number.
    root->Big = 9000000000LL;
    root->Rate = 0.000001;
    // The raw amount counts ten-thousandths: 125000 is 12.5, which is the text the saved file must
    // show.
    root->Rent = Currency::FromRaw(125000);
    root->When = 45306.5;
    root->Flag = true;
    root->Kind = vtTrad;
    root->SetStrict(7);
    // Ordinary text that begins with the prefix the file uses to mark escaped values. It comes
    // back whole only if the reader can tell it from a real mark.
    root->Part->Town = "#ml#Exeter";
    auto* a = new TTestNode(nullptr);
    a->Caption = "A";
    root->AddChild(a, -1);
    auto* sub = new TTestNode(nullptr);
    sub->Caption = "Sub";
    a->AddChild(sub, -1);
    auto* ten = new TTestTenancy(nullptr);
    ten->UnitAddressName = "Unit 1";
    // Points across branches, to a node under A, while the cost below points up to the root.
    // Loading must turn both ids into pointers, whatever the nesting.
    ten->PartnerID = sub->ORUID();
    root->AddChild(ten, -1);
    auto* cost = new TTestCost(nullptr);
    cost->Description = "Repairs";
    cost->PartnerID = root->ORUID();
    ten->AddChild(cost, -1);
    return root;
  }

 private:
  kestro_test::TempFolder dir_{"kestro_tree"};
};

TEST_F(ValuationFile, SavesLoadsAndSavesAgainByteForByte) {
  UserInteractionGuard ui;
  FormatSettingsGuard locale;
  FormatSettings().DecimalSeparator = ',';  // files keep the full stop
  FormatSettings().ThousandSeparator = '.';
  // Half a day past midnight, so FileCreated must read 01/03/2024 12:00:00 in the first file.
  ClockGuard clock(EncodeDate(2024, 3, 1) + 0.5);

  auto tree = BuildTree();
  TORUObjectSaver::SaveObject(tree.get(), Path("a.okf"));
  // LoadObject hands over a bare pointer that the caller must delete, so it goes straight into a
  // unique_ptr.
  std::unique_ptr<TORUSaveableObject> loaded(TORUObjectLoader::LoadObject(Path("a.okf")));
  ASSERT_NE(loaded, nullptr);
  // Without this step both saves would carry the same FileCreated line, and the check below that
  // the files differ would fail.
  clock.Fixed()->Advance(1);
  TORUObjectSaver::SaveObject(loaded.get(), Path("b.okf"));

  const std::string first = ReadBytes(Path("a.okf"));
  const std::string second = ReadBytes(Path("b.okf"));
  EXPECT_EQ(WithoutFileCreated(first), WithoutFileCreated(second));
  EXPECT_NE(first, second);  // the FileCreated line differs
  EXPECT_TRUE(ui.Scripted()->Messages().empty());

  // Layout: BOM, an empty line, sections in depth-first order, CRLF only.
  EXPECT_EQ(first.rfind("\xEF\xBB\xBF\r\n[TTestRoot:" + tree->ORUID() + "]\r\n", 0), 0u);
  // Checks the pairing from both sides: an LF needs a CR before it and a CR needs an LF after it.
  // The bounds are tested first, so neither end of the string is overrun.
  for (size_t i = 0; i < first.size(); ++i) {
    if (first[i] == '\n') {
      ASSERT_TRUE(i > 0 && first[i - 1] == '\r') << "bare LF at " << i;
    }
    if (first[i] == '\r') {
      ASSERT_TRUE(i + 1 < first.size() && first[i + 1] == '\n') << "bare CR at " << i;
    }
  }
  EXPECT_NE(first.find("\r\n\r\nFileCreated=01/03/2024 12:00:00\r\n"), std::string::npos);
  // Cuts at the blank line before the part's section, which leaves the BOM and the whole root
  // section without its closing line break.
  const std::string rootSection = first.substr(0, first.find("\r\n\r\n[TTestPart:"));
  // Pins the order of the lines as well as their text: the inherited properties come first, then
  // those of TTestRoot. Empty values are written too (Name, ParentID). Rate, Rent and When keep
  // the full stop although the separators were swapped above, and 0.000001 takes the form 1E-6.
  const std::string expected =
      "\xEF\xBB\xBF\r\n[TTestRoot:" + tree->ORUID() + "]\r\nName=\r\nTag=0\r\nORUID=" + tree->ORUID() +
      "\r\nParentID=\r\nDestroyChildrenOnFree=True\r\nNotes=#ml#line one\\r\\nline two\\\\n end\r\n"
      "ValuationSettingsIndex=0\r\nNoValuationWarnings=False\r\nExternalReference=" +
      tree->ORUID() +
      "\r\nTitle=Caf\xC3\xA9 \"Estate\", Exeter\r\nCount=-42\r\nBig=9000000000\r\nRate=1E-6\r\nRent=12.5\r\n"
      "When=45306.5\r\nFlag=True\r\nKind=vtTrad\r\nStrict=7";
  EXPECT_EQ(rootSection, expected);
  const size_t part = first.find("[TTestPart:"), nodeA = first.find("Caption=A\r\n"),
               sub = first.find("Caption=Sub\r\n"), ten = first.find("[TTestTenancy:"),
               cost = first.find("[TTestCost:");
  // The part comes before the children, and A's own child comes before A's next sibling, which is
  // what depth-first means here.
  EXPECT_TRUE(part < nodeA && nodeA < sub && sub < ten && ten < cost);

  // The tree that came back.
  auto* root = dynamic_cast<TTestRoot*>(loaded.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ORUID(), tree->ORUID());
  EXPECT_EQ(root->Notes(), tree->Notes());
  EXPECT_EQ(root->Part->Town, "#ml#Exeter");
  EXPECT_EQ(root->Part->ParentID(), root->ORUID());
  EXPECT_EQ(root->Rent, tree->Rent);
  EXPECT_EQ(root->Strict(), 7);
  // The hook must run once for the whole load; a second run would apply any initialisation twice.
  EXPECT_EQ(root->PostLoadingCalls, 1);
  ASSERT_EQ(root->NumberOfChildren(), 2);
  auto* subNode = dynamic_cast<TTestNode*>(root->Child(0)->Child(0));
  ASSERT_NE(subNode, nullptr);
  EXPECT_EQ(subNode->Caption, "Sub");
  auto* tenancy = dynamic_cast<TTestTenancy*>(root->Child(1));
  ASSERT_NE(tenancy, nullptr);
  // Partner is compared by address: the saved id has to resolve to the object of the loaded tree,
  // not to the node in the tree it was saved from.
  EXPECT_EQ(tenancy->Partner, subNode);
  EXPECT_EQ(tenancy->Parent(), root);
  EXPECT_EQ(dynamic_cast<TTestNode*>(tenancy->Child(0))->Partner, root);
}

TEST_F(ValuationFile, ALargeTreeIsWrittenAsItsLinesInPieces) {
  UserInteractionGuard ui;
  ClockGuard clock(EncodeDate(2024, 3, 1) + 0.5);
  // Some megabytes of text, so the file goes out in several pieces.
  auto tree = BuildTree();
  // The captions alone bring 897,000 letters: twenty rounds of lengths 0 to 299. Section headings
  // and the other properties carry the file past the million bytes checked below.
  for (int i = 0; i < 6000; ++i) {
    auto* node = new TTestNode(nullptr);
    node->Caption = "Node " + std::to_string(i) + std::string(static_cast<size_t>(i % 300), 'x');
    tree->Child(0)->AddChild(node, -1);
  }
  TStringList lines;
  // This overload gives only the object's lines. The blank line and FileCreated are added by hand,
  // and the BOM at the comparison, to match what the file overload writes. The fixed clock makes
  // both FileCreated texts equal.
  TORUObjectSaver::SaveObject(tree.get(), lines);
  lines.Add("");
  lines.Add("FileCreated=" + DateTimeToStr(Now()));
  TORUObjectSaver::SaveObject(tree.get(), Path("large.okf"));
  const std::string bytes = ReadBytes(Path("large.okf"));
  EXPECT_GT(bytes.size(), 1000000u);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would print both texts, megabytes of them, on a
  // mismatch.
  EXPECT_TRUE(bytes == "\xEF\xBB\xBF" + lines.Text()) << "the file differs from the object's lines";
  // No temporary file may be left beside the target once the save has finished.
  EXPECT_FALSE(std::filesystem::exists(Path("large.okf.tmp~")));
}

TEST_F(ValuationFile, EveryBuiltClassRoundTrips) {
  UserInteractionGuard ui;
  int tried = 0;
  const auto& rows = ORUClassKeyTable();
  // Stops after row 54, TORUFixedUpliftList, or earlier if the table is shorter. Rows whose class
  // is not registered or cannot be created are passed over, so tried counts the rows really
  // exercised.
  for (size_t r = 0; r < 55 && r < rows.size(); ++r) {
    const TORUClassInfo* info = FindRegisteredORUClass(rows[r].ClassName);
    if (!info || !info->CanCreate()) continue;
    ++tried;
    std::unique_ptr<TORUSaveableObject> object(info->CreateInstance());
    const std::string text = Save(object.get());
    auto back = Load(text);
    ASSERT_NE(back, nullptr) << rows[r].ClassName;
    EXPECT_EQ(back->ClassName(), info->ClassName());
    // Comparing the second text with the first covers the written properties without naming them,
    // so a property that is saved but not restored to the same value shows up here.
    EXPECT_EQ(Save(back.get()), text) << rows[r].ClassName;
  }
  EXPECT_TRUE(ui.Scripted()->Messages().empty());
  // Classes this program never names are still linked and registered.
  for (const char* name :
       {"TORUValuationSettingsManager", "TORUGrowth", "TORUERV", "TORUTenancyValuationSettings"})
    EXPECT_NE(FindRegisteredORUClass(name), nullptr) << name;
  // If the loop skipped nearly all rows it would pass without proving anything; this sets a floor.
  EXPECT_GE(tried, 10) << "built classes of the class-key table round-tripped";
}

TEST_F(ValuationFile, ClassKeyTable) {
  const auto& rows = ORUClassKeyTable();
  ASSERT_GE(rows.size(), 55u);
  EXPECT_STREQ(rows[10].Key, "TORUCost");
  EXPECT_STREQ(rows[10].ClassName, "TORUAdvancedCost");
  EXPECT_STREQ(rows[54].Key, "TORUFixedUpliftList");

  // Writing takes the last row of the class, else the nearest base with a row.
  const TORUClassInfo cost("TORUAdvancedCost", nullptr, typeid(int), 0, nullptr);
  // The second argument is the base class, which is how the assignment event below reaches the row
  // of TORUEvent. The infos share one type and have no factory, so the differing answers come from
  // the names and the base chain.
  const TORUClassInfo event("TORUEvent", nullptr, typeid(int), 0, nullptr);
  const TORUClassInfo assignment("TORUAssignmentEvent", &event, typeid(int), 0, nullptr);
  const TORUClassInfo stray("TStray", nullptr, typeid(int), 0, nullptr);
  EXPECT_EQ(ClassKeyFor(cost), "TORUAdvancedCost");
  EXPECT_EQ(ClassKeyFor(assignment), "TORUEvent");
  // Neither the class nor a base has a row, so there is no key to write and the call raises
  // instead of inventing one.
  EXPECT_THROW(ClassKeyFor(stray), Exception);

  try {
    ClassInfoForKey("torucost");  // letter case is significant
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unknown class key \"torucost\"");
  }
  // Takes the first row whose class is not registered. Such a key is known to the table and must
  // still be refused. If all classes are registered, nothing is checked here.
  for (const auto& row : rows) {
    if (!FindRegisteredORUClass(row.ClassName)) {
      EXPECT_THROW(ClassInfoForKey(row.Key), Exception) << row.Key;
      break;
    }
  }
}

TEST_F(ValuationFile, LegacyKeysReadAndWriteBackUnderTheCurrentKey) {
  UserInteractionGuard ui;
  auto cost = Load("[TTestOldCost:C1]\nORUID=C1\nDescription=Old\n");
  ASSERT_NE(dynamic_cast<TTestCost*>(cost.get()), nullptr);
  // Searching backwards from position 0 can match only at the very start, so this is a "starts
  // with" test. The text form opens with the empty line but carries no BOM.
  EXPECT_EQ(Save(cost.get()).rfind("\r\n[TTestCost:C1]\r\n", 0), 0u);

  // A class without a row of its own goes under its base's key and comes back as the base.
  TTestSubNode sub;
  sub.Extra = 1e20;
  // The section takes the base's key, yet Extra, which only the sub-class declares, is still
  // written into it. On reading, the key decides the class, so a TTestNode comes back.
  const std::string subText = Save(&sub);
  EXPECT_NE(subText.find("[TTestNode:" + sub.ORUID() + "]\r\n"), std::string::npos);
  EXPECT_NE(subText.find("\r\nExtra=1E20\r\n"), std::string::npos);
  EXPECT_EQ(Load(subText)->ClassName(), "TTestNode");

  // A class that declares no class info of its own is refused.
  TTestUndeclared undeclared;
  EXPECT_THROW(Save(&undeclared), Exception);

  // The old UnitName key lands in a different property for each class: UnitAddressName for a
  // tenancy, AccUnitName for an accommodation. The key matches in any letter case, and of two such
  // lines the first wins, so "second" is dropped.
  auto tenancy = Load("[TTestTenancy:T1]\nORUID=T1\nunitname=Unit 9\nUnitName=second\n");
  EXPECT_EQ(dynamic_cast<TTestTenancy*>(tenancy.get())->UnitAddressName, "Unit 9");
  auto acc = Load("[TTestAccommodation:A1]\nORUID=A1\nUnitName=Shop\n");
  EXPECT_EQ(dynamic_cast<TTestAccommodation*>(acc.get())->AccUnitName, "Shop");
  EXPECT_EQ(dynamic_cast<TTestAccommodation*>(acc.get())->UnitAddressName, "");

  // The real legacy row, once the advanced cost is built.
  if (FindRegisteredORUClass("TORUAdvancedCost")) {
    auto real = Load("[TORUCost:R1]\nORUID=R1\n");
    EXPECT_EQ(real->ClassName(), "TORUAdvancedCost");
    EXPECT_EQ(Save(real.get()).rfind("\r\n[TORUAdvancedCost:R1]\r\n", 0), 0u);
  }
}

TEST_F(ValuationFile, ReadingRulesAndBadValues) {
  UserInteractionGuard ui;
  // Each line tries one rule. Lines before the first section and the Locale section leave the root
  // alone, so its Count of 5 never arrives. Spaces around headings, keys and values are trimmed,
  // and keys match in any letter case. Big and ValuationSettingsIndex hold numbers too large for
  // their types.
  const std::string text =
      "ignored=before any section\n"
      "[Locale]\nORUID=L\nCount=5\n"
      " [TTestRoot:R1] \n"
      "; a comment\n"
      "oruid = R1\n"
      "Title=\n"
      "Count=abc\n"
      "Kind=vtNope\n"
      "Flag=maybe\n"
      "Strict=-1\n"
      "Big=99999999999999999999\n"
      "ValuationSettingsIndex=99999999999\n"
      "Rate=1,5\n"
      "Rate=2,5\n"
      "When=1,234.5\n"
      "Rent=3,25\n"
      "NoSuchKey=1\n"
      "FileCreated=01/03/2024\n"
      "  flag =  true  \n";
  auto object = Load(text);
  auto* root = dynamic_cast<TTestRoot*>(object.get());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->ORUID(), "R1");
  EXPECT_EQ(root->Title, "Untitled");  // an empty value is not applied
  EXPECT_EQ(root->Count, 0);
  EXPECT_EQ(root->Kind, vtIRR);
  // SetStrict raises for -1; the loader must catch that, report the line as a bad value and carry
  // on with the next one.
  EXPECT_EQ(root->Strict(), 0);
  // A comma is not the file's decimal point: the values are refused, not guessed.
  EXPECT_EQ(root->Rate, TTestRoot().Rate);
  EXPECT_EQ(root->Rent, TTestRoot().Rent);
  // Flag=maybe was refused, but the later line "flag = true" is still applied: a bad value does
  // not close its property to further lines.
  EXPECT_TRUE(root->Flag);
  // The whole list is compared, in file order. It therefore also proves that the empty Title, the
  // unknown NoSuchKey and the FileCreated line are passed over without a message, and that both
  // bad Rate lines are reported.
  EXPECT_EQ(ui.Scripted()->Messages(),
            (std::vector<std::string>{
                "TTestRoot; Count; abc", "TTestRoot; Kind; vtNope", "TTestRoot; Flag; maybe",
                "TTestRoot; Strict; -1", "TTestRoot; Big; 99999999999999999999",
                "TTestRoot; ValuationSettingsIndex; 99999999999", "TTestRoot; Rate; 1,5",
                "TTestRoot; Rate; 2,5", "TTestRoot; When; 1,234.5", "TTestRoot; Rent; 3,25"}));
}

// Money and numbers in any form but the file's own are reported and leave the
// value as it was: "10,000" is never read as 10 (nor as ten thousand).
TEST_F(ValuationFile, NumbersOutsideTheFileFormAreBadValues) {
  struct Row {
    const char* name;
    const char* line;
    const char* message;
  } rows[] = {
      {"money with a thousands comma", "Rent=10,000", "TTestRoot; Rent; 10,000"},
      {"money with a decimal comma", "Rent=12,5", "TTestRoot; Rent; 12,5"},
      {"number with a thousands comma", "Rate=1,000", "TTestRoot; Rate; 1,000"},
      {"date with a decimal comma", "When=45306,5", "TTestRoot; When; 45306,5"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Created inside the loop so that each row starts with an empty message list; otherwise the
    // messages of earlier rows would add up.
    UserInteractionGuard ui;
    auto object = Load(std::string("[TTestRoot:R]\nORUID=R\n") + r.line + "\n");
    const auto& root = dynamic_cast<const TTestRoot&>(*object);
    // Supplies the default values, so the checks hold whatever the constructor sets.
    const TTestRoot fresh;
    EXPECT_EQ(root.Rent, fresh.Rent);
    EXPECT_EQ(root.Rate, fresh.Rate);
    EXPECT_EQ(root.When, fresh.When);
    EXPECT_EQ(ui.Scripted()->Messages(), std::vector<std::string>{r.message});
  }
}

TEST_F(ValuationFile, LoadFailuresFreeEverything) {
  UserInteractionGuard ui;
  // In the first and last cases a valid root comes before the faulty section, so the load has to
  // give up although part of the text is good. Locale does not count as an object, which is why a
  // file with nothing else is refused as empty.
  struct Case {
    const char* name;
    const char* text;
    const char* message;
  } cases[] = {
      {"no ORUID", "[TTestRoot:R]\nORUID=R\n[TTestNode:N]\nCaption=x\n",
       "The section [TTestNode:N] has no ORUID"},
      {"no sections", "Title=x\n", "The file holds no objects"},
      {"only Locale", "[Locale]\nx=1\n", "The file holds no objects"},
      {"unknown key", "[TTestRoot:R]\nORUID=R\n[TNope:N]\nORUID=N\nParentID=R\n",
       "Unknown class key \"TNope\""},
  };
  for (const auto& c : cases) {
    try {
      Load(c.text);
      // Reached only if nothing was raised. It records the failure without leaving the loop, so
      // the other cases still run.
      ADD_FAILURE() << c.name;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.message) << c.name;
    }
  }
  // An object whose parent is missing is dropped with the load (no leak).
  auto root = Load("[TTestRoot:R]\nORUID=R\n[TTestNode:N]\nORUID=N\nParentID=missing\n");
  EXPECT_EQ(dynamic_cast<TTestRoot*>(root.get())->NumberOfChildren(), 0);
}

TEST_F(ValuationFile, DuplicateIDsNeverMislink) {
  UserInteractionGuard ui;
  // The ids X and x count as the same, since letter case is ignored. References go by position: M
  // stands before the second holder and belongs to the first, while M2 stands after it, so its
  // ParentID and its PartnerID both mean the second.
  const std::string text =
      "[TTestRoot:R]\nORUID=R\n"
      "[TTestNode:X]\nORUID=X\nParentID=R\nCaption=first\n"
      "[TTestNode:M]\nORUID=M\nParentID=X\nCaption=first child\nPartnerID=X\n"
      "[TTestNode:x]\nORUID=x\nParentID=R\nCaption=second\n"
      "[TTestNode:M2]\nORUID=M2\nParentID=x\nCaption=second child\nPartnerID=X\n";
  auto object = Load(text);
  auto* root = dynamic_cast<TTestRoot*>(object.get());
  ASSERT_EQ(root->NumberOfChildren(), 2);
  auto* first = dynamic_cast<TTestNode*>(root->Child(0));
  auto* second = dynamic_cast<TTestNode*>(root->Child(1));
  EXPECT_EQ(first->ORUID(), "X");
  EXPECT_NE(second->ORUID(), "X");
  ASSERT_EQ(first->NumberOfChildren(), 1);
  ASSERT_EQ(second->NumberOfChildren(), 1);
  EXPECT_EQ(static_cast<TTestNode*>(first->Child(0))->Caption, "first child");
  EXPECT_EQ(static_cast<TTestNode*>(first->Child(0))->Partner, first);
  EXPECT_EQ(static_cast<TTestNode*>(second->Child(0))->Caption, "second child");
  EXPECT_EQ(static_cast<TTestNode*>(second->Child(0))->Partner, second);
  // The child's own ParentID must follow the replacement id; if it kept x, the next save and load
  // would hang the child on the first node.
  EXPECT_EQ(second->Child(0)->ParentID(), second->ORUID());
  ASSERT_EQ(ui.Scripted()->Dialogs().size(), 1u);
  // The message quotes the id as the later section spells it, in lower case.
  EXPECT_EQ(ui.Scripted()->Dialogs()[0].text,
            "The file holds more than one object with the ID x; the later one "
            "has been given the new ID " +
                second->ORUID() + ".");
}

TEST_F(ValuationFile, ModifiedTestMissingFileAndProgress) {
  UserInteractionGuard ui;
  auto tree = BuildTree();
  // A file that does not exist counts as modified, since nothing on disk matches the object.
  EXPECT_TRUE(TORUObjectSaver::HasObjectBeenModifiedFromFile(tree.get(), Path("none.okf")));
  TORUObjectSaver::SaveObject(tree.get(), Path("m.okf"));
  EXPECT_FALSE(TORUObjectSaver::HasObjectBeenModifiedFromFile(tree.get(), Path("m.okf")));
  tree->Count = 43;
  EXPECT_TRUE(TORUObjectSaver::HasObjectBeenModifiedFromFile(tree.get(), Path("m.okf")));

  EXPECT_EQ(TORUObjectLoader::LoadObject(Path("none.okf")), nullptr);
  // One dialog in all, so the modified test above, asked about the same missing path, raised none.
  ASSERT_EQ(ui.Scripted()->Dialogs().size(), 1u);
  EXPECT_EQ(ui.Scripted()->Dialogs()[0].text, "File " + Path("none.okf") + " does not exist");
  EXPECT_EQ(ui.Scripted()->Dialogs()[0].type, TMsgDlgType::mtError);

  TORUObjectLoader loader;
  loader.HideProgressBar = true;
  // The result belongs to the caller and is deleted at once, since only the progress log matters
  // here.
  delete loader.LoadORUObjects(Path("m.okf"));
  EXPECT_TRUE(ui.Scripted()->ProgressLog().empty());
  loader.HideProgressBar = false;
  delete loader.LoadORUObjects(Path("m.okf"));
  EXPECT_FALSE(ui.Scripted()->ProgressLog().empty());
  // The progress display must be closed again by the time the load returns.
  EXPECT_FALSE(ui.Scripted()->ProgressActive());
}

TEST_F(ValuationFile, CopyGivesNewIDsInsideTheSubtreeOnly) {
  UserInteractionGuard ui;
  auto tree = BuildTree();
  auto* tenancy = static_cast<TTestNode*>(tree->Child(1));
  auto* cost = static_cast<TTestNode*>(tenancy->Child(0));
  // Rewires the tree so that one reference stays inside the copied subtree (cost to tenancy) and
  // one leaves it (tenancy to root). The first must follow the copy and the second must keep its
  // old id.
  cost->PartnerID = tenancy->ORUID();
  tenancy->PartnerID = tree->ORUID();
  std::unique_ptr<TORUSaveableObject> copy(TORUObjectCopier::CopyObject(tenancy));
  auto* copied = dynamic_cast<TTestTenancy*>(copy.get());
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->ORUID(), tenancy->ORUID());
  EXPECT_EQ(copied->ParentID(), tree->ORUID());  // still names the parent, which does not hold it
  EXPECT_EQ(tree->NumberOfChildren(), 2);
  EXPECT_EQ(copied->PartnerID, tree->ORUID());
  EXPECT_EQ(copied->UnitAddressName, "Unit 1");
  ASSERT_EQ(copied->NumberOfChildren(), 1);
  auto* copiedCost = static_cast<TTestNode*>(copied->Child(0));
  EXPECT_NE(copiedCost->ORUID(), cost->ORUID());
  EXPECT_EQ(copiedCost->ParentID(), copied->ORUID());
  // Resolves to the copied tenancy; pointing at the original would tie the copy to the tree it was
  // taken from.
  EXPECT_EQ(copiedCost->Partner, copied);
}

TEST_F(ValuationFile, ReadsOlderEncodings) {
  UserInteractionGuard ui;
  // In Windows-1252 the byte E9 is an accented e, but followed by CR it is not valid UTF-8, so a
  // reader can tell the encodings apart without a BOM. All three files must give the same UTF-8
  // title.
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {
      {"windows-1252", "[TTestRoot:R]\r\nORUID=R\r\nTitle=Caf\xE9\r\n"},
      {"utf-8 without BOM", "[TTestRoot:R]\nORUID=R\nTitle=Caf\xC3\xA9\n"},
      {"utf-8 with BOM", "\xEF\xBB\xBF[TTestRoot:R]\r\nORUID=R\r\nTitle=Caf\xC3\xA9\r\n"},
  };
  for (const auto& f : files) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded. Opening it again empties what the previous case wrote.
    std::ofstream(Path("old.okf"), std::ios::binary) << f.bytes;
    std::unique_ptr<TORUSaveableObject> object(TORUObjectLoader::LoadObject(Path("old.okf")));
    ASSERT_NE(object, nullptr) << f.name;
    EXPECT_EQ(static_cast<TTestRoot*>(object.get())->Title, "Caf\xC3\xA9") << f.name;
  }
}

// Each section as "[name]" and its lines as "key=value;" or "|text;".
std::string Dump(const TORUFileText& file) {
  std::string out;
  for (const TORUFileSection& section : file) {
    out += "[" + std::string(section.Name) + "]";
    for (const TORUFileLine& line : section.Lines()) {
      // A line without an equals sign has its text in Value, so "last" shows as "|last;", while
      // "=v" has an empty key and shows as "=v;".
      out += line.HasEquals ? std::string(line.Key) + "=" + std::string(line.Value)
                            : "|" + std::string(line.Value);
      out += ";";
    }
  }
  return out;
}

TEST(ValuationFileText, ReadingRules) {
  // A second CR before CR LF only makes a blank line, which is dropped like comments and lines
  // ahead of the first section. A heading needs its closing bracket: "[x" is an ordinary line,
  // whereas "[]" opens a section with an empty name.
  struct Case {
    const char* name;
    const char* text;
    const char* sections;
  } cases[] = {
      {"CR LF, as written", "\r\n[A:1]\r\nx=1\r\ny = 2 \r\n", "[A:1]x=1;y=2;"},
      {"LF, no break after the last line", "[A:1]\nx=1\nlast", "[A:1]x=1;|last;"},
      {"lone CR, and CR CR LF", "[A:1]\rx=1\r\r\ny=\r", "[A:1]x=1;y=;"},
      {"lines before the first section, blanks, comments", "k=v\n\n;c=1\n  [ B:2 ]  \r\n\tz=a=b\n",
       "[B:2]z=a=b;"},
      {"an empty name; an open bracket only", "[]\n[x\n=v\n", "[]|[x;=v;"},
      {"nothing", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Dump(ParseValuationFileText(c.text)), c.sections) << c.name;
  }

  // The views outlive a move of the text, and kept replacements with it.
  TORUFileText file =
      ParseValuationFileText(std::string("[A:1]\nORUID=1\nlong=") + std::string(100, 'v') + "\n");
  // Keep stores the new text in the file object, so the section's Body can point at it. At ten
  // characters it fits the small buffer inside a std::string of the common libraries, where moving
  // the string moves the characters too and would leave a plain view dangling.
  file[0].Body = file.Keep("ORUID=two\n");
  TORUFileText moved = std::move(file);
  // Finds the key in any letter case, and in the replacement body rather than the parsed one. The
  // optional is checked before it is dereferenced.
  ASSERT_TRUE(moved[0].Find("oruid").has_value());
  EXPECT_EQ(*moved[0].Find("oruid"), "two");
  EXPECT_EQ(Dump(moved), "[A:1]ORUID=two;");
}

TEST(PropertyText, NumberForms) {
  TORUPropInfo number;
  number.Type = TORUPropType::ptDouble;
  // The rows sit on both sides of the switch to exponent form. 0.00001 is still written out and
  // 0.0000099 becomes 9.9E-6; fifteen whole digits are written out and 1e15, with sixteen, becomes
  // 1E15.
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.75, "0.75"},
      {0.00005, "0.00005"},
      {0.00001, "0.00001"},
      {-0.0000123, "-0.0000123"},
      {1.23456789012345e-5, "0.0000123456789012345"},
      {0.0000099, "9.9E-6"},
      {0.000001, "1E-6"},
      {1e-50, "1E-50"},
      {999999999999999, "999999999999999"},
      {1e15, "1E15"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PropertyValueToText(number, c.value), c.text);
    TORUPropValue back;
    ASSERT_TRUE(TryTextToPropertyValue(number, c.text, back)) << c.text;
    // Exact equality: the text must carry enough digits to give back the same double.
    EXPECT_EQ(std::get<double>(back), c.value) << c.text;
  }
}

TEST(PropertyText, LineBreaksStayOnOneLine) {
  // Covers each kind of break alone and paired, a backslash next to a break, text that already
  // starts with the #ml# mark, only the beginning of that mark, and the empty string.
  const std::string values[] = {"plain", "a\r\nb", "a\nb\rc", "back\\slash\n", "#ml#literal", "#m", ""};
  for (const std::string& v : values) {
    const std::string escaped = EscapeFileValue(v);
    EXPECT_EQ(escaped.find_first_of("\r\n"), std::string::npos) << v;
    EXPECT_EQ(UnescapeFileValue(escaped), v);
  }
  EXPECT_EQ(EscapeFileValue("C:\\new"), "C:\\new");  // untouched without a line break
}

}  // namespace
