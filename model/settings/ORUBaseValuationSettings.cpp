/*
 * Describes the settings set and its list to the object tree's class registry. The set publishes
 * its Description through the accessor pair, while the list publishes no property of its own and
 * leaves holding the sets to derived lists.
 */
#include "model/settings/ORUBaseValuationSettings.h"

ORU_REGISTER_CLASS(TORUBaseValuationSettings);
const TORUClassInfo& TORUBaseValuationSettings::StaticClassInfo() {
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const TORUClassInfo info = TORUClassInfo::Make<TORUBaseValuationSettings, TORUObject>(
      "TORUBaseValuationSettings", [](TORUPropertyTable<TORUBaseValuationSettings>& p) {
        p.String("Description", &TORUBaseValuationSettings::Description,
                 &TORUBaseValuationSettings::SetDescription);
      });
  return info;
}

TORUBaseValuationSettings::TORUBaseValuationSettings(TORUObject* AParent) : TORUObject(AParent) {}

std::string TORUBaseValuationSettings::ShortName() const { return FDescription; }

ORU_REGISTER_CLASS(TORUBaseValuationSettingsList);
const TORUClassInfo& TORUBaseValuationSettingsList::StaticClassInfo() {
  static const TORUClassInfo info =
      TORUClassInfo::Make<TORUBaseValuationSettingsList, TORUObject>("TORUBaseValuationSettingsList");
  return info;
}

TORUBaseValuationSettingsList::TORUBaseValuationSettingsList(TORUObject* AParent) : TORUObject(AParent) {}
