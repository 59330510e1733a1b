#include "data/exchange/ExcelImport.h"

#include <set>

#include "common/ORULib.h"
#include "data/exchange/ORUExcelDataSet.h"
#include "data/schedule/dmCDStoObjects.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

std::vector<TColumnMatchEntry> BuildTable() {
  std::vector<TColumnMatchEntry> t = {{"Unit Name", "UnitName", "Unit"},
                                      {"Tenant", "Tenant", "Tenant"},
                                      {"Lease Start Date", "LeaseStart", "Start"},
                                      {"Lease End Date", "LeaseEnd", "Expiry"},
                                      {"Next Review", "NextReview", "Review"},
                                      {"Current Rent", "Rent", "Rent"},
                                      {"Current ERV", "ERV", "ERV"},
                                      {"Area", "Area", "Area"},
                                      {"Review Pattern", "ReviewPatternYears", "Pattern"},
                                      {"Next Break", "BreakClause", "Break"},
                                      {"Notes", "Notes", "Notes"},
                                      {"Area", "Area", "GIA"},
                                      {"Lease Start Date", "LeaseStart", "Lease Start Date"},
                                      {"Lease End Date", "LeaseEnd", "Lease End Date"},
                                      {"Notes", "Notes", "Comments"},
                                      {"Lease End Date", "LeaseEnd", "Lease End"},
                                      {"ERV psf", "ERVpsf", "ERV psf"},
                                      {"Lease End Date", "LeaseEnd", "End"},
                                      {"Valuation Group", "ValuationGroupName", "Valuation Group"},
                                      {"Term Rate", "TermRate", "Term Rate"},
                                      {"Reversion Rate", "ReversionRate", "Reversion Rate"},
                                      {"Cap Rate", "CapRate", "Cap Rate"},
                                      {"Purchase Costs", "PurchaseCosts", "Purchase Costs"},
                                      {"Sale Costs", "SaleCosts", "Sale Costs"},
                                      {"Property Name", "PropertyName", "Property Name"},
                                      {"Property Name", "PropertyName", "Property"},
                                      {"Property Name", "PropertyName", "Estate"},
                                      {"Property Name", "PropertyName", "Estate Name"},
                                      {"Area", "Area", "SQ FT"},
                                      {"Valuation Date", "ValuationDate", "Valuation Date"}};
  for (const char* kind : {"Net", "Gross"})
    for (int i = 1; i <= 5; ++i)
      t.push_back({"Previous Valuation " + std::string(kind) + " " + IntToStr(i),
                   "PreviousValuation" + IntToStr(i) + kind, "Prev Valn " + IntToStr(i) + " " + kind});
  for (int i = 1; i <= 5; ++i)
    t.push_back({"Previous Valuation Date " + IntToStr(i), "PreviousValuation" + IntToStr(i) + "Date",
                 "Prev Valn " + IntToStr(i) + " Year"});
  t.push_back({"Surveyor Name", "SurveyorName", "Surveyor Name"});
  for (int i = 1; i <= 8; ++i)
    t.push_back(
        {"Fixed Uplift Date " + IntToStr(i), "Uplift" + IntToStr(i), "Fixed Inc Date " + IntToStr(i)});
  for (int i = 1; i <= 8; ++i)
    t.push_back(
        {"Fixed Uplift Amount " + IntToStr(i), "UpliftAmount" + IntToStr(i), "Fixed Inc AMT " + IntToStr(i)});
  t.push_back({"Number Of Units", "NumberOfUnits", "Number of Units"});
  t.push_back({"Unit Ref", "UnitRef", "Unit Ref"});
  t.push_back({"Use", "Usage", "Use"});
  return t;
}

// Dates of cells and workbook text are read day first, whatever the user's settings.
bool TryDate(const std::string& AText, TDateTime& ADate) {
  TFormatSettings fs = FormatSettings();
  fs.ShortDateFormat = "dd/mm/yyyy";
  fs.DateSeparator = '/';
  return TryStrToDate(AText, ADate, fs);
}

}  // namespace

const std::vector<TColumnMatchEntry>& ColumnMatchTable() {
  static const std::vector<TColumnMatchEntry> table = BuildTable();
  return table;
}

std::vector<std::string> ColumnMatchDisplayNames() {
  std::vector<std::string> names;
  for (const TColumnMatchEntry& e : ColumnMatchTable())
    if (std::find(names.begin(), names.end(), e.DisplayName) == names.end()) names.push_back(e.DisplayName);
  return names;
}

void CreateColumnMatchDataSet(TClientDataSet& AMatches) {
  AMatches.Close();
  if (AMatches.FieldCount() == 0) {
    AMatches.Name = "cdColumnMatch";
    AMatches.AddField(TFieldType::ftString, "PKField", 15);
    AMatches.AddField(TFieldType::ftString, "ORUName", 50).SetDisplayLabel("ORU Kestro Name");
    AMatches.AddField(TFieldType::ftString, "ExcelName", 50).SetDisplayLabel("Excel Name");
    AMatches.AddField(TFieldType::ftBoolean, "Include");
    AMatches.OnNewRecord = [](TDataSet& d) {
      d.FieldByName("PKField").SetAsString(MakeUniqueID(4));
      d.FieldByName("Include").SetAsBoolean(true);
    };
  }
  AMatches.CreateDataSet();
}

void MatchColumns(const std::vector<std::string>& AColumns, TClientDataSet& AMatches) {
  CreateColumnMatchDataSet(AMatches);
  const std::vector<TColumnMatchEntry>& table = ColumnMatchTable();
  std::vector<bool> matched(table.size(), false);
  for (const std::string& column : AColumns) {
    AMatches.Append();
    AMatches.FieldByName("ExcelName").SetAsString(column);
    const std::string upper = AnsiUpperCase(column);
    for (size_t i = 0; i < table.size(); ++i) {
      if (matched[i] || !ContainsStr(upper, AnsiUpperCase(table[i].SearchTerm))) continue;
      AMatches.FieldByName("ORUName").SetAsString(table[i].DisplayName);
      matched[i] = true;
    }
    AMatches.Post();
  }
  AMatches.First();
}

TDateTime ImportedDate(const std::string& ACellText) {
  const std::string text = Trim(ACellText);
  if (text.empty()) return 0;
  TDateTime date = 0;
  if (TryDate(text, date)) return date;
  if (TryDate("31/3/" + text, date)) return date;
  return EncodeDate(1901, 1, 1);
}

void BuildPreview(TDataSet& ARange, TDataSet& AMatches, TCDStoObjectsDM& ASchedule,
                  const std::function<void(int, int)>& AProgress) {
  ASchedule.SetImportMode(true);
  struct TCopy {
    TField* From;
    std::string To;
  };
  std::vector<TCopy> copies;
  AMatches.CheckBrowseMode();
  for (AMatches.First(); !AMatches.Eof(); AMatches.Next()) {
    const std::string name = AMatches.FieldByName("ORUName").AsString();
    if (!AMatches.FieldByName("Include").AsBoolean() || name.empty()) continue;
    TField* from = ARange.FindField(AMatches.FieldByName("ExcelName").AsString());
    if (!from) continue;
    for (const TColumnMatchEntry& e : ColumnMatchTable())
      if (e.DisplayName == name) {
        copies.push_back({from, e.FieldName});
        break;
      }
  }
  TDataSet& schedule = ASchedule.cdTenancyData;
  const int total = ARange.RecordCount();
  int done = 0;
  AMatches.DisableControls();
  try {
    for (ARange.First(); !ARange.Eof(); ARange.Next()) {
      schedule.Append();
      for (const TCopy& copy : copies) {
        TField& to = schedule.FieldByName(copy.To);
        const std::string text = copy.From->AsString();
        if (IsDateTimeType(to.DataType())) {
          const TDateTime date = ImportedDate(text);
          if (date != 0) to.SetAsFloat(date);
        } else if (IsNumericType(to.DataType())) {
          if (!Trim(text).empty()) to.SetAsFloat(CleanStrToFloat(text));
        } else if (to.DataType() == TFieldType::ftBoolean) {
          const std::string upper = UpperCase(Trim(text));
          to.SetAsBoolean(upper == "TRUE" || upper == "YES" || upper == "Y" || upper == "1");
        } else {
          to.SetAsString(text);
        }
      }
      schedule.Post();
      if (AProgress) AProgress(++done, total);
      UserInteraction().ProcessMessages();
    }
  } catch (...) {
    if (schedule.State() != TDataSetState::dsBrowse) schedule.Cancel();
    AMatches.EnableControls();
    throw;
  }
  AMatches.EnableControls();
  schedule.First();
}
