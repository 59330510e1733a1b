#pragma once
// Holding-object settings sets (an estate's own, or the portfolio-wide one):
// purchase and sale costs, stamp duty and the IRR void extension; and the
// list of sets of a file, whose first entry is the portfolio-wide set.

#include <string>
#include <unordered_map>
#include <vector>

#include "model/settings/ORUBaseValuationSettings.h"

class TORUDefaultSettings;
class TORUPurchaseCostEntryList;

class TORUHOValuationSettings : public TORUBaseValuationSettings {
 public:
  explicit TORUHOValuationSettings(TORUObject* AParent = nullptr);
  ~TORUHOValuationSettings() override;
  ORU_DECLARE_CLASS_INFO();

  // ---- published
  double PurchaseCosts() const { return FPurchaseCosts; }
  void SetPurchaseCosts(double AValue) { FPurchaseCosts = AValue; }
  double SaleCosts() const { return FSaleCosts; }
  void SetSaleCosts(double AValue) { FSaleCosts = AValue; }
  TStampDutyType StampDutyType() const { return FStampDutyType; }
  void SetStampDutyType(TStampDutyType AValue) { FStampDutyType = AValue; }
  int IRRVoidExtension() const { return FIRRVoidExtension; }
  void SetIRRVoidExtension(int AValue) { FIRRVoidExtension = AValue; }
  // The ORUID of the estate whose own set this is; empty for the portfolio-wide set.
  const std::string& CorrespondingEstateID() const { return FCorrespondingEstateID; }
  void SetCorrespondingEstateID(const std::string& AValue);
  bool DifferentCostsForIRRExit() const { return FDifferentCostsForIRRExit; }
  void SetDifferentCostsForIRRExit(bool AValue) { FDifferentCostsForIRRExit = AValue; }
  double IRRExitPurchaseCosts() const { return FIRRExitPurchaseCosts; }
  void SetIRRExitPurchaseCosts(double AValue) { FIRRExitPurchaseCosts = AValue; }

  // ---- owned cost lines
  TORUPurchaseCostEntryList* PurchaseCostList() const { return FPurchaseCostList; }
  TORUPurchaseCostEntryList* SaleCostList() const { return FSaleCostList; }

  // ---- the user's defaults (not owned)
  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  // Links them and copies the purchase and sale costs and the IRR void extension.
  void SetDefaultSettings(TORUDefaultSettings* AValue);
  void SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue) { FDefaultSettings = AValue; }

  void SetORUID(const std::string& AValue) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void LinkChild(TORUSaveableObject* AChild) override;

 private:
  double FPurchaseCosts = 0;
  double FSaleCosts = 0;
  TStampDutyType FStampDutyType = sdtNone;
  int FIRRVoidExtension = 0;
  std::string FCorrespondingEstateID;
  bool FDifferentCostsForIRRExit = false;
  double FIRRExitPurchaseCosts = 0;
  TORUPurchaseCostEntryList* FPurchaseCostList = nullptr;
  TORUPurchaseCostEntryList* FSaleCostList = nullptr;
  TORUDefaultSettings* FDefaultSettings = nullptr;
};

class TORUHOValuationSettingsList : public TORUBaseValuationSettingsList {
 public:
  // Made with one set: the portfolio-wide set.
  explicit TORUHOValuationSettingsList(TORUObject* AParent = nullptr);
  ~TORUHOValuationSettingsList() override;
  ORU_DECLARE_CLASS_INFO();

  // Set by a merge: the estates' sets now belong to another list.
  bool MergedIntoOtherList = false;

  TORUDefaultSettings* DefaultSettings() const { return FDefaultSettings; }
  void SetDefaultSettings(TORUDefaultSettings* AValue);
  void SetDefaultSettingsObjectNoResetValues(TORUDefaultSettings* AValue);

  TORUHOValuationSettings* AddNewHOValSet();
  void AddHOValSet(TORUHOValuationSettings* ASet);
  TORUHOValuationSettings* GetHOValSet(int AIndex) const;
  TORUHOValuationSettings* GetHOValSet(const std::string& AID) const;  // null when none has the id
  TORUHOValuationSettings* GetHOValSetForEstate(const std::string& AEstateID) const;
  int NumberOfHOValSets() const { return static_cast<int>(FSets.size()); }
  void DestroySettingForEstate(const std::string& AEstateID);
  void MergeHOValSetsIntoList(TORUHOValuationSettingsList* AOther);

  void LinkChild(TORUSaveableObject* AChild) override;
  void GetListOfContainedObjects(std::vector<TORUSaveableObject*>& AList) override;
  void SetChildren(const TORULoadedObjectList& AList) override;

 private:
  friend class TORUHOValuationSettings;
  // The two texts a set is looked up by.
  enum class TKey { ORUID, EstateID };
  // The first set in list order under a text, and how many sets have it.
  struct TFirst {
    TORUHOValuationSettings* Set = nullptr;
    int Count = 0;
  };
  using TFirstSets = std::unordered_map<std::string, TFirst>;
  static const std::string& KeyOf(const TORUHOValuationSettings& ASet, TKey AKey);
  TFirstSets& FirstSets(TKey AKey) { return AKey == TKey::ORUID ? FFirstWithID : FFirstForEstate; }
  TORUHOValuationSettings* FirstSet(TKey AKey, const std::string& AText) const;
  TORUHOValuationSettings* FirstInList(TKey AKey, const std::string& AText) const;
  // The set's text counted in (a set just put at the end of the list, or one
  // whose text changed) and out.
  void Indexed(TORUHOValuationSettings* ASet, TKey AKey, bool AAtEnd);
  void Unindexed(const TORUHOValuationSettings* ASet, TKey AKey, const std::string& AText);
  // Told by a set of the list that one of its texts moved from the old one.
  void KeyChanged(TORUHOValuationSettings* ASet, TKey AKey, const std::string& AOld);
  void Append(TORUHOValuationSettings* ASet);
  void IndexAll();

  TSetList<TORUHOValuationSettings> FSets;
  TORUDefaultSettings* FDefaultSettings = nullptr;
  // Kept with the list: a file holds a set for every estate, looked up as
  // estates are made, opened and valued.
  TFirstSets FFirstWithID;
  TFirstSets FFirstForEstate;
};
