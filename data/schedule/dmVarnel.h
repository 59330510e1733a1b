#pragma once
// TdmdVarnel: the Varnel file (extension orupf; the older vpf is read too).
// It owns one property dataset and reads, writes and merges such files. A
// file is one packet whose blob "cdPropertyData" holds the property dataset's
// own packet. Files are written to a temporary file renamed over the target.

#include "data/schedule/dmPropertyDataset.h"
#include "platform/StringList.h"
#include "platform/dataset/ClientDataSet.h"

#include <memory>
#include <functional>
#include <string>

struct TVarnelFileLoadedRecord {
  bool Successful = false;
  bool IncorrectPassword = false;
  bool PropertyGridViewsToImport = false;
  bool JobGridViewsToImport = false;
};

struct TGridViewTransferRec {
  TDataSet* PropertyViews = nullptr;  // not owned
  const TStringList* ChosenPropertyViews = nullptr;
  TDataSet* JobViews = nullptr;  // ignored here
  const TStringList* ChosenJobViews = nullptr;
};

struct TVarnelTestRec {
  bool TestSuccessful = false;
  std::string ErrorMessage;
};

class TdmdVarnel {
 public:
  TdmdVarnel();
  TdmdVarnel(const TdmdVarnel&) = delete;
  TdmdVarnel& operator=(const TdmdVarnel&) = delete;

  TClientDataSet cdSave;
  TdmdPropertyDataset& PropertyDataset() { return *propertyDataset_; }

  // Writes the module's data. The password of a loaded file is not written:
  // saved files carry none.
  void SaveData(const std::string& fileName);
  // Reads an orupf or vpf file. A file that is not one raises with a clear
  // message; a name with another extension reports failure. Either way the
  // property dataset is left as it was.
  TVarnelFileLoadedRecord LoadData(const std::string& fileName);
  void MergeData(const std::string& fileName);
  void ResetAll();
  bool DataHasChangedAfterLoading() const { return propertyDataset_->DataHasChangedAfterLoading(); }
  void DiscardChangeHistory() { propertyDataset_->DiscardChangeHistory(); }
  bool GeocodeIsThereAnyData() { return propertyDataset_->GeocodeIsThereAnyData(); }
  void SetGridViews(const TGridViewTransferRec& rec);
  TVarnelTestRec TestDatasets() const { return TVarnelTestRec{true, ""}; }

  const std::string& Password() const { return password_; }
  // Asks for a file's password with the typing masked; the program sets it.
  // Unset, the question goes to the user-interaction service as text.
  static std::function<std::string(const std::string& APrompt)> OnAskPassword;
  std::string CurrentFileName;
  const std::string& ProductName() const { return productName_; }
  void SetProductName(const std::string& name);
  bool SafeLoad() const { return safeLoad_ || propertyDataset_->SafeLoad; }
  TLandlordOrTenantView LandlordOrTenantView() const { return propertyDataset_->LandlordOrTenantView(); }
  void SetLandlordOrTenantView(TLandlordOrTenantView view) {
    propertyDataset_->SetLandlordOrTenantView(view);
  }
  int MapEngineType() const { return 0; }
  void SetMapEngineType(int) { propertyDataset_->SendRedrawMapsMessage(); }

 private:
  void RecreateSave();
  std::unique_ptr<TdmdPropertyDataset> propertyDataset_;
  std::string password_;
  std::string productName_;
  bool safeLoad_ = false;
};
