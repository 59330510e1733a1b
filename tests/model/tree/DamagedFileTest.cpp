// Damaged and hand-made valuation files: objects that containers replace or
// adopt while the file is linked, duplicate ids, escapes, extreme values and
// files cut short. Every case runs under the sanitizers: nothing may touch a
// freed object or leak.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TreeTestClasses.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/events/ORUEventList.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

namespace {

// Gives the texts in the order the dialogs were shown, so a comparison checks their number and
// order too.
std::vector<std::string> DialogTexts(const TScriptedUserInteraction& ui) {
  std::vector<std::string> texts;
  for (const auto& d : ui.Dialogs()) texts.push_back(d.text);
  return texts;
}

// The sections must be listed as the loader reports them, parted by ", ", because the whole text
// is compared.
std::string LeftOut(const std::string& sections) {
  return "Some objects in the file could not be placed in its tree and have been left out: " + sections + ".";
}

// Each case gives a file, the dialogs it must raise, and a check on the tree that remains. The
// loader has to leave out a displaced object together with whatever still names it as parent, and
// neither touch nor free it a second time.
TEST(DamagedFile, ReplacedOrAdoptedObjectsAreNeverTouchedAfterTheyAreFreed) {
  struct Case {
    const char* name;
    const char* text;
    std::vector<std::string> dialogs;
    std::function<void(TORUSaveableObject&)> check;
  };
  const Case cases[] = {
      {"second growth replaces the first; an entry of the first follows",
       "[TORUTenancyValuationSettings:S]\nORUID=S\n"
       "[TORUGrowth:G1]\nORUID=G1\nParentID=S\n"
       "[TORUGrowth:G2]\nORUID=G2\nParentID=S\n"
       "[TORUAmountDate:A1]\nORUID=A1\nParentID=G1\nAmount=0.03\n"
       "[TORUAmountDate:A2]\nORUID=A2\nParentID=G2\nAmount=0.04\n",
       {LeftOut("[TORUGrowth:G1], [TORUAmountDate:A1]")},
       [](TORUSaveableObject& root) {
         auto& set = dynamic_cast<TORUTenancyValuationSettings&>(root);
         EXPECT_EQ(set.Growth()->ORUID(), "G2");
         // A2 becomes the initial rate of G2, so there are no extra rates. A1 must not turn up
         // here, since its parent G1 was displaced before A1 could be linked.
         EXPECT_EQ(set.Growth()->NumberOfExtraRates(), 0);
         EXPECT_DOUBLE_EQ(set.Growth()->Rate(0), 4);
       }},
      {"second cost settings list replaces the first; a group of the first follows",
       "[TORUValuationSettingsManager:M]\nORUID=M\n"
       "[TORUCostValuationSettingsList:L1]\nORUID=L1\nParentID=M\n"
       "[TORUCostValuationSettingsList:L2]\nORUID=L2\nParentID=M\n"
       "[TORUCostValuationSettings:C1]\nORUID=C1\nParentID=L1\n"
       "[TORUCostValuationSettings:C2]\nORUID=C2\nParentID=L2\n",
       {LeftOut("[TORUCostValuationSettingsList:L1], [TORUCostValuationSettings:C1]")},
       [](TORUSaveableObject& root) {
         auto& manager = dynamic_cast<TORUValuationSettingsManager&>(root);
         ASSERT_NE(manager.CostValuationSettingsList(), nullptr);
         EXPECT_EQ(manager.CostValuationSettingsList()->ORUID(), "L2");
         // Only C2 belongs to the surviving list. C1 named L1 and is left out with it, not moved
         // over to L2.
         ASSERT_EQ(manager.CostValuationSettingsList()->NumberOfCostValSets(), 1);
         EXPECT_EQ(manager.CostValuationSettingsList()->GetCostValSet(0)->ORUID(), "C2");
       }},
      {"second purchase-cost list replaces the first; an entry of the first follows",
       "[TORUHOValuationSettings:H]\nORUID=H\n"
       "[TORUPurchaseCostEntryList:P1]\nORUID=P1\nParentID=H\nIsSaleCost=False\n"
       "[TORUPurchaseCostEntryList:P2]\nORUID=P2\nParentID=H\nIsSaleCost=False\n"
       "[TORUPurchaseCostEntry:E1]\nORUID=E1\nParentID=P1\n",
       {LeftOut("[TORUPurchaseCostEntryList:P1], [TORUPurchaseCostEntry:E1]")},
       [](TORUSaveableObject& root) {
         EXPECT_EQ(dynamic_cast<TORUHOValuationSettings&>(root).PurchaseCostList()->ORUID(), "P2");
       }},
      {"the root names a later set as parent, which a second growth would replace it in",
       "[TORUGrowth:G1]\nORUID=G1\nParentID=S\n"
       "[TORUTenancyValuationSettings:S]\nORUID=S\n"
       "[TORUGrowth:G2]\nORUID=G2\nParentID=S\n",
       {LeftOut("[TORUTenancyValuationSettings:S], [TORUGrowth:G2]")},
       [](TORUSaveableObject& root) {
         // The first section stays the root even though it names a parent. S is not above it in
         // the tree, so S and the G2 below it are left out, and the root's parent pointer stays
         // null while the id text is kept.
         EXPECT_EQ(root.ORUID(), "G1");
         EXPECT_EQ(root.ParentID(), "S");  // kept as read
         EXPECT_EQ(dynamic_cast<TORUGrowth&>(root).Parent(), nullptr);
       }},
      {"the root names a later set as parent, which is itself outside any tree",
       "[TORUGrowth:G]\nORUID=G\nParentID=S\n"
       "[TORUAmountDate:A]\nORUID=A\nParentID=G\nAmount=0.05\n"
       "[TORUTenancyValuationSettings:S]\nORUID=S\n",
       {LeftOut("[TORUTenancyValuationSettings:S]")},
       [](TORUSaveableObject& root) { EXPECT_DOUBLE_EQ(dynamic_cast<TORUGrowth&>(root).Rate(0), 5); }},
      {"two nodes name each other as parent",
       "[TTestRoot:R]\nORUID=R\n"
       "[TTestNode:A]\nORUID=A\nParentID=B\n"
       "[TTestNode:B]\nORUID=B\nParentID=A\n"
       "[TTestNode:C]\nORUID=C\nParentID=B\n",
       {LeftOut("[TTestNode:A], [TTestNode:B], [TTestNode:C]")},
       [](TORUSaveableObject& root) { EXPECT_EQ(dynamic_cast<TTestRoot&>(root).NumberOfChildren(), 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new guard for each case starts with no dialogs, so nothing from an earlier case counts. It
    // is declared before the root and so outlives it.
    UserInteractionGuard ui;
    auto root = LoadText(c.text);
    ASSERT_NE(root, nullptr);
    c.check(*root);
    EXPECT_EQ(DialogTexts(*ui.Scripted()), c.dialogs);
    EXPECT_TRUE(ui.Scripted()->Messages().empty());
  }
}

TEST(DamagedFile, PartsMadeAtCreationNameTheirHolderOnceItsIDIsRead) {
  UserInteractionGuard ui;
  // A set whose file holds none of its parts keeps the ones it made, under the id it read.
  auto set = LoadText("[TORUTenancyValuationSettings:S]\nORUID=S\n");
  auto& s = dynamic_cast<TORUTenancyValuationSettings&>(*set);
  // The growth was made in the constructor, when the set still had a generated id. Reading ORUID=S
  // has to update the parent id of such parts, or they would be saved under an id that no section
  // carries.
  EXPECT_EQ(s.Growth()->ParentID(), "S");
  // A growth whose id line is empty keeps the id it was made with.
  auto growth = LoadText("[TORUGrowth:G]\nORUID=\n");
  EXPECT_FALSE(growth->ORUID().empty());
  // Saving, loading and saving again must give the same text, which fails if a part still names an
  // old id as its parent.
  for (TORUSaveableObject* object : {set.get(), growth.get()}) {
    const std::string saved = SaveText(object);
    auto again = LoadText(saved);
    EXPECT_EQ(SaveText(again.get()), saved);
  }
  EXPECT_TRUE(ui.Scripted()->Dialogs().empty());
}

TEST(DamagedFile, DuplicateIDRenamingTouchesOnlyIDs) {
  UserInteractionGuard ui;
  // The duplicate id "1" also appears as ordinary text and numbers.
  auto object = LoadText(
      "[TTestRoot:R]\nORUID=R\n"
      "[TTestNode:1]\nORUID=1\nParentID=R\nCaption=first\n"
      "[TTestNode:1]\nORUID=1\nParentID=R\nCaption=1\nNotes=Budget 1,100\nValuationSettingsIndex=1\n"
      "ExternalReference=1\nPartnerID=1\n"
      "[TTestNode:K]\nORUID=K\nParentID=1\nCaption=Unit 1\nPartnerID=R\n");
  auto& root = dynamic_cast<TTestRoot&>(*object);
  ASSERT_EQ(root.NumberOfChildren(), 2);
  auto& second = dynamic_cast<TTestNode&>(*root.Child(1));
  // The new id is generated, so the test reads it from the object and compares the other fields
  // with it.
  const std::string fresh = second.ORUID();
  EXPECT_NE(fresh, "1");
  EXPECT_EQ(second.Caption, "1");
  EXPECT_EQ(second.Notes(), "Budget 1,100");
  EXPECT_EQ(second.ValuationSettingsIndex(), 1);
  // This field and the partner id hold references, so they follow the renaming. The caption, the
  // notes and the index contain the same "1" as ordinary data and keep it.
  EXPECT_EQ(second.ExternalReference(), fresh);
  EXPECT_EQ(second.Partner, &second);
  // K names "1" as its parent and stands after the second node in the file, so it belongs to the
  // renamed node and its parent id changes with it.
  ASSERT_EQ(second.NumberOfChildren(), 1);
  EXPECT_EQ(dynamic_cast<TTestNode&>(*second.Child(0)).Caption, "Unit 1");
  EXPECT_EQ(second.Child(0)->ParentID(), fresh);
  EXPECT_EQ(dynamic_cast<TTestNode&>(*root.Child(0)).Caption, "first");
  EXPECT_TRUE(ui.Scripted()->Messages().empty());
}

TEST(DamagedFile, IDsAndReferencesReadTheEscapeMarkAlike) {
  UserInteractionGuard ui;
  // In these literals a double backslash is one backslash in the file. The mark #ml# announces
  // escapes, but it is dropped only where the rest holds a valid one: "#ml#a\r\nb" is decoded,
  // whereas "#ml#P" is kept whole.
  const std::string text =
      "[TTestRoot:#ml#P]\nORUID=#ml#P\nTitle=#ml#a\\r\\nb\n"
      "[TTestNode:N]\nORUID=N\nParentID=#ml#P\nPartnerID=#ml#P\nCaption=#ml#C:\\temp\n"
      "[TTestNode:#ml#M\\n2]\nORUID=#ml#M\\n2\nParentID=#ml#P\nPartnerID=#ml#M\\n2\n";
  auto object = LoadText(text);
  auto& root = dynamic_cast<TTestRoot&>(*object);
  EXPECT_EQ(root.ORUID(), "#ml#P");
  EXPECT_EQ(root.Title, "a\r\nb");  // escapes in use
  ASSERT_EQ(root.NumberOfChildren(), 2);
  auto& node = dynamic_cast<TTestNode&>(*root.Child(0));
  // The reference is found only if ids and references are read by the same rule. Decoding one and
  // not the other would leave the partner unset.
  EXPECT_EQ(node.Partner, &root);
  auto& broken = dynamic_cast<TTestNode&>(*root.Child(1));
  EXPECT_EQ(broken.ORUID(), "M\n2");  // an id with a line break, as unlikely as it is
  EXPECT_EQ(broken.Partner, &broken);
  EXPECT_EQ(node.Caption, "#ml#C:\\temp");  // "\t" is no escape: read as it stands

  // Saved and read again, nothing grows and everything comes back.
  const std::string saved = SaveText(&root);
  // The id without escapes goes out exactly as it came in, while the one with a real line break
  // must be written escaped, since a raw break would split the heading.
  EXPECT_NE(saved.find("\r\nORUID=#ml#P\r\n"), std::string::npos);
  EXPECT_NE(saved.find("\r\n[TTestNode:#ml#M\\n2]\r\n"), std::string::npos);
  auto again = LoadText(saved);
  EXPECT_EQ(SaveText(again.get()), saved);
  EXPECT_EQ(dynamic_cast<TTestNode&>(*dynamic_cast<TTestRoot&>(*again).Child(0)).Caption, "#ml#C:\\temp");
}

TEST(DamagedFile, ExtremeValuesSurviveOrGiveAPerValueMessage) {
  UserInteractionGuard ui;
  FormatSettingsGuard locale;
  // A comma as the separator shows that writing and reading files does not depend on the user's
  // settings.
  FormatSettings().DecimalSeparator = ',';  // files keep the full stop
  struct Row {
    const char* name;  // where the figure comes from
    Currency value;
    const char* text;
  } rows[] = {
      {"top of the Currency range", Currency::MaxValue(), "922337203685477.5807"},
      {"bottom of the Currency range", Currency::MinValue(), "-922337203685477.5808"},
      {"16 significant digits (beyond a double's 15)", Currency::FromRaw(1234567890123456),
       "123456789012.3456"},
      {"smallest step", Currency::FromRaw(1), "0.0001"},
  };
  for (const Row& r : rows) {
    TTestRoot root;
    root.Rent = r.value;
    const std::string saved = SaveText(&root);
    EXPECT_NE(saved.find(std::string("\r\nRent=") + r.text + "\r\n"), std::string::npos) << r.name;
    auto back = LoadText(saved);
    EXPECT_EQ(dynamic_cast<TTestRoot&>(*back).Rent, r.value) << r.name;
  }
  EXPECT_TRUE(ui.Scripted()->Messages().empty());

  // A growth entry dated far beyond 9999 is refused like any other date; the load goes on.
  auto growth = LoadText(
      "[TORUGrowth:G]\nORUID=G\n"
      "[TORUAmountDate:A]\nORUID=A\nParentID=G\nDate=1e300\nAmount=0.02\n"
      "[TORUAmountDate:B]\nORUID=B\nParentID=G\nDate=45000\nAmount=0.03\n");
  auto& g = dynamic_cast<TORUGrowth&>(*growth);
  ASSERT_EQ(g.NumberOfExtraRates(), 1);
  // Entry A keeps its place as the initial rate with date 0 after its date is refused, and B is
  // the one extra rate.
  EXPECT_EQ(g.RateDate(0), 0);
  EXPECT_EQ(g.RateDate(1), 45000);
  // A refused value leaves the field alone and the next line is tried, so the last one wins. The
  // lines also mark the upper limit: 2958465.5, a time during the last day, is accepted, while
  // 2958466 is not.
  auto root = LoadText("[TTestRoot:R]\nORUID=R\nWhen=1e300\nWhen=2958466\nWhen=-693594\nWhen=2958465.5\n");
  EXPECT_EQ(dynamic_cast<TTestRoot&>(*root).When, 2958465.5);
  EXPECT_EQ(ui.Scripted()->Messages(),
            (std::vector<std::string>{"TORUAmountDate; Date; 1e300", "TTestRoot; When; 1e300",
                                      "TTestRoot; When; 2958466", "TTestRoot; When; -693594"}));
}

TEST(DamagedFile, AFileCutShortLoadsWhatItHoldsAndWarns) {
  kestro_test::TempFolder dir("kestro_cut");
  const std::string path = (dir.Path() / "cut.okf").string();
  UserInteractionGuard ui;
  TTestRoot tree;
  for (const char* caption : {"A", "B"}) {
    auto* node = new TTestNode(nullptr);
    node->Caption = caption;
    tree.AddChild(node, -1);
  }
  // The file is written by the real saver because only a file from it ends with the FileCreated
  // line that the cuts are measured against.
  TORUObjectSaver::SaveObject(&tree, path);
  std::string full;
  {
    // Binary mode keeps the line ends as they are, so that positions in the string are also byte
    // positions in the file.
    std::ifstream in(path, std::ios::binary);
    full.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Children are saved in order, so the last node section is B's. A cut here leaves one child; a
  // cut just before its caption still leaves two, because the section already has its ids.
  const size_t lastSection = full.rfind("[TTestNode:");
  const size_t lastValues = full.find("Caption=B");
  const size_t fileCreated = full.find("FileCreated=");
  struct Cut {
    const char* name;
    size_t length;
    int children;
    bool warned;
  } cuts[] = {
      {"whole file", full.size(), 2, false},
      {"inside the FileCreated value: every object is whole", fileCreated + 14, 2, false},
      {"just before FileCreated", fileCreated, 2, true},
      {"inside the last section, after its ids", lastValues, 2, true},
      {"just before the last section", lastSection, 1, true},
  };
  for (const Cut& c : cuts) {
    SCOPED_TRACE(c.name);
    // The temporary stream is closed at the end of this statement, so the shortened file is
    // complete on disk before the loader opens it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << full.substr(0, c.length);
    // One guard serves all the cuts and its dialogs add up, so each round compares with the number
    // before it.
    const size_t before = ui.Scripted()->Dialogs().size();
    std::unique_ptr<TORUSaveableObject> back(TORUObjectLoader::LoadObject(path));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(dynamic_cast<TTestRoot&>(*back).NumberOfChildren(), c.children);
    const auto& dialogs = ui.Scripted()->Dialogs();
    ASSERT_EQ(dialogs.size(), before + (c.warned ? 1 : 0));
    if (c.warned) {
      EXPECT_EQ(dialogs.back().text,
                "The file " + path +
                    " looks incomplete: its last line is missing, so it may have been cut "
                    "short. What it holds has been loaded; please check it before saving "
                    "over it.");
      EXPECT_EQ(dialogs.back().type, TMsgDlgType::mtWarning);
    }
  }
}

// Tries every length from an empty file to the whole one. Each must throw, or load with exactly
// one dialog as long as the last line's key is incomplete; from there on no dialog may appear.
TEST(DamagedFile, EveryCutBeforeTheLastLineWarnsOrFails) {
  kestro_test::TempFolder dir("kestro_cuts");
  const std::string path = (dir.Path() / "cut.okf").string();
  UserInteractionGuard ui;
  TTestRoot tree;
  tree.AddChild(new TTestNode(nullptr), -1);
  TORUObjectSaver::SaveObject(&tree, path);
  std::string full;
  {
    std::ifstream in(path, std::ios::binary);
    full.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Adds the 12 characters of "FileCreated=", so a cut right after the equals sign already counts
  // as whole.
  const size_t whole = full.find("FileCreated=") + 12;  // from here the writer's last line is there
  for (size_t length = 0; length <= full.size(); ++length) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << full.substr(0, length);
    const size_t before = ui.Scripted()->Dialogs().size();
    try {
      std::unique_ptr<TORUSaveableObject> back(TORUObjectLoader::LoadObject(path));
    } catch (const Exception&) {
      continue;  // a clear error is fine
    }
    EXPECT_EQ(ui.Scripted()->Dialogs().size() - before, length < whole ? 1u : 0u)
        << "cut after " << length << " bytes";
  }
}

// The copier as first written: every recorded id replaced, in order, wherever
// it occurs in the text, ignoring case.
std::string CopyTextByEveryOccurrence(TORUSaveableObject* object) {
  // Takes the ids from the headings: the part after the colon without the closing bracket. For
  // "[TTestNode:AB]" the colon is at 10 and the length is 14, so 14 - 10 - 2 = 2 characters are
  // taken. It serves as the plain reference that the real copier is compared with.
  TStringList lines;
  TORUObjectSaver::SaveObject(object, lines);
  std::vector<std::string> ids;
  for (const std::string& line : lines) {
    if (line.rfind("[", 0) == 0)
      ids.push_back(line.substr(line.find(':') + 1, line.size() - line.find(':') - 2));
  }
  std::string text = lines.Text();
  for (const std::string& id : ids)
    text = StringReplace(text, id, TORUSaveableObject::GetORUID(), true, true);
  return text;
}

// The text with every section's id, and every other occurrence of it, named
// by its position ("#1", "#2", ...), so copies made with different new ids compare.
std::string WithNumberedIDs(std::string text) {
  // All ids are collected before the first replacement, because replacing changes the length of
  // the text and would shift the positions of the search. The search needs a line break before a
  // heading, which saved text has even before its first section.
  std::vector<std::string> ids;
  for (size_t at = text.find("\n["); at != std::string::npos; at = text.find("\n[", at + 1)) {
    const size_t colon = text.find(':', at), close = text.find(']', at);
    ids.push_back(text.substr(colon + 1, close - colon - 1));
  }
  for (size_t i = 0; i < ids.size(); ++i)
    text = StringReplace(text, ids[i], "#" + IntToStr(static_cast<int>(i + 1)), true, false);
  return text;
}

TEST(DamagedFile, CopyGivesTheSameTextAsReplacingEveryOccurrence) {
  UserInteractionGuard ui;
  // The clock and the random seed are fixed so that nothing drawn from either differs between
  // runs.
  ClockGuard clock(EncodeDate(2025, 6, 2) + 0.25);
  RandomSeedGuard seed(7);
  auto tree = std::make_unique<TTestRoot>(nullptr);
  auto* a = new TTestNode(nullptr);
  tree->AddChild(a, -1);
  auto* b = new TTestCost(nullptr);
  // One reference stays inside the subtree of a (b to a) and one leaves it (a to the root). When a
  // is copied alone, the inner one must follow the new id and the outer one must keep naming the
  // original root.
  b->PartnerID = a->ORUID();
  a->AddChild(b, -1);
  a->PartnerID = tree->ORUID();
  auto settings = std::make_unique<TORUValuationSettingsManager>();
  settings->TenancyValuationSettingsList()->AddNewTenValSet()->Growth()->AddNewRate(3,
                                                                                    EncodeDate(2027, 1, 1));
  settings->HoldingObjectValuationSettingsList()->AddNewHOValSet()->SetCorrespondingEstateID("E1");

  for (TORUSaveableObject* original :
       {static_cast<TORUSaveableObject*>(a), static_cast<TORUSaveableObject*>(tree.get()),
        static_cast<TORUSaveableObject*>(settings.get())}) {
    SCOPED_TRACE(original->ClassName());
    std::unique_ptr<TORUSaveableObject> copy(TORUObjectCopier::CopyObject(original));
    ASSERT_NE(copy, nullptr);
    // A copy must have an id of its own, or it would clash with the original in the same tree.
    EXPECT_NE(copy->ORUID(), original->ORUID());
    auto expected = LoadText(CopyTextByEveryOccurrence(original));
    // The two copies carry different new ids, so the ids are replaced by their positions before
    // the texts are compared.
    EXPECT_EQ(WithNumberedIDs(SaveText(copy.get())), WithNumberedIDs(SaveText(expected.get())));
  }
  EXPECT_TRUE(ui.Scripted()->Dialogs().empty());
}

TEST(DamagedFile, EstatesNestedBelowAnEstateAreLeftOutAndFreedOnce) {
  // An estate takes no estate as a child, yet names itself its parent while
  // linking; the three below the top one are freed with no link to each other.
  UserInteractionGuard ui;
  const std::string text =
      "[TORUPortfolioManager:M]\nORUID=M\n"
      "[TORUEstate:E1]\nORUID=E1\nParentID=M\nEstateName=Top\n"
      "[TORUEstate:E2]\nORUID=E2\nParentID=E1\n"
      "[TORUEstate:E3]\nORUID=E3\nParentID=E2\n"
      "[TORUTenancy:T]\nORUID=T\nParentID=E3\n";
  auto root = LoadText(text);
  auto& manager = dynamic_cast<TORUPortfolioManager&>(*root);
  ASSERT_EQ(manager.NumberOfChildren(), 1);
  auto& top = dynamic_cast<TORUEstate&>(*manager.Child(0));
  EXPECT_EQ(top.EstateName, "Top");
  // E2 is refused as a child of E1, and everything below E2 goes with it: E3 and the tenancy.
  EXPECT_EQ(top.NumberOfChildren(), 0);
  EXPECT_EQ(DialogTexts(*ui.Scripted()),
            std::vector<std::string>{LeftOut("[TORUEstate:E2], [TORUEstate:E3], [TORUTenancy:T]")});
  const std::string saved = SaveText(root.get());
  EXPECT_EQ(SaveText(LoadText(saved).get()), saved);
}

// A root node and a chain of nodes below it, each the parent of the next:
// ADepth levels in all.
std::string NestedNodes(int ADepth) {
  std::string text = "[TTestRoot:N0]\nORUID=N0\n";
  // The root is the first level, so the loop adds ADepth - 1 nodes: a depth of 3 gives N0, N1 and
  // N2.
  for (int i = 1; i < ADepth; ++i) {
    text += "[TTestNode:N" + std::to_string(i) + "]\nORUID=N" + std::to_string(i) + "\nParentID=N" +
            std::to_string(i - 1) + "\n";
  }
  return text;
}

// The same with portfolios, which total what lies below them.
std::string NestedPortfolios(int ADepth) {
  std::string text = "[TORUPortfolioManager:P0]\nORUID=P0\n";
  for (int i = 1; i < ADepth; ++i) {
    text += "[TORUPortfolio:P" + std::to_string(i) + "]\nORUID=P" + std::to_string(i) + "\nParentID=P" +
            std::to_string(i - 1) + "\n";
  }
  return text;
}

TEST(DamagedFile, NestingNoValuationHasIsRefusedAtOnce) {
  // Taken from the loader, so the boundary rows move along if the limit is changed.
  constexpr int kLimit = TORUObjectLoader::kMaxNestingDepth;
  struct Row {
    const char* name;
    std::string text;
    int depth;
    bool loads;
  };
  const Row rows[] = {
      {"nodes as deep as allowed", NestedNodes(kLimit), kLimit, true},
      {"portfolios as deep as allowed", NestedPortfolios(kLimit), kLimit, true},
      {"one level more", NestedNodes(kLimit + 1), kLimit + 1, false},
      {"portfolios 20,000 deep (took half a minute to open)", NestedPortfolios(20000), 20000, false},
      {"nodes 100,000 deep (overflowed the stack)", NestedNodes(100000), 100000, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    UserInteractionGuard ui;
    const auto start = std::chrono::steady_clock::now();
    // The refusal must be an exception with a clear message, raised before any work that grows
    // badly with depth or recurses down the chain.
    if (!r.loads) {
      try {
        LoadText(r.text);
        // Reached only if the load did not throw. ADD_FAILURE records the failure without
        // throwing, so the catch below does not see it.
        ADD_FAILURE() << "loaded";
      } catch (const Exception& e) {
        // The message names the first object that is too deep. Numbering starts at 0 on level 1,
        // so the object on level limit + 1 carries the number kLimit.
        EXPECT_EQ(e.Message(),
                  "The objects of the file are nested more than " + std::to_string(kLimit) +
                      " levels deep (at [" +
                      std::string(r.text.rfind("[TTestRoot", 0) == 0 ? "TTestNode:N" : "TORUPortfolio:P") +
                      std::to_string(kLimit) + "]); the file cannot be loaded");
      }
      // A generous bound that catches only a load whose time explodes with the depth, not a slow
      // machine.
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
      continue;
    }
    auto root = LoadText(r.text);
    int depth = 1;
    // Follows the first child down. Every level has just one, so the number of steps is the depth
    // of the tree.
    for (auto* node = dynamic_cast<TORUObject*>(root.get()); node->NumberOfChildren() > 0;
         node = node->Child(0))
      ++depth;
    EXPECT_EQ(depth, r.depth);
    if (auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get())) {
      // Totals over the whole chain, which shows that walking the deepest allowed tree works after
      // loading too.
      EXPECT_EQ(manager->GetNumberOfTenancies(), 0);
    }
    const std::string saved = SaveText(root.get());
    EXPECT_EQ(SaveText(LoadText(saved).get()), saved);
    EXPECT_TRUE(ui.Scripted()->Dialogs().empty());
  }
}

TEST(DamagedFile, AnIDUsedThreeTimesIsRenamedOnceForGood) {
  UserInteractionGuard ui;
  // The third X descends from the second, as a file written depth first reads.
  auto object = LoadText(
      "[TTestRoot:R]\nORUID=R\n"
      "[TTestNode:X]\nORUID=X\nParentID=R\nCaption=first\n"
      "[TTestNode:X]\nORUID=X\nParentID=R\nCaption=second\nPartnerID=X\n"
      "[TTestNode:X]\nORUID=X\nParentID=X\nCaption=third\nPartnerID=X\n"
      "[TTestNode:Y]\nORUID=Y\nParentID=X\nCaption=below the third\nPartnerID=R\n"
      "[TTestNode:Z]\nORUID=Z\nParentID=R\nCaption=after\nPartnerID=X\n");
  auto& root = dynamic_cast<TTestRoot&>(*object);
  ASSERT_EQ(root.NumberOfChildren(), 3);
  auto& first = dynamic_cast<TTestNode&>(*root.Child(0));
  auto& second = dynamic_cast<TTestNode&>(*root.Child(1));
  auto& after = dynamic_cast<TTestNode&>(*root.Child(2));
  ASSERT_EQ(second.NumberOfChildren(), 1);
  auto& third = dynamic_cast<TTestNode&>(*second.Child(0));
  ASSERT_EQ(third.NumberOfChildren(), 1);
  auto& below = dynamic_cast<TTestNode&>(*third.Child(0));
  EXPECT_EQ(first.Caption, "first");
  EXPECT_EQ(third.Caption, "third");
  EXPECT_EQ(below.Caption, "below the third");
  EXPECT_EQ(first.ORUID(), "X");
  // The third X lies in the second one's subtree, so it may first be renamed along with it. It
  // still has to end up with an id of its own, or the two would clash again.
  EXPECT_NE(second.ORUID(), third.ORUID());
  EXPECT_NE(second.ORUID(), "X");
  EXPECT_NE(third.ORUID(), "X");
  // The parent id "X" of the third means the second, the nearest X above it, and Y's means the
  // third. Each has to follow the final id of the object it named.
  EXPECT_EQ(third.ParentID(), second.ORUID());
  EXPECT_EQ(below.ParentID(), third.ORUID());
  EXPECT_EQ(second.Partner, &second);
  EXPECT_EQ(third.Partner, &third);
  EXPECT_EQ(after.Partner, &first);  // outside the later ones' subtrees X is the first
  // One dialog for each of the two renamed objects.
  EXPECT_EQ(ui.Scripted()->Dialogs().size(), 2u);

  // Saved, the file names every object once: it loads with no renaming and saves the same.
  const std::string saved = SaveText(&root);
  UserInteractionGuard again;
  auto back = LoadText(saved);
  EXPECT_EQ(SaveText(back.get()), saved);
  EXPECT_TRUE(again.Scripted()->Dialogs().empty());
}

TEST(DamagedFile, AReferenceToARenamedObjectIsNeverEmptied) {
  UserInteractionGuard ui;
  // A tenancy whose ERV shares its id with two other objects.
  TORUTenancy tenancy;
  // The ERV's id is given to the tenancy and the event list by replacing text, so three sections
  // share it. The event list's reference to the ERV then reads the same as its own id and its
  // parent's.
  const std::string id = tenancy.ERV()->ORUID();
  std::string text = SaveText(&tenancy);
  text = StringReplace(text, tenancy.ORUID(), id, true, false);
  text = StringReplace(text, tenancy.EventList()->ORUID(), id, true, false);
  auto object = LoadText(text);
  auto& loaded = dynamic_cast<TORUTenancy&>(*object);
  ASSERT_NE(loaded.ERV(), nullptr);
  EXPECT_FALSE(loaded.EventList()->ERVID().empty());
  // The reference must name the ERV by the id it ends up with, not the tenancy or the list that
  // shared it.
  EXPECT_EQ(loaded.EventList()->ERVID(), loaded.ERV()->ORUID());
  const std::string saved = SaveText(&loaded);
  UserInteractionGuard again;
  auto back = LoadText(saved);
  EXPECT_EQ(SaveText(back.get()), saved);
  EXPECT_TRUE(again.Scripted()->Dialogs().empty());
}

TEST(DamagedFile, TextIsDecodedOnceTheSameWayFromAFileAndFromMemory) {
  kestro_test::TempFolder dir("kestro_utf8");
  const std::string path = (dir.Path() / "marked.okf").string();
  UserInteractionGuard ui;
  // A UTF-8 mark, then "Café" with a Windows-1252 e-acute and "été" in UTF-8.
  const std::string bytes = "\xEF\xBB\xBF[TTestRoot:R]\r\nORUID=R\r\nTitle=Caf\xE9 \xC3\xA9t\xC3\xA9\r\n";
  const std::string title = "Caf\xC3\xA9 \xC3\xA9t\xC3\xA9";
  std::ofstream(path, std::ios::binary) << bytes;
  // The same bytes go in by file and by memory, and the copy passes through text once more.
  // Decoding a second time would garble the accents that are already UTF-8.
  std::unique_ptr<TORUSaveableObject> fromFile(TORUObjectLoader::LoadObject(path));
  auto fromMemory = LoadText(bytes);
  std::unique_ptr<TORUSaveableObject> copy(TORUObjectCopier::CopyObject(fromFile.get()));
  for (TORUSaveableObject* object : {fromFile.get(), fromMemory.get(), copy.get()})
    EXPECT_EQ(dynamic_cast<TTestRoot&>(*object).Title, title);

  // Text an object holds goes out as valid UTF-8, whatever it is.
  dynamic_cast<TTestRoot&>(*fromFile).Title = "raw \xE9\xFF";
  TORUObjectSaver::SaveObject(fromFile.get(), path);
  std::string saved;
  {
    std::ifstream in(path, std::ios::binary);
    saved.assign(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_TRUE(IsValidUtf8(saved));
  // The stray bytes E9 and FF are not valid UTF-8 here, so each is written as the two-byte form of
  // its Windows-1252 character.
  EXPECT_NE(saved.find("\r\nTitle=raw \xC3\xA9\xC3\xBF\r\n"), std::string::npos);
}

TEST(DamagedFile, ACommaInARentIsABadValue) {
  UserInteractionGuard ui;
  auto object = LoadText("[TORUTenancy:T]\nORUID=T\nCurrentRentPA=10,000\n");
  // The bad value is skipped, not read as 10 or 10000, so the rent equals that of a newly made
  // tenancy. The message gives the class, the field and the text as found.
  EXPECT_EQ(dynamic_cast<TORUTenancy&>(*object).CurrentRentPA(), TORUTenancy().CurrentRentPA());
  EXPECT_EQ(ui.Scripted()->Messages(), std::vector<std::string>{"TORUTenancy; CurrentRentPA; 10,000"});
}

}  // namespace
