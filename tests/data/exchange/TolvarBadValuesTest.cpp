// Values of a Tolvar Brindex file that are not numbers or dates of the
// file's form: each is listed with its section, line and field and left
// empty, never read as a guess.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "data/exchange/dmTolvarImport.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "platform/Clock.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

namespace {

// Puts one bad value at a time into a stored Tolvar file and checks that the import reports it,
// leaves it empty and keeps the rest. StoredFile gives the file's bytes unchanged, line ends
// included, and the parameterised test reads them twice through one TTolvarImportDM: once as they
// are, for values to compare with, and once with the bad value put in. Two further tests change
// the text as a whole, by moving a lease in front of its tenant and by turning the file into
// UTF-8. The clock is fixed throughout, because an empty lease start falls back on today's date.
std::string StoredFile() {
  std::ifstream in(std::string(KESTRO_FIXTURES) + "/data/tolvar/TolvarTest2.tvx", std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The first unit's lease (line 95): start 24/06/2001, ERV 240000; its first
// zone (line 109) 120.5 m2; its first rent step (line 117) 230000.
struct TBadValueCase {
  const char* Name;
  // From and To carry their quotation marks, so a case swaps a complete value and cannot hit
  // digits inside a longer one.
  std::string From;
  std::string To;
  // The exact line expected in ReadProblems. The test also looks for field names in it to decide
  // which value of the unit should have changed.
  std::string Listed;
};

class TolvarBadValues : public ::testing::TestWithParam<TBadValueCase> {};

TEST_P(TolvarBadValues, AreListedAndLeftEmpty) {
  const TBadValueCase& c = GetParam();
  // This date comes back below as the lease start of a unit whose own date was refused.
  ClockGuard clock(EncodeDate(2024, 6, 14));
  UserInteractionGuard ui;
  const std::string good = StoredFile();
  // If the stored file no longer held the value, the replacement would change nothing and the
  // later failures would mislead.
  ASSERT_NE(good.find(c.From), std::string::npos) << c.Name;
  TTolvarImportDM module;
  module.TestMode = true;
  // The unchanged file has to read without problems, so that whatever is listed later comes from
  // the replaced value.
  auto sound = module.ReadTolvarText(good, EncodeDate(2006, 9, 1));
  EXPECT_TRUE(module.ReadProblems().empty()) << module.ReadProblemsText();
  // This pointer leads into the manager held by sound, which therefore has to live until the last
  // comparison.
  TORUTenancy* boots = sound->GetEstate(0)->GetTenancy(0);

  // Test mode is switched off for the second read because the message to the user is part of what
  // is checked; the scripted interaction records it.
  module.TestMode = false;
  auto pm = module.ReadTolvarText(StringReplace(good, c.From, c.To), EncodeDate(2006, 9, 1));
  ASSERT_TRUE(pm);
  ASSERT_EQ(module.ReadProblems().size(), 1u) << c.Name << "\n" << module.ReadProblemsText();
  // The list must match word for word, whereas the dialog need only contain the line somewhere in
  // its text.
  EXPECT_EQ(module.ReadProblems()[0], c.Listed) << c.Name;
  // shown once, after the import
  ASSERT_EQ(ui.Scripted()->Dialogs().size(), 1u) << c.Name;
  EXPECT_NE(ui.Scripted()->Dialogs()[0].text.find(c.Listed), std::string::npos) << c.Name;

  TORUTenancy* unit = pm->GetEstate(0)->GetTenancy(0);
  // One field differs per case and the others must equal the sound read. The RHIST case names
  // RENT, which matches none of the three searches, so there the lease start, ERV and area must
  // all be unchanged.
  const std::string& field = c.Listed;
  if (field.find("LEASE_START_DATE") != std::string::npos) {
    EXPECT_NE(unit->LeaseStart(), boots->LeaseStart()) << c.Name;
    EXPECT_EQ(unit->LeaseStart(), EncodeDate(2024, 6, 14)) << c.Name << ": a new unit's start, not a guess";
  } else {
    EXPECT_EQ(unit->LeaseStart(), boots->LeaseStart()) << c.Name;
  }
  if (field.find("RENTAL_VALUE") != std::string::npos)
    EXPECT_EQ(unit->ERV()->AmountUnweighted().ToDouble(), 0) << c.Name;
  else
    EXPECT_EQ(unit->ERV()->AmountUnweighted(), boots->ERV()->AmountUnweighted()) << c.Name;
  if (field.find("AREA") != std::string::npos)
    EXPECT_EQ(unit->AccomList()->GFAccommodation(0)->Area(), 0) << c.Name;
  else
    EXPECT_EQ(unit->AccomList()->GFAccommodation(0)->Area(), boots->AccomList()->GFAccommodation(0)->Area());
  // A refused value costs neither its unit nor the units after it.
  EXPECT_EQ(pm->GetEstate(0)->GetNumberOfTenancies(), 5) << c.Name;
}

// Several values would pass a looser reader. "2.4E5" is 240000 in exponent form, yet it is
// refused. "06/24/2001" would need a month 24, as the day comes first. "23O000" has a letter O
// among its digits. The value of 400 nines is shortened in the listing and ends in three dots,
// which keeps the message readable.
INSTANTIATE_TEST_SUITE_P(
    Values, TolvarBadValues,
    ::testing::Values(
        TBadValueCase{"Exponent", "\"240000\"", "\"2.4E5\"",
                      "[LEASE] at line 95: RENTAL_VALUE \"2.4E5\" is not a number; left empty"},
        TBadValueCase{"DecimalComma", "\"240000\"", "\"240000,50\"",
                      "[LEASE] at line 95: RENTAL_VALUE \"240000,50\" is not a number; left empty"},
        TBadValueCase{"Overflow", "\"240000\"", "\"1e309\"",
                      "[LEASE] at line 95: RENTAL_VALUE \"1e309\" is not a number; left empty"},
        TBadValueCase{"FourHundredDigits", "\"240000\"", "\"" + std::string(400, '9') + "\"",
                      "[LEASE] at line 95: RENTAL_VALUE \"9999999999999999999999999999999999999999...\" "
                      "is not a number; left empty"},
        TBadValueCase{"NoSuchDay", "\"24/06/2001\"", "\"31/02/2001\"",
                      "[LEASE] at line 95: LEASE_START_DATE \"31/02/2001\" is not a date; left empty"},
        TBadValueCase{"NotALeapYear", "\"24/06/2001\"", "\"29/02/2001\"",
                      "[LEASE] at line 95: LEASE_START_DATE \"29/02/2001\" is not a date; left empty"},
        TBadValueCase{"Zeros", "\"24/06/2001\"", "\"00/00/0000\"",
                      "[LEASE] at line 95: LEASE_START_DATE \"00/00/0000\" is not a date; left empty"},
        TBadValueCase{"MonthFirst", "\"24/06/2001\"", "\"06/24/2001\"",
                      "[LEASE] at line 95: LEASE_START_DATE \"06/24/2001\" is not a date; left empty"},
        TBadValueCase{"AreaWithAComma", "\"120.5\"", "\"120,5\"",
                      "[AREAS] at line 109: AREA \"120,5\" is not a number; left empty"},
        TBadValueCase{"RentWithALetter", "\"230000\"", "\"23O000\"",
                      "[RHIST] at line 117: RENT \"23O000\" is not a number; left empty"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(TolvarRead, ALeaseBeforeItsTenantIsListed) {
  ClockGuard clock(EncodeDate(2024, 6, 14));
  std::string text = StoredFile();
  // the second unit's lease moved before its tenant record
  const size_t tenant = text.find("[TENANT]\r\n\"70021\"");
  // Each search starts where the one before it ended, so this finds the lease of unit 70021 and
  // not that of an earlier unit.
  const size_t lease = text.find("[LEASE]", tenant);
  const size_t areas = text.find("[AREAS]", lease);
  // Checked before any cutting, since a failed search gives npos and the lengths below would be
  // meaningless.
  ASSERT_TRUE(tenant != std::string::npos && lease != std::string::npos && areas != std::string::npos);
  const std::string leaseText = text.substr(lease, areas - lease);
  // The lease lies after the tenant record, so removing it leaves the tenant position valid for
  // the insert that follows.
  text.erase(lease, areas - lease);
  text.insert(tenant, leaseText);
  TTolvarImportDM module;
  module.TestMode = true;
  auto pm = module.ReadTolvarText(text, EncodeDate(2006, 9, 1));
  ASSERT_TRUE(pm);
  ASSERT_EQ(module.ReadProblems().size(), 1u) << module.ReadProblemsText();
  // Searching backwards from position 0 can match at the start alone, which makes this a test of
  // the line's beginning.
  EXPECT_EQ(module.ReadProblems()[0].rfind("[LEASE] at line 123: a lease (PROPINT_ID \"70021\")", 0), 0u)
      << module.ReadProblems()[0];
  // the unit before keeps its own lease
  TORUTenancy* boots = pm->GetEstate(0)->GetTenancy(0);
  // When the moved lease is met, the unit before is the latest one read; its start and ERV would
  // be overwritten if the lease were simply given to it.
  EXPECT_EQ(boots->LeaseStart(), EncodeDate(2001, 6, 24));
  EXPECT_EQ(boots->ERV()->AmountUnweighted().ToDouble(), 240000);
}

TEST(TolvarRead, AFileWithAByteOrderMarkReadsAsUtf8) {
  ClockGuard clock(EncodeDate(2024, 6, 14));
  // The stored file is in Windows-1252. It is converted and given the three-byte UTF-8 mark, from
  // which the reader has to tell the encoding.
  const std::string utf8 = "\xEF\xBB\xBF" + Windows1252ToUtf8(StoredFile());
  TTolvarImportDM module;
  module.TestMode = true;
  auto pm = module.ReadTolvarText(utf8, EncodeDate(2006, 9, 1));
  ASSERT_TRUE(pm);
  EXPECT_EQ(pm->GetEstate(0)->GetNumberOfTenancies(), 5);
  // The accented letter is the two bytes C3 A9 in UTF-8. Converting the text a second time would
  // turn them into two characters.
  EXPECT_EQ(pm->GetEstate(0)->GetTenancy(1)->TenantName, "Caf\xC3\xA9 Rouge Ltd");
}

}  // namespace
