#pragma once
// Cost settings groups: stored, loaded and linked; nothing reads more of a
// group than its Description.

#include <vector>

#include "model/settings/ORUBaseValuationSettings.h"

class TORUCostValuationSettings : public TORUBaseValuationSettings {
 public:
  explicit TORUCostValuationSettings(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();
};

class TORUCostValuationSettingsList : public TORUBaseValuationSettingsList {
 public:
  explicit TORUCostValuationSettingsList(TORUObject* AParent = nullptr);
  ~TORUCostValuationSettingsList() override;
  ORU_DECLARE_CLASS_INFO();

  int NumberOfCostValSets() const { return static_cast<int>(FSets.size()); }
  TORUCostValuationSettings* GetCostValSet(int AIndex) const;

  // Takes a cost settings group; ignores any other child.
  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  // Links a child through LinkChild.
  void Test(TORUSaveableObject* AChild) { LinkChild(AChild); }

 private:
  TSetList<TORUCostValuationSettings> FSets;
};
