// Pulls the persisted classes built so far into this test program: the model
// library is static, and a class that nothing refers to would not be linked
// (nor registered for its class key).

#include "model/ORUBaseValuationSettings.h"
#include "model/ORUCostValuationSettings.h"
#include "model/ORUERV.h"
#include "model/ORUGlobalValuationSettings.h"
#include "model/ORUGrowth.h"
#include "model/ORUHOValuationSettings.h"
#include "model/ORUPurchaseCosts.h"
#include "model/ORURevenueAdjustments.h"
#include "model/ORUTenancyValuationSettings.h"
#include "model/ORUValuationSettingsManager.h"

using TClassInfoFunction = const TORUClassInfo& (*)();

[[maybe_unused]] extern const TClassInfoFunction kLinkedModelClasses[];
const TClassInfoFunction kLinkedModelClasses[] = {
    &TORUBaseValuationSettings::StaticClassInfo,   &TORUCostValuationSettings::StaticClassInfo,
    &TORUERV::StaticClassInfo,                     &TORUGlobalValuationSettings::StaticClassInfo,
    &TORUGrowth::StaticClassInfo,                  &TORUHOValuationSettings::StaticClassInfo,
    &TORUPurchaseCostEntry::StaticClassInfo,       &TORUBaseAdjustment::StaticClassInfo,
    &TORUTenancyValuationSettings::StaticClassInfo, &TORUValuationSettingsManager::StaticClassInfo,
};
