// The main data module's operations on the current file: sample data, one
// property per unit, and the valuation-group commands on the current object.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/dmKestro.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "tests/app/KestroTestHome.h"

namespace {

// Runs the data module's file commands against the module the fixture makes and checks both the
// resulting object tree and the change messages sent. The accessors go through the current
// portfolio manager on each call, because generating sample data replaces it and a kept reference
// would dangle. Notifier traffic is measured with a counter subscribed before the command under
// test.
class FileOperationsTest : public kestro_test::KestroTestHome {
 protected:
  TORUPortfolio& Portfolio() { return *dm->PortfolioManager()->GetPortfolio(0); }
  TORUTenancyValuationSettingsList& Groups() {
    return *dm->PortfolioManager()->ValuationSettingsManager()->TenancyValuationSettingsList();
  }
  // Counts the before- and after-change messages of a notifier.
  struct Counter {
    // The subscription's callbacks capture this, so a counter must stay where it was built. The
    // counts are declared before the ticket so that they are set to zero before it subscribes.
    int before = 0, after = 0;
    TORUSubscription ticket;
    explicit Counter(TORUNotify& ANotify)
        : ticket(ANotify.Subscribe(
              "test", [this](TORUNotify*) { ++before; }, [this](TORUNotify*) { ++after; })) {}
  };
};

TEST_F(FileOperationsTest, SampleDataReplacesTheFileWithANamedEstateOfUnits) {
  Counter loaded(dm->NotifyNewFileLoaded);
  // Kept only to compare addresses; it must not be dereferenced after the next call.
  const TORUPortfolioManager* old = dm->PortfolioManager();
  dm->GenerateRandomPortfolio(7);
  EXPECT_NE(dm->PortfolioManager(), old);
  EXPECT_EQ(loaded.before, 1);
  EXPECT_EQ(loaded.after, 1);
  EXPECT_TRUE(dm->CurrentFilePath().empty());
  EXPECT_TRUE(dm->HasFileBeenModified()) << "sample data is not saved anywhere yet";
  ASSERT_EQ(dm->PortfolioManager()->NumberOfChildren(), 1);
  ASSERT_EQ(Portfolio().NumberOfProperties(), 1);
  TORUEstate& estate = *Portfolio().GetEstate(0);
  EXPECT_EQ(estate.GetNumberOfTenancies(), 8) << "one more than asked for, as the estate makes them";
  // The name is split at its first blank, so "Mega Park" gives "Mega" and "Park". A second blank
  // would end up in the second half and fail the lookup there.
  const size_t blank = estate.EstateName.find(' ');
  ASSERT_NE(blank, std::string::npos) << estate.EstateName;
  EXPECT_EQ(std::set<std::string>({"ORU", "Mega", "Supa", "Hyper"}).count(estate.EstateName.substr(0, blank)),
            1u)
      << estate.EstateName;
  EXPECT_EQ(std::set<std::string>({"Towers", "Park", "Centre"}).count(estate.EstateName.substr(blank + 1)),
            1u)
      << estate.EstateName;

  // Without a count the number of units is random, hence a range. The estate is fetched again
  // because the file was replaced once more.
  dm->GenerateRandomPortfolio();
  const int units = Portfolio().GetEstate(0)->GetNumberOfTenancies();
  EXPECT_GE(units, 7) << "the estate's own default: 6 to 25, and one more";
  EXPECT_LE(units, 26);
}

// The units are compared by address, which proves they are moved and not copied. With a, b and c
// in one property, a stays and b and c get the second and third property, in their old order, with
// the parent pointer following.
TEST_F(FileOperationsTest, EveryUnitAfterTheFirstMovesToAPropertyOfItsOwn) {
  TORUEstate& first = *Portfolio().GetEstate(0);
  TORUTenancy* a = first.GetTenancy(0);
  TORUTenancy* b = first.AddBlankTenancy();
  TORUTenancy* c = first.AddBlankTenancy();
  dm->MoveUnitsToOwnProperty();
  ASSERT_EQ(Portfolio().NumberOfProperties(), 3);
  EXPECT_EQ(Portfolio().GetEstate(0)->GetTenancy(0), a);
  EXPECT_EQ(Portfolio().GetEstate(0)->GetNumberOfTenancies(), 1);
  EXPECT_EQ(Portfolio().GetEstate(1)->GetTenancy(0), b);
  EXPECT_EQ(Portfolio().GetEstate(2)->GetTenancy(0), c);
  EXPECT_EQ(b->Parent(), Portfolio().GetEstate(1));
}

TEST_F(FileOperationsTest, GroupCommandsFollowTheCurrentObjectAndLetGoOfADeletedGroup) {
  Counter changed(dm->NotifyValSettingsChanged);
  TORUEstate& estate = *Portfolio().GetEstate(0);
  TORUTenancy* unit = estate.GetTenancy(0);

  // With the portfolio displayed both commands must do nothing, so the message count stays 0 and
  // the single starting group remains.
  dm->SetCurrentlyDisplayedObjectForEditing(&Portfolio());
  dm->AddValuationGroupForTenancy(dm->CurrentlyDisplayedObjectForEditing());
  dm->ResetValuationGroupsForHoldingObject(dm->CurrentHoldingObject());
  EXPECT_EQ(changed.after, 0) << "a portfolio is not a unit, nor a property to reset";
  EXPECT_EQ(Groups().NumberOfTenValSets(), 1);

  dm->SetCurrentlyDisplayedObjectForEditing(unit);
  dm->AddValuationGroupForTenancy(dm->CurrentlyDisplayedObjectForEditing());
  EXPECT_EQ(changed.after, 1);
  ASSERT_EQ(Groups().NumberOfTenValSets(), 2);
  // Index 1 is the group just added; index 0 is the one the file started with.
  TORUTenancyValuationSettings* own = unit->TenValSets();
  EXPECT_EQ(own, Groups().GetTenValSet(1));
  // Displaying the new group first makes the reset responsible for clearing the module's pointer
  // to it, which would otherwise refer to a deleted object.
  dm->SetCurrentlyDisplayedValuationSettingGroup(own);

  dm->ResetValuationGroupsForHoldingObject(dm->CurrentHoldingObject());
  // The counter runs on through the test: one message for the added group, one for the reset.
  EXPECT_EQ(changed.after, 2);
  EXPECT_EQ(Groups().NumberOfTenValSets(), 1);
  EXPECT_EQ(dm->CurrentlyDisplayedValuationSettingGroup(), nullptr) << "the shown group was deleted";

  dm->SetCurrentlyDisplayedValuationSettingGroup(Groups().GetTenValSet(0));
  dm->ClearUnusedGroups();
  EXPECT_EQ(dm->CurrentlyDisplayedValuationSettingGroup(), Groups().GetTenValSet(0))
      << "kept while it exists";
}

}  // namespace
