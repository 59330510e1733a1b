// Copies made without the text (a valuation run's per-unit costs, a copied
// cost or loan) against the text copier's copies of the same objects: the
// same saved text and the same value in every field.

#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <ostream>
#include <cstdint>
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
#include "model/tree/ORUPropertyText.h"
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
  // SaveObject writes an object as one or more sections, each opened by a header line. The ids are
  // collected from those headers first and replaced afterwards in the joined text, so a reference
  // to a section elsewhere in the text is masked along with its header.
  TStringList lines;
  TORUObjectSaver::SaveObject(&iObject, lines);
  std::string text = lines.Text();
  std::vector<std::string> ids;
  for (int i = 0; i < lines.Count(); ++i) {
    const std::string& line = lines[i];
    const size_t colon = line.find(':');
    // A header reads "[name:id]", and the id runs from the first colon to the closing bracket. For
    // "[Cost:ab12]" the size is 11 and the colon is at 5, so four characters from position 6 are
    // taken: "ab12".
    if (line.size() > 2 && line.front() == '[' && line.back() == ']' && colon != std::string::npos)
      ids.push_back(line.substr(colon + 1, line.size() - colon - 2));
  }
  for (size_t n = 0; n < ids.size(); ++n) {
    // An object may have no id. Searching for an empty string succeeds at every position, so the
    // loop below would insert masks without end. The skipped section still uses up its number.
    if (ids[n].empty()) continue;
    const std::string mask = "<" + std::to_string(n + 1) + ">";
    // The search resumes behind the mask just written, so the mask's own characters are not
    // searched again for the same id.
    for (size_t at = text.find(ids[n]); at != std::string::npos; at = text.find(ids[n], at + mask.size()))
      text.replace(at, ids[n].size(), mask);
  }
  return text;
}

// Every published value, a string holding the object's own id shown as
// "<id>", doubles by their bits; then what loading sets beside them.
std::vector<std::string> Fields(TORUSaveableObject& iObject) {
  std::vector<std::string> fields;
  for (const TORUPropInfo& prop : iObject.ClassInfo().Properties()) {
    const TORUPropValue value = prop.Get(iObject);
    std::string text;
    // The bits tell apart values that a six-decimal to_string would print alike, such as 0.0 and
    // -0.0 or two neighbouring doubles.
    if (const auto* d = std::get_if<double>(&value)) {
      text = std::to_string(std::bit_cast<std::uint64_t>(*d));
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      // The two copies carry different ids, so the raw values would differ. The test for empty
      // keeps blank strings blank when the object itself has no id; otherwise every blank string
      // would pass for the id.
      text = *s == iObject.ORUID() && !s->empty() ? "<id>" : *s;
    } else {
      text = PropertyValueToText(prop, value);
    }
    fields.push_back(prop.Name + "=" + text);
  }
  // Other classes, such as loans and estates, give null here and are compared by their published
  // values alone.
  if (auto* cost = dynamic_cast<TORUAdvancedCost*>(&iObject)) {
    fields.push_back("OldValueOfMonthsBetweenPayments=" +
                     std::to_string(cost->OldValueOfMonthsBetweenPayments));
    fields.push_back("AllocatedToUnits=" + std::to_string(cost->AllocatedToUnits));
    // For the two pointers only set or null is recorded, because the addresses say nothing about
    // whether the copies are equal.
    fields.push_back("OrriginalCost=" + std::to_string(cost->OrriginalCost != nullptr));
    fields.push_back("Parent=" + std::to_string(cost->Parent() != nullptr));
    for (const std::string& guess : cost->GuessesOnLoading()) fields.push_back("Guess=" + guess);
  }
  return fields;
}

// Three copies each way, made in turn: each copy made without the text
// (one read of the object replayed, then CopyObject's) must save as the text
// copy made just before it and hold the same fields, under its own new id.
void ExpectCopiesAsTheTextCopier(TORUSaveableObject& iObject, const std::string& iWhat) {
  const std::string before = MaskedText(iObject);
  // The map starts with the original's id and gains two ids in each pass. The emplace calls below
  // fail on a repeat, so a copy may share its id neither with the original nor with any copy made
  // earlier in this call.
  std::map<std::string, int> ids{{iObject.ORUID(), 0}};
  // Built once, outside the loop, so one read serves three copies. Anything that one MakeCopy left
  // behind for the next would show as a difference in the second or third pass.
  const TORURepeatedCopy copier(iObject);
  for (int i = 0; i < 4; ++i) {
    TORUObjectCopier textCopier;
    std::unique_ptr<TORUSaveableObject> viaText(textCopier.CopyORUObject(&iObject));
    // Passes 0 to 2 replay the stored read, and pass 3 goes through the static CopyObject. Both
    // copies belong to the unique_ptrs and are freed at the end of their pass; their ids outlive
    // them as strings in the map.
    std::unique_ptr<TORUSaveableObject> direct(i < 3 ? copier.MakeCopy()
                                                     : TORUObjectCopier::CopyObject(&iObject));
    // A failed ASSERT returns from this helper only, so the calling test goes on with its next
    // object.
    ASSERT_TRUE(viaText && direct) << iWhat;
    EXPECT_EQ(MaskedText(*direct), MaskedText(*viaText)) << iWhat << ", copy " << i;
    EXPECT_EQ(Fields(*direct), Fields(*viaText)) << iWhat << ", copy " << i;
    EXPECT_TRUE(ids.emplace(direct->ORUID(), i).second) << iWhat << ": id " << direct->ORUID() << " repeats";
    EXPECT_TRUE(ids.emplace(viaText->ORUID(), i).second) << iWhat;
  }
  EXPECT_EQ(MaskedText(iObject), before) << iWhat << ": the original changed";
}

}  // namespace

TEST(DirectCopy, EveryPerUnitCostOfTheGeneratedPortfolioCopiesAsTheTextCopier) {
  // Declared before the manager, so it is in place while the portfolio is generated and is
  // destroyed after it.
  Fixed fixed;
  auto manager = kestro_test::GeneratePortfolio(300);
  TORUPortfolio* portfolio = manager->GetPortfolio(0);
  int perUnit = 0;
  for (int e = 0; e < portfolio->NumberOfChildren(); ++e) {
    auto* estate = dynamic_cast<TORUEstate*>(portfolio->Child(e));
    // Children that are not estates, and below them children that are not per-unit costs, are
    // passed over rather than counted as failures.
    if (!estate) continue;
    for (int i = 0; i < estate->NumberOfChildren(); ++i) {
      auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->Child(i));
      if (!cost || !cost->AppliedPerUnit()) continue;
      ++perUnit;
      ExpectCopiesAsTheTextCopier(*cost,
                                  "per-unit cost " + cost->Description() + " of estate " + std::to_string(e));
    }
  }
  // Without this the test would also pass when the generator made no per-unit costs and nothing
  // was compared.
  EXPECT_GT(perUnit, 20);
}

// Values whose text needs escaping or trimming, an unknown formula, a cost
// without an id, and objects written as more than one section (which go
// through the text copier every time).
TEST(DirectCopy, OtherObjectsCopyAsTheTextCopier) {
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
  // In these literals a double backslash is one character, so the notes "a\nb\\c" hold a real line
  // break and a real backslash, and both have to come back from the saved text as they were.
  const Case cases[] = {
      {"plain", "Service charge", "", ""},
      {"line breaks and a trailing blank", "Line one\r\nline two ", "a\nb\\c", "ERV*0.1"},
      {"escape mark without escapes", "#ml#plain", "#ml#a\\b", ""},
      {"blanks around", "  padded  ", "\t", "unknown + ("},
      {"a trailing blank or tab alone", "Service charge ", "Note\t", "ERV*0.2 "},
      {"the copy mark in the text", "ORUCOPYIDMARK", "ORUCOPYIDMARK0", ""},
  };
  // Each row gets a cost of its own, and nothing here takes it out of the estate again, so the
  // copy of the whole estate at the end of the test meets these awkward texts too.
  for (const Case& c : cases) {
    auto* cost = dynamic_cast<TORUAdvancedCost*>(estate->AddVacantUnitCost());
    ASSERT_NE(cost, nullptr);
    cost->SetDescription(c.description);
    cost->SetNotes(c.notes);
    cost->InputCustomFormula = c.formula;
    // The row's text is entered as a custom formula, so the type is set to match. The rows with an
    // empty formula keep this type as well.
    cost->CostFormulaType = cftFormula;
    ExpectCopiesAsTheTextCopier(*cost, c.name);
  }

  auto* fromDate = dynamic_cast<TORUAdvancedCost*>(estate->AddFromDateCost());
  ASSERT_NE(fromDate, nullptr);
  // The quarter adds six hours to the 400 days, so the fraction of a day has to survive the copy
  // along with the date.
  fromDate->SetCostStartDate(kestro_test::GeneratedValuationDate() + 400.25);
  // A third has no finite decimal form. Whatever rounding the text copy ends up with, the direct
  // copy must end up with the same.
  fromDate->InputAmount = 1.0 / 3.0;
  ExpectCopiesAsTheTextCopier(*fromDate, "capital cost with a third of a pound");
  // With no id on the original, the map of ids starts from the empty string, so a copy left
  // without an id fails as a repeat. Both ways of copying must therefore hand out a new id even
  // here.
  fromDate->SetORUID("");
  ExpectCopiesAsTheTextCopier(*fromDate, "cost without an id");

  auto* loan = dynamic_cast<TORULoan*>(estate->AddALoan());
  ASSERT_NE(loan, nullptr);
  // The same loan is compared before and after its rate changes are added. Each call builds its
  // own copier, so the second comparison reads the loan as it then stands.
  ExpectCopiesAsTheTextCopier(*loan, "loan alone");
  loan->AddLoanRateDate(kestro_test::GeneratedValuationDate() + 700, 0.055);
  loan->AddLoanRateDate(kestro_test::GeneratedValuationDate() + 1400, 0.06);
  ExpectCopiesAsTheTextCopier(*loan, "loan with its rate changes");
  TORUTenancy* unit = nullptr;
  // Costs and loans are children of the estate beside its units, so the first unit is found by its
  // type and not by its position.
  for (int i = 0; i < estate->NumberOfChildren() && !unit; ++i)
    unit = dynamic_cast<TORUTenancy*>(estate->Child(i));
  ASSERT_NE(unit, nullptr);
  ExpectCopiesAsTheTextCopier(*unit, "unit");
  ExpectCopiesAsTheTextCopier(*estate, "estate");
}

namespace {

// A cost of every kind and setting, on an estate or on a unit.
struct CostCase {
  const char* name;
  bool onUnit;
  void (*setUp)(TORUAdvancedCost&);
};

// GoogleTest finds this through the argument's type and uses it to print a parameter; otherwise it
// would show the raw bytes of the struct.
void PrintTo(const CostCase& c, std::ostream* os) { *os << c.name; }

// Every published value but the ids set to one no default holds: thirds
// (not written exactly in fifteen digits), days with a time, the last
// identifier of each enumeration.
void SetEveryProperty(TORUAdvancedCost& iCost) {
  int k = 0;
  for (const TORUPropInfo& prop : iCost.ClassInfo().Properties()) {
    // Counted before the ids are skipped, so the number is the property's place in the full list,
    // starting at 1. Neighbouring properties mostly get different values, which shows up a copy
    // that mixes two of them.
    ++k;
    if (prop.Name == "ORUID" || prop.Name == "ParentID") continue;
    switch (prop.Type) {
      case TORUPropType::ptString:
        prop.Set(iCost, std::string("Text of ") + prop.Name);
        break;
      case TORUPropType::ptInteger:
        // Gives 2 to 6, so neither 0 nor 1 occurs: the seventh property gets 7 % 5 + 2 = 4.
        prop.Set(iCost, static_cast<int32_t>(k % 5 + 2));
        break;
      case TORUPropType::ptInt64:
        prop.Set(iCost, static_cast<int64_t>(k));
        break;
      case TORUPropType::ptDouble:
        prop.Set(iCost, k / 3.0);
        break;
      case TORUPropType::ptDateTime:
        prop.Set(iCost, kestro_test::GeneratedValuationDate() + k + 1.0 / 3.0);
        break;
      case TORUPropType::ptCurrency:
        // A raw unit is a ten-thousandth, so the third property gets 1234570, which is 123.4570,
        // and all four decimals are in use.
        prop.Set(iCost, Currency::FromRaw(1234567 + k));
        break;
      case TORUPropType::ptBoolean:
        // Flips whatever the flag holds at this moment, so no list of defaults has to be kept
        // here.
        prop.Set(iCost, !std::get<bool>(prop.Get(iCost)));
        break;
      case TORUPropType::ptEnum:
        prop.Set(iCost, static_cast<int32_t>(prop.Enum->Count() - 1));
        break;
    }
  }
}

// Each setUp runs on a newly added cost, so a field that a row leaves out keeps the value it was
// created with. In the rows with a custom interval the number of months is set before the interval
// that uses it.
const CostCase kCostCases[] = {
    {"from a date, monthly, continuous", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actFromDate);
       c.SetFromDateCostPaymentInterval(dpiMonthly);
       c.SetFromDateCostPaymentsEnd(dpeContinuous);
       c.SetCostStartDate(kestro_test::GeneratedValuationDate() + 31);
     }},
    {"from a date, quarterly, until a date, yearly amounts", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actFromDate);
       c.SetFromDateCostPaymentInterval(dpi3Monthly);
       c.SetFromDateCostPaymentsEnd(dpeSetDate);
       c.SetCostEndDate(kestro_test::GeneratedValuationDate() + 2000);
       c.CostPaymentType = cptYearly;
       c.CostFormulaType = cftERVPerc;
       c.InputERVPercentage = 0.045;
     }},
    {"from a date, every 5 months, 7 payments, a receipt", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actFromDate);
       c.SetMonthsBetweenPayments(5);
       c.SetFromDateCostPaymentInterval(dpiCustom);
       c.SetFromDateCostPaymentsEnd(dpeNumberOfPayments);
       c.SetNumberOfPayments(7);
       c.IsReceipt = true;
       c.InputAmount = 2500.5;
     }},
    {"vacant, once per void", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitVacant);
       c.SetVacantCostPaymentInterval(vpiSingle);
       c.DeferCostInMonths = 2;
     }},
    {"vacant, monthly over the void, not repeated", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitVacant);
       c.SetVacantCostPaymentInterval(vpiMonthly);
       c.VoidCostRepeatedForEachPeriod = false;
       c.CostFormulaType = cftERVPerc;
       c.InputERVPercentage = 0.5;
     }},
    {"vacant, every 4 months, revenue", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitVacant);
       c.SetMonthsBetweenPayments(4);
       c.SetVacantCostPaymentInterval(vpiCustom);
       c.SetIsCapitalExpenditure(false);
     }},
    {"let, monthly, share of rent", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitLet);
       c.SetLetCostPaymentInterval(lpiMonthly);
       c.CostFormulaType = cftRentPerc;
       c.InputRentPercentage = 0.03;
     }},
    {"let, quarterly, deferred", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitLet);
       c.SetLetCostPaymentInterval(lpi3Monthly);
       c.DeferCostInMonths = 6;
     }},
    {"let, every 2 months, with a formula", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitLet);
       c.SetMonthsBetweenPayments(2);
       c.SetLetCostPaymentInterval(lpiCustom);
       c.CostFormulaType = cftFormula;
       c.InputCustomFormula = "0.01*rent + 0.002*PropertyERV - area/3";
     }},
    {"let, once", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitLet);
       c.SetLetCostPaymentInterval(lpiSingle);
       c.IncludeInInitialYieldRent = false;
     }},
    {"a unit's own cost", true,
     [](TORUAdvancedCost& c) {
       // The cost type is left alone here, so this row covers the type that a unit gives to its
       // own cost.
       c.CostFormulaType = cftRentPerc;
       c.InputRentPercentage = 0.1;
       c.SetCostStartDate(kestro_test::GeneratedValuationDate() + 90);
     }},
    {"a temporary copy's flags", false,
     [](TORUAdvancedCost& c) {
       c.SetAdvancedCostType(actUnitLet);
       c.TempAllocatedCost = true;
       c.Enabled = true;
       c.CostRate = 0.0725;
       c.SetNotes("Notes");
       c.SetExternalReference("External");
     }},
    {"every property set", false, SetEveryProperty},
    {"every property set, on a unit", true, SetEveryProperty},
};

class DirectCostCopy : public ::testing::TestWithParam<CostCase> {};

TEST_P(DirectCostCopy, EqualsTheTextCopyInEveryField) {
  // Every row builds a new world and estate, so no row sees a cost that another one added.
  Fixed fixed;
  auto manager = kestro_test::GenerateEstate(3);
  TORUEstate* estate = kestro_test::FirstEstate(*manager);
  ASSERT_NE(estate, nullptr);
  TORUTenancy* unit = nullptr;
  for (int i = 0; i < estate->NumberOfChildren() && !unit; ++i)
    unit = dynamic_cast<TORUTenancy*>(estate->Child(i));
  ASSERT_NE(unit, nullptr);
  TORUAdvancedCost* cost = GetParam().onUnit ? unit->AddAdvancedCost()
                                             : dynamic_cast<TORUAdvancedCost*>(estate->AddAdvancedCost());
  ASSERT_NE(cost, nullptr);
  GetParam().setUp(*cost);
  // Works from the input fields, so it has to follow setUp. The copies are then compared with the
  // formula already brought into line with those inputs.
  cost->SetFormulaFromInputDetails();
  ExpectCopiesAsTheTextCopier(*cost, GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Costs, DirectCostCopy, ::testing::ValuesIn(kCostCases),
                         [](const ::testing::TestParamInfo<CostCase>& info) {
                           // GoogleTest test names may not hold spaces or punctuation, so only
                           // letters and digits are kept: "let, once" becomes "letonce". Two rows
                           // must not become equal this way, as the names have to be unique.
                           std::string name;
                           for (const char* p = info.param.name; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

}  // namespace
