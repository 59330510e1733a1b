/*
 * Turns worksheet rows into tenancy-schedule rows in two steps. MatchColumns compares the headings
 * with the search terms of a fixed table and writes one match row per heading. BuildPreview then
 * reads those rows, so changes made to them in between take effect, and fills a schedule row for
 * each row of the range. Cell text is read as a date, number, boolean or plain text according to
 * the type of the target field, and a cell that cannot be read is reported in the result without
 * stopping the import.
 */
#include "data/exchange/ExcelImport.h"

#include <charconv>
#include <cmath>
#include <set>

#include "common/ORULib.h"
#include "data/exchange/ORUExcelDataSet.h"
#include "data/schedule/dmCDStoObjects.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

std::vector<TColumnMatchEntry> BuildTable() {
  // Order matters: a later matching term replaces an earlier one, so a specific term has to follow
  // the general one it contains. The heading ERV psf first gets Current ERV through the term ERV,
  // then ERV psf. Several terms may lead to one display name, which must have the same FieldName
  // in each of its entries.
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
  // Adds ten entries, the Net ones before the Gross ones. The first has the field
  // PreviousValuation1Net and the search term Prev Valn 1 Net.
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
  // Built on the first call and shared from then on, so callers may keep the reference.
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
  // Fields and the new-row handler are set up once; a later call keeps them and just recreates the
  // dataset empty.
  if (AMatches.FieldCount() == 0) {
    AMatches.Name = "cdColumnMatch";
    AMatches.AddField(TFieldType::ftString, "PKField", 15);
    AMatches.AddField(TFieldType::ftString, "ORUName", 50).SetDisplayLabel("ORU Kestro Name");
    AMatches.AddField(TFieldType::ftString, "ExcelName", 50).SetDisplayLabel("Excel Name");
    AMatches.AddField(TFieldType::ftBoolean, "Include");
    // Supplies the key and the default for appended rows, which is why MatchColumns sets neither
    // PKField nor Include.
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
      // There is no break after a hit: each further term that fits is used up too, even when a
      // later one replaces its name. After a heading ERV psf, a second heading ERV finds no entry
      // and its ORUName stays unset.
      if (matched[i] || !ContainsStr(upper, AnsiUpperCase(table[i].SearchTerm))) continue;
      AMatches.FieldByName("ORUName").SetAsString(table[i].DisplayName);
      matched[i] = true;
    }
    AMatches.Post();
  }
  AMatches.First();
}

std::optional<TDateTime> ImportedDate(const std::string& ACellText) {
  const std::string text = Trim(ACellText);
  // 0 stands for an empty cell, which BuildPreview leaves unset, while no value at all is reported
  // as a problem.
  if (text.empty()) return 0;
  TDateTime date = 0;
  // The text is tried as it stands first; only when that fails does 2019 become 31/3/2019.
  if (TryDate(text, date)) return date;
  if (TryDate("31/3/" + text, date)) return date;
  return std::nullopt;
}

std::optional<double> ImportedNumber(const std::string& ACellText) {
  std::string text = Trim(ACellText);
  if (text.empty()) return 0;
  bool negative = false;
  // Parentheses and a minus sign are alternatives: (5) and -5 both give -5, but (-5) is refused
  // below, because the sign left inside is not a digit.
  if (text.size() > 2 && text.front() == '(' && text.back() == ')') {
    negative = true;
    text = Trim(text.substr(1, text.size() - 2));
  } else if (text.front() == '-') {
    negative = true;
    text.erase(0, 1);
  }
  // Looked for after the minus sign has gone, so -£5 is read and £-5 is refused.
  if (text.starts_with("\xC2\xA3")) text.erase(0, 2);  // the pound sign
  // The percent sign is dropped without dividing: 7.5% gives 7.5.
  if (!text.empty() && text.back() == '%') text.pop_back();
  // Commas only as thousands separators: 1,234,567.5
  const size_t point = std::min(text.find_first_of(".eE"), text.size());
  std::string plain;
  // -1 means no comma so far; after a comma it counts the digits of the current group. In
  // 1,234,567.5 it reaches 3 before the second comma and again before the point, where counting
  // ends.
  int digitsSinceComma = -1;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i < point && c == ',') {
      // Refuses a leading comma, a middle group that is not three digits long and a first group of
      // more than three, so 12,34,567 and 1234,567 are not numbers.
      if (plain.empty() || (digitsSinceComma >= 0 && digitsSinceComma != 3) ||
          (digitsSinceComma < 0 && plain.size() > 3))
        return std::nullopt;
      digitsSinceComma = 0;
      continue;
    }
    if (i < point && digitsSinceComma >= 0) ++digitsSinceComma;
    plain += c;
  }
  // The last group has had no comma after it to check it, so 12,34 is refused here.
  if (digitsSinceComma >= 0 && digitsSinceComma != 3) return std::nullopt;
  // from_chars would also take a minus sign, inf or nan, so the first character has to be a digit
  // or the point.
  if (plain.empty() || !(std::isdigit(static_cast<unsigned char>(plain.front())) || plain.front() == '.'))
    return std::nullopt;
  double v = 0;
  const auto r = std::from_chars(plain.data(), plain.data() + plain.size(), v);
  // All of the text must be used up, which refuses 12 sqm or a comma after the point. A value too
  // large for a double is refused as well.
  if (r.ec != std::errc() || r.ptr != plain.data() + plain.size() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

TPreviewResult BuildPreview(TDataSet& ARange, TDataSet& AMatches, TCDStoObjectsDM& ASchedule,
                            const std::function<void(int, int)>& AProgress) {
  TPreviewResult result;
  ASchedule.SetImportMode(true);
  struct TCopy {
    TField* From;
    std::string To;
  };
  std::vector<TCopy> copies;
  // Settles a match row that is still being edited before the rows are walked.
  AMatches.CheckBrowseMode();
  for (AMatches.First(); !AMatches.Eof(); AMatches.Next()) {
    const std::string name = AMatches.FieldByName("ORUName").AsString();
    const std::string column = AMatches.FieldByName("ExcelName").AsString();
    // Looked up once and used for all rows, so the range must keep its field objects until the
    // end.
    TField* from = ARange.FindField(column);
    if (!AMatches.FieldByName("Include").AsBoolean() || name.empty() || !from) {
      result.ColumnsLeftOut.push_back(column);
      continue;
    }
    // Entries with the same display name share their field name, so the first hit is enough.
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
        const bool date = IsDateTimeType(to.DataType());
        if (date || IsNumericType(to.DataType())) {
          const std::optional<double> value = date ? ImportedDate(text) : ImportedNumber(text);
          // An unreadable cell is reported and a blank one passed over. Neither writes to the
          // field, so a blank cell does not turn into 0.
          if (!value)
            result.Problems.push_back({done + 1, copy.From->FieldName(), copy.To, text, date});
          else if (!Trim(text).empty())
            to.SetAsFloat(*value);
        } else if (to.DataType() == TFieldType::ftBoolean) {
          const std::string upper = UpperCase(Trim(text));
          // Any other text, a blank cell included, is written as false.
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
    // Drops the half-filled row; rows posted before it stay in the schedule. The controls are
    // enabled again before the error goes on to the caller.
    if (schedule.State() != TDataSetState::dsBrowse) schedule.Cancel();
    AMatches.EnableControls();
    throw;
  }
  AMatches.EnableControls();
  schedule.First();
  return result;
}
