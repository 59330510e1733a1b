#pragma once
// TdmdPDToObjects: a portfolio of the valuation model as rows of a property
// dataset (one per tenancy) and a property dataset back into a new
// portfolio; SaveAsVarnelFile writes a valuation file as a Varnel file.
// Money leaves the model in whole currency units (a float) and comes back
// rounded to the model's four decimals.

#include <memory>
#include <string>

class TORUPortfolioManager;
class TdmdPropertyDataset;

class TdmdPDToObjects {
 public:
  TdmdPropertyDataset* PropertyDataset = nullptr;  // not owned
  bool SetERVToRentIfZero = false;

  void ConvertToDataset(TORUPortfolioManager& AManager, TdmdPropertyDataset& ADataset);
  std::unique_ptr<TORUPortfolioManager> ConvertToPortfolio(TdmdPropertyDataset& ADataset);

  // Nothing for an empty name; failures reach the caller.
  static void SaveAsVarnelFile(TORUPortfolioManager& AManager, const std::string& AFileName);
  // Raises when the file's root is not a portfolio manager (or nothing could be read).
  static void ConvertOKFFileToPropertyDataset(const std::string& AFileName, TdmdPropertyDataset& ADataset);
};

// The main window's entry to "Save as ORU Varnel File..." and "Email as ORU Varnel File...".
inline void SaveAsVarnelFile(TORUPortfolioManager& AManager, const std::string& AFileName) {
  TdmdPDToObjects::SaveAsVarnelFile(AManager, AFileName);
}
