// The copies a valuation run makes of per-unit costs, read once and replayed
// for every unit, against the text copier's copies of the same objects.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/costs/ORUAdvancedCost.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/tree/ORUObjectCopier.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/FormatSettings.h"
#include "platform/Random.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "tests/support/PortfolioGenerator.h"

namespace {

using Fixed = kestro_test::TGeneratedWorld;

// The saved text with the ids of its own sections shown as <1>, <2>, ... in
// the order they are written, so two copies made under different ids compare.
std::string MaskedText(TORUSaveableObject& iObject) {
  TStringList lines;
  TORUObjectSaver::SaveObject(&iObject, lines);
  std::string text = lines.Text();
  std::vector<std::string> ids;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const size_t colon = line.find(':');
    if (line.size() > 2 && line.front() == '[' && line.back() == ']' && colon != std::string::npos)
      ids.push_back(line.substr(colon + 1, line.size() - colon - 2));
  }
  for (size_t n = 0; n < ids.size(); ++n) {
    if (ids[n].empty()) continue;
    const std::string mask = "<" + std::to_string(n + 1) + ">";
    for (size_t at = text.find(ids[n]); at != std::string::npos; at = text.find(ids[n], at + mask.size()))
      text.replace(at, ids[n].size(), mask);
  }
  return text;
}

// Three copies each way, made in turn: each fast copy must save as the text
// copy made just before it, under its own new id.
void ExpectCopiesAsTheTextCopier(TORUSaveableObject& iObject, bool iReplays, const std::string& iWhat) {
  const std::string before = MaskedText(iObject);
  TORURepeatedCopy copier(&iObject);
  EXPECT_EQ(copier.Replays(), iReplays) << iWhat;
  std::map<std::string, int> ids{{iObject.ORUID(), 0}};
  for (int i = 0; i < 3; ++i) {
    std::unique_ptr<TORUSaveableObject> viaText(TORUObjectCopier::CopyObject(&iObject));
    std::unique_ptr<TORUSaveableObject> replayed(copier.MakeCopy());
    ASSERT_TRUE(viaText && replayed) << iWhat;
    EXPECT_EQ(MaskedText(*replayed), MaskedText(*viaText)) << iWhat << ", copy " << i;
    EXPECT_TRUE(ids.emplace(replayed->ORUID(), i).second)
        << iWhat << ": id " << replayed->ORUID() << " repeats";
    EXPECT_TRUE(ids.emplace(viaText->ORUID(), i).second) << iWhat;
  }
  EXPECT_EQ(MaskedText(iObject), before) << iWhat << ": the original changed";
}

}  // namespace

TEST(RepeatedCopy, EveryPerUnitCostOfTheGeneratedPortfolioCopiesAsTheTextCopier) {
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  int perUnit = 0;
  for (int e = 0; e < portfolio->NumberOfChildren(); ++e) {
    auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(e));
    if (!estate) continue;
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i));
      if (!cost || !cost->AppliedPerUnit()) continue;
      ++perUnit;
      ExpectCopiesAsTheTextCopier(*cost, true,
                                  "per-unit cost " + cost->Description() + " of estate " + std::to_string(e));
    }
  }
  EXPECT_GT(perUnit, 20);
}

// Values whose text needs escaping or trimming, an unknown formula, a cost
// without an id, and objects written as more than one section (which go
// through the text copier every time).
TEST(RepeatedCopy, OtherObjectsCopyAsTheTextCopier) {
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(6);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);

  struct Case {
    const char* name;
    const char* description;
    const char* notes;
    const char* formula;
  };
  const Case cases[] = {
      {"plain", "Service charge", "", ""},
      {"line breaks and a trailing blank", "Line one\r\nline two ", "a\nb\\c", "ERV*0.1"},
      {"escape mark without escapes", "#ml#plain", "#ml#a\\b", ""},
      {"blanks around", "  padded  ", "\t", "unknown + ("},
      {"the copy mark in the text", "ORUCOPYIDMARK", "ORUCOPYIDMARK0", ""},
  };
  for (const Case& c : cases) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->AddVacantUnitCost());
    ASSERT_NE(cost, nullptr);
    cost->SetDescription(c.description);
    cost->SetNotes(c.notes);
    cost->InputCustomFormula = c.formula;
    cost->CostFormulaType = cftFormula;
    ExpectCopiesAsTheTextCopier(*cost, true, c.name);
  }

  auto* fromDate = dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost());
  ASSERT_NE(fromDate, nullptr);
  fromDate->SetCostStartDate(kestro_test::GeneratedValuationDate() + 400.25);
  fromDate->InputAmount = 1.0 / 3.0;
  ExpectCopiesAsTheTextCopier(*fromDate, true, "capital cost with a third of a pound");
  fromDate->SetORUID("");
  ExpectCopiesAsTheTextCopier(*fromDate, true, "cost without an id");

  auto* loan = dynamic_cast<TORULoan*>(estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  ExpectCopiesAsTheTextCopier(*loan, true, "loan alone");
  loan->AddLoanRateDate(kestro_test::GeneratedValuationDate() + 700, 0.055);
  loan->AddLoanRateDate(kestro_test::GeneratedValuationDate() + 1400, 0.06);
  ExpectCopiesAsTheTextCopier(*loan, false, "loan with its rate changes");
  TORUTenancy* unit = nullptr;
  for (int i = 0; i < estate->NumberOfChildren() && !unit; ++i)
    unit = dynamic_cast<TORUTenancy*>(estate->Child(i));
  ASSERT_NE(unit, nullptr);
  ExpectCopiesAsTheTextCopier(*unit, false, "unit");
  ExpectCopiesAsTheTextCopier(*estate, false, "estate");
}
