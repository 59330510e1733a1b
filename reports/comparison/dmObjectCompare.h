#pragma once
// TObjectCompareDM: the differences between two versions of a valuation
// file (portfolios, valuation groups, properties, addresses and units),
// found on the text of the objects' published properties plus each unit's
// ERV amount and total area, collected one row per difference. The older
// version comes first.

#include <string>
#include <vector>

#include "platform/dataset/ClientDataSet.h"

class TORUEstate;
class TORUPortfolio;
class TORUSaveableObject;
class TORUTenancy;

class TObjectCompareDM {
 public:
  TObjectCompareDM();
  ~TObjectCompareDM();
  TObjectCompareDM(const TObjectCompareDM&) = delete;
  TObjectCompareDM& operator=(const TObjectCompareDM&) = delete;

  // Compares and, when asked, shows the window through the installed
  // window (none installed: nothing is shown).
  // AOldCaption and ANewCaption name the two sides in the window ("Old
  // Value" and "New Value" when empty).
  static void DoComparisonOfPortfolios(TORUPortfolio& Portfolio1, TORUPortfolio& Portfolio2,
                                       const std::string& ReportSubTitle, bool ShowForm,
                                       const std::string& AOldCaption = "",
                                       const std::string& ANewCaption = "");
  static void TestCompare(TORUSaveableObject& Object1, TORUSaveableObject& Object2, bool ShowForm);
  using TShowForm = void (*)(TObjectCompareDM& ACompareDM);
  static TShowForm SetFormShower(TShowForm AShower);  // answers the previous one

  void ComparePortfolios(TORUPortfolio& Portfolio1, TORUPortfolio& Portfolio2);
  void CompareEstates(TORUEstate& Estate1, TORUEstate& Estate2);
  void CompareTenancyAttributes(TORUTenancy& Tenancy1, TORUTenancy& Tenancy2);
  void CompareProperties(const TORUSaveableObject& X, const TORUSaveableObject& Y, const std::string& AEntity,
                         const std::string& ACategory);
  // Records a difference, unless its attribute is an identity, a link, a
  // stored result or the valuation type.
  // AOldShown and ANewShown, when given, are what the window shows for the
  // two values (money to the penny), the compared texts staying in the row.
  void AddDifference(const std::string& AEntity, const std::string& AAttribute, const std::string& ACategory,
                     const std::string& AOld, const std::string& ANew, const std::string& AOldShown = "",
                     const std::string& ANewShown = "");
  void SetSideCaptions(const std::string& AOldCaption, const std::string& ANewCaption);
  void SetCopyFlag(bool AValue);
  void ExportToExcel();

  std::string ReportSubTitle;
  TClientDataSet cdComparisons;

 private:
  void OpenIfClosed();
  std::string fCurrentObjectName;
};

// The comparison text of each published property, "Name=Value", in the
// class's order: dates of the lease-date properties "dd-mmm-yyyy", other
// numbers as a rate x 100 with 4 decimals (between 0 and 1) or a whole
// number, everything else as its file text.
std::vector<std::string> ComparisonPropertyList(const TORUSaveableObject& AObject);

// A published property's name as the window shows it ("CurrentRentPA" -> "Current Rent pa").
std::string ComparisonAttributeCaption(const std::string& AName);
