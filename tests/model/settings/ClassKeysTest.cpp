/*
 * Checks that the key of each listed settings class leads back to that class. The path runs from
 * class info to key, from key to the registered info, and from there to a new object that reports
 * the same key. A break in it would mean that an object saved under a key could not be made again
 * from it.
 */
#include <memory>

#include <gtest/gtest.h>

#include "model/tree/ORUClassInfo.h"
#include "model/settings/ORUCostValuationSettings.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUHOValuationSettings.h"
#include "model/settings/ORUPurchaseCosts.h"
#include "model/settings/ORURevenueAdjustments.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"

TEST(SettingsClassKeys, EveryKeyCreatesItsClass) {
  // Referenced here so that every registration is linked in.
  const TORUClassInfo* infos[] = {
      &TORUGrowth::StaticClassInfo(),
      &TORUERV::StaticClassInfo(),
      &TORUAmountDate::StaticClassInfo(),
      &TORUGlobalValuationSettings::StaticClassInfo(),
      &TORUValuationSettingsManager::StaticClassInfo(),
      &TORUTenancyValuationSettings::StaticClassInfo(),
      &TORUTenancyValuationSettingsList::StaticClassInfo(),
      &TORUHOValuationSettings::StaticClassInfo(),
      &TORUHOValuationSettingsList::StaticClassInfo(),
      &TORUCostValuationSettings::StaticClassInfo(),
      &TORUCostValuationSettingsList::StaticClassInfo(),
      &TORURentReviewAdjustment::StaticClassInfo(),
      &TORUNewLettingAdjustment::StaticClassInfo(),
      &TORULeaseEndAdjustment::StaticClassInfo(),
      &TORUFixedUpliftAdjustment::StaticClassInfo(),
      &TORUPurchaseCostEntryList::StaticClassInfo(),
      &TORUPurchaseCostEntry::StaticClassInfo(),
  };
  for (const TORUClassInfo* info : infos) {
    const std::string& key = info->ClassName();
    EXPECT_EQ(ClassKeyFor(*info), key);
    // Compared by address: the lookup must return the very same info object, not another one with
    // an equal name.
    const TORUClassInfo& read = ClassInfoForKey(key);
    EXPECT_EQ(&read, info) << key;
    // CreateInstance returns a bare pointer, so the test takes ownership to free the object.
    std::unique_ptr<TORUSaveableObject> made(read.CreateInstance());
    EXPECT_EQ(made->ClassName(), key);
    EXPECT_EQ(made->ParentID(), "") << key;
  }
  // This class shares the key of the lease end adjustment, so its key cannot lead back to it. That
  // is why it is checked here and not in the list above.
  EXPECT_EQ(ClassKeyFor(TORUBreakClauseAdjustment::StaticClassInfo()), "TORULeaseEndAdjustment");
}
