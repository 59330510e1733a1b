/*
 * Compares two portfolios, or two objects, and records what differs as rows of cdComparisons for a
 * window or an Excel sheet. Portfolios are walked from valuation groups to estates to tenancies,
 * and at each level CompareProperties sets the objects' "name=value" lines side by side. The
 * values are rounded text, so a difference that vanishes in rounding makes no row. Rows pass
 * through AddDifference, which drops some attributes and opens the dataset if needed. Money keeps
 * a second, exact text that is shown in place of the compared one.
 */
#include "reports/comparison/dmObjectCompare.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "common/ORULib.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUAccommodation.h"
#include "model/holdings/ORUCashFlowObject.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUERV.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "model/settings/ORUValuationSettingsManager.h"
#include "model/tree/ORUPropertyText.h"
#include "platform/SysUtils.h"
#include "platform/dataset/Field.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/framework/ReportEnvironment.h"

namespace {

// Shared by all instances. While it is null the comparisons still run, but no window appears.
TObjectCompareDM::TShowForm gShowForm = nullptr;

// Picks dates by property name, ignoring case. ComparisonPropertyList asks this only for
// properties of a number type, so a new date property has to be listed here or it is written as a
// plain number.
bool IsDateProperty(const std::string& AName) {
  const std::string upper = UpperCase(AName);
  return upper == "LEASESTART" || upper == "LEASEEND" || upper == "NEXTREVIEW" || upper == "BREAKCLAUSE" ||
         upper == "FIXEDUPLIFT";
}

bool IsFloatProperty(TORUPropType AType) {
  return AType == TORUPropType::ptDouble || AType == TORUPropType::ptCurrency ||
         AType == TORUPropType::ptDateTime;
}

// The first occurrence of APart in AText ends AText.
bool FirstFoundAtEnd(const std::string& AText, const std::string& APart) {
  // Only the first occurrence counts, and case matters: "ORUID" ends in "ID" and matches, while
  // "IDOfID" does not, because its first "ID" is at the start.
  const size_t at = AText.find(APart);
  return at != std::string::npos && at + APart.size() == AText.size();
}

// Splits at the first '=', so a value may contain more of them: "A=b=c" is the name "A" and the
// value "b=c". A line without '=' is all name and has an empty value.
std::string NameOf(const std::string& ALine) { return ALine.substr(0, ALine.find('=')); }
std::string ValueOf(const std::string& ALine) {
  const size_t at = ALine.find('=');
  return at == std::string::npos ? "" : ALine.substr(at + 1);
}

// A portfolio without a settings manager or without a list counts as 0, which keeps the loops of
// ComparePortfolios away from SetOf.
int CountOfSets(const TORUPortfolio& APortfolio) {
  TORUValuationSettingsManager* manager = const_cast<TORUPortfolio&>(APortfolio).ValuationSettingsManager();
  return manager && manager->TenancyValuationSettingsList()
             ? manager->TenancyValuationSettingsList()->NumberOfTenValSets()
             : 0;
}

// Follows the pointers unchecked, so call it only with an index below what CountOfSets returned
// for the same portfolio.
TORUTenancyValuationSettings* SetOf(const TORUPortfolio& APortfolio, int AIndex) {
  return const_cast<TORUPortfolio&>(APortfolio)
      .ValuationSettingsManager()
      ->TenancyValuationSettingsList()
      ->GetTenValSet(AIndex);
}

// Money as the program shows it, from the property's exact text.
std::string MoneyText(const std::string& AText) {
  return FormatFloat(kDBMoneyFormat, CleanStrToFloat(AText));
}

// Matches the name with its exact case and returns null when the class has no such property.
const TORUPropInfo* FindProperty(const TORUSaveableObject& AObject, const std::string& AName) {
  for (const TORUPropInfo& prop : AObject.ClassInfo().Properties())
    if (prop.Name == AName) return &prop;
  return nullptr;
}

}  // namespace

// Looks for a fixed caption first and otherwise splits the name into words. It affects the display
// only; the dataset keeps the property name.
std::string ComparisonAttributeCaption(const std::string& AName) {
  static const std::pair<const char*, const char*> kCaptions[] = {{"CurrentRentPA", "Current Rent pa"},
                                                                  {"UnitAddressName", "Unit Name"},
                                                                  {"EstateName", "Property Name"},
                                                                  {"PropertyReference", "Property Reference"},
                                                                  {"UnitRef", "Unit Reference"},
                                                                  {"TenantRef", "Tenant Reference"},
                                                                  {"ORUID", "Id"}};
  for (const auto& [name, caption] : kCaptions)
    if (AName == name) return caption;
  // The words of the name; a closing "PA" is "pa".
  std::string words;
  for (size_t i = 0; i < AName.size(); ++i) {
    // The character functions are undefined for negative values, which a plain char can have,
    // hence the unsigned casts.
    const auto c = static_cast<unsigned char>(AName[i]);
    const bool upper = std::isupper(c) != 0;
    const bool prevLower = i > 0 && std::islower(static_cast<unsigned char>(AName[i - 1]));
    const bool nextLower = i + 1 < AName.size() && std::islower(static_cast<unsigned char>(AName[i + 1]));
    const bool prevUpper = i > 0 && std::isupper(static_cast<unsigned char>(AName[i - 1]));
    // A capital starts a word after a small letter, or as the last of a run of capitals before a
    // small letter. "TotalRentPA" becomes "Total Rent PA", and "ERVDate" becomes "ERV Date"
    // because the D is followed by a small letter. After a digit no space is set.
    if (upper && i > 0 && (prevLower || (prevUpper && nextLower))) words += ' ';
    words += static_cast<char>(c);
  }
  // The length test keeps the subtraction from going below zero on short names. "Total Rent PA"
  // ends as "Total Rent pa".
  if (words.size() > 3 && words.compare(words.size() - 3, 3, " PA") == 0)
    words.replace(words.size() - 2, 2, "pa");
  return words;
}

// Turns an object into "name=value" lines in the order of its class's properties. The rounding
// here decides what counts as a difference: 1250.2 and 1250.4 both read "1250" and compare as
// equal.
std::vector<std::string> ComparisonPropertyList(const TORUSaveableObject& AObject) {
  std::vector<std::string> lines;
  for (const TORUPropInfo& prop : AObject.ClassInfo().Properties()) {
    const std::string text = GetPropertyText(AObject, prop);
    std::string value = text;
    if (IsFloatProperty(prop.Type)) {
      const double number = CleanStrToFloat(text);
      if (IsDateProperty(prop.Name))
        value = FormatDateTime("dd-mmm-yyyy", number);
      else if (number > 0 && number < 1)
        value = FloatToStrF(number * 100, TFloatFormat::ffFixed, 15, 4);
      else
        value = FloatToStrF(number, TFloatFormat::ffFixed, 15, 0);
    }
    lines.push_back(prop.Name + "=" + value);
  }
  return lines;
}

// Sets up the columns and the two text handlers. OldValue and NewValue hold the compared text,
// while OldShown and NewShown are hidden columns whose text replaces it on display.
TObjectCompareDM::TObjectCompareDM() {
  auto& c = cdComparisons;
  c.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  c.AddField(TFieldType::ftString, "EntityName", 50).SetDisplayLabel("Name");
  c.AddField(TFieldType::ftString, "Category", 50);
  c.AddField(TFieldType::ftString, "Attribute", 50);
  for (const auto& [name, label] : {std::pair{"OldValue", "Old Value"}, std::pair{"NewValue", "New Value"}}) {
    TField& field = c.AddField(TFieldType::ftString, name, 50);
    field.SetDisplayLabel(label);
    field.SetAlignment(TAlignment::taRightJustify);
  }
  c.AddField(TFieldType::ftBoolean, "Copy").SetVisible(false);
  // What the window shows of the two values, when it differs from the compared text.
  c.AddField(TFieldType::ftString, "OldShown", 50).SetVisible(false);
  c.AddField(TFieldType::ftString, "NewShown", 50).SetVisible(false);
  for (const auto& [name, shown] : {std::pair{"OldValue", "OldShown"}, std::pair{"NewValue", "NewShown"}}) {
    // Copied into a string that the handler captures by value, since the handler lives on after
    // this loop.
    const std::string shownName = shown;
    c.FieldByName(name).OnGetText = [shownName](TField& AField, std::string& AText, bool ADisplayText) {
      AText = AField.AsString();
      // Outside display the compared text is returned; an empty alternative also leaves it in
      // place.
      if (!ADisplayText || !AField.DataSet()) return;
      const std::string alternative = AField.DataSet()->FieldByName(shownName).AsString();
      if (!alternative.empty()) AText = alternative;
    };
  }
  c.FieldByName("Attribute").OnGetText = [](TField& AField, std::string& AText, bool ADisplayText) {
    AText = ADisplayText ? ComparisonAttributeCaption(AField.AsString()) : AField.AsString();
  };
}

// An empty caption keeps the label that column already has.
void TObjectCompareDM::SetSideCaptions(const std::string& AOldCaption, const std::string& ANewCaption) {
  if (!AOldCaption.empty()) cdComparisons.FieldByName("OldValue").SetDisplayLabel(AOldCaption);
  if (!ANewCaption.empty()) cdComparisons.FieldByName("NewValue").SetDisplayLabel(ANewCaption);
}

TObjectCompareDM::~TObjectCompareDM() = default;

// Returns the earlier function so that a caller can put it back when done.
TObjectCompareDM::TShowForm TObjectCompareDM::SetFormShower(TShowForm AShower) {
  const TShowForm previous = gShowForm;
  gShowForm = AShower;
  return previous;
}

void TObjectCompareDM::OpenIfClosed() {
  if (!cdComparisons.Active()) cdComparisons.CreateDataSet();
}

// Appends one row. The shown texts are for values whose display differs from the compared text.
void TObjectCompareDM::AddDifference(const std::string& AEntity, const std::string& AAttribute,
                                     const std::string& ACategory, const std::string& AOld,
                                     const std::string& ANew, const std::string& AOldShown,
                                     const std::string& ANewShown) {
  // Drops the valuation type in any letter case, and attributes ending in "ID" or "Value" in
  // exactly that case. The test also applies to the fixed attribute names passed by the callers,
  // so a new one with such an ending would never appear.
  if (UpperCase(AAttribute) == "VALUATIONTYPE" || FirstFoundAtEnd(AAttribute, "ID") ||
      FirstFoundAtEnd(AAttribute, "Value"))
    return;
  OpenIfClosed();
  auto& c = cdComparisons;
  c.Append();
  c.FieldByName("PKField").SetAsString(MakeUniqueID(4));
  // An empty entity falls back to the estate being compared, which CompareEstates sets.
  c.FieldByName("EntityName").SetAsString(AEntity.empty() ? fCurrentObjectName : AEntity);
  c.FieldByName("Category").SetAsString(ACategory);
  c.FieldByName("Attribute").SetAsString(AAttribute);
  c.FieldByName("OldValue").SetAsString(AOld);
  c.FieldByName("NewValue").SetAsString(ANew);
  c.FieldByName("OldShown").SetAsString(AOldShown);
  c.FieldByName("NewShown").SetAsString(ANewShown);
  c.Post();
}

// Looks up each property of X in Y by name, so one that only Y has makes no row. For cash-flow
// objects the row carries Y's display name and AEntity is ignored.
void TObjectCompareDM::CompareProperties(const TORUSaveableObject& X, const TORUSaveableObject& Y,
                                         const std::string& AEntity, const std::string& ACategory) {
  const std::vector<std::string> lx = ComparisonPropertyList(X);
  const std::vector<std::string> ly = ComparisonPropertyList(Y);
  const auto* valued = dynamic_cast<const TORUCashFlowObject*>(&Y);
  const std::string entity = valued ? valued->DisplayName() : AEntity;
  for (const std::string& line : lx) {
    const std::string name = NameOf(line);
    const auto match =
        std::find_if(ly.begin(), ly.end(), [&](const std::string& l) { return NameOf(l) == name; });
    // The row says "Not found" as its attribute and carries the missing property's name as the old
    // value.
    if (match == ly.end())
      AddDifference("Property", "Not found", ACategory, name, "");
    else if (ValueOf(line) != ValueOf(*match)) {
      const TORUPropInfo* prop = FindProperty(X, name);
      const TORUPropInfo* propY = FindProperty(Y, name);
      // Currency is compared in whole units but shown from the unrounded property text. With
      // 1250.2 against 1300.7 the row compares "1250" with "1301" and shows both in the money
      // format.
      if (prop && propY && prop->Type == TORUPropType::ptCurrency)
        AddDifference(entity, name, ACategory, ValueOf(line), ValueOf(*match),
                      MoneyText(GetPropertyText(X, *prop)), MoneyText(GetPropertyText(Y, *propY)));
      else
        AddDifference(entity, name, ACategory, ValueOf(line), ValueOf(*match));
    }
  }
}

void TObjectCompareDM::ComparePortfolios(TORUPortfolio& Portfolio1, TORUPortfolio& Portfolio2) {
  OpenIfClosed();
  const int sets1 = CountOfSets(Portfolio1), sets2 = CountOfSets(Portfolio2);
  if (sets1 != sets2)
    AddDifference("Valuation Groups", "Count", "Valuation", IntToStr(sets1), IntToStr(sets2));
  // Groups are paired by description, not by position, so reordering them makes no difference. A
  // group found on one side only gets no row of its own.
  for (int i = 0; i < sets1; ++i)
    for (int j = 0; j < sets2; ++j) {
      const TORUTenancyValuationSettings& s1 = *SetOf(Portfolio1, i);
      const TORUTenancyValuationSettings& s2 = *SetOf(Portfolio2, j);
      if (s1.Description() == s2.Description())
        CompareProperties(s1, s2, "Group: " + s1.Description(), "Valuation");
    }
  // Unequal property counts end the comparison with this one row; estates are then not compared.
  if (Portfolio1.NumberOfProperties() != Portfolio2.NumberOfProperties()) {
    AddDifference("Property count", "Count", "Data", IntToStr(Portfolio1.NumberOfProperties()),
                  IntToStr(Portfolio2.NumberOfProperties()));
    return;
  }
  for (int i = 0; i < Portfolio1.NumberOfProperties(); ++i) {
    TORUEstate* e1 = Portfolio1.GetEstate(i);
    TORUEstate* byId = nullptr;
    TORUEstate* byName = nullptr;
    for (int j = 0; j < Portfolio2.NumberOfProperties(); ++j) {
      TORUEstate* e2 = Portfolio2.GetEstate(j);
      // Both kinds of match are collected over the whole list, because an equal id found later has
      // to win over an equal name found earlier.
      if (e2->ORUID() == e1->ORUID()) byId = e2;
      if (e2->DisplayName() == e1->DisplayName()) byName = e2;
    }
    TORUEstate* match = byId ? byId : byName;
    if (match)
      CompareEstates(*e1, *match);
    else
      AddDifference("Property mismatch - please only compare versions of the same file", "", "Data", "", "");
  }
}

// Compares the estate, its address and then its tenancies, with Estate1 as the old side.
void TObjectCompareDM::CompareEstates(TORUEstate& Estate1, TORUEstate& Estate2) {
  OpenIfClosed();
  // Set before the first comparison, as AddDifference takes it for rows without an entity.
  fCurrentObjectName = Estate1.DisplayName();
  CompareProperties(Estate1, Estate2, fCurrentObjectName, "Data");
  // Addresses are compared only when both estates have one; an address on one side alone makes no
  // row.
  if (Estate1.BS7666Address() && Estate2.BS7666Address())
    CompareProperties(*Estate1.BS7666Address(), *Estate2.BS7666Address(), fCurrentObjectName, "Data");
  const int count1 = Estate1.GetNumberOfTenancies(), count2 = Estate2.GetNumberOfTenancies();
  if (count1 != count2)
    AddDifference(Estate2.ShortName(), "Unit Count", "Data", IntToStr(count1), IntToStr(count2));
  // With more units on the new side the comparison stops after the count row. With 5 old against 4
  // new it goes on, and the old unit without a partner is reported below as not found.
  if (count1 < count2) return;
  for (int i = 0; i < count1; ++i) {
    TORUTenancy* t1 = Estate1.GetTenancy(i);
    TORUTenancy* byId = nullptr;
    TORUTenancy* byName = nullptr;
    for (int j = 0; j < count2; ++j) {
      TORUTenancy* t2 = Estate2.GetTenancy(j);
      if (t2->ORUID() == t1->ORUID()) byId = t2;
      if (t2->DisplayName() == t1->DisplayName()) byName = t2;
    }
    // An equal id outranks an equal name, so a renamed unit is still compared with itself.
    TORUTenancy* match = byId ? byId : byName;
    if (match) {
      CompareTenancyAttributes(*t1, *match);
      CompareProperties(*t1, *match, match->DisplayName(), "Data");
    } else {
      AddDifference(Estate2.DisplayName(), "Unit not found", "Data", t1->DisplayName(), "");
    }
  }
}

// Covers figures that are calculated or held in another object, which is why they are compared
// apart from the tenancy's own properties.
void TObjectCompareDM::CompareTenancyAttributes(TORUTenancy& Tenancy1, TORUTenancy& Tenancy2) {
  OpenIfClosed();
  auto whole = [](double v) { return FloatToStrF(v, TFloatFormat::ffFixed, 15, 0); };
  const double erv1 = Tenancy1.ERV() ? Tenancy1.ERV()->Amount().ToDouble() : 0;
  const double erv2 = Tenancy2.ERV() ? Tenancy2.ERV()->Amount().ToDouble() : 0;
  // Rounded amounts decide, so 999.6 and 1000.4 count as equal. When they differ, the row shows
  // the unrounded amounts in the money format. A tenancy without an ERV counts as 0.
  if (std::nearbyint(erv1) != std::nearbyint(erv2))
    AddDifference(Tenancy1.DisplayName(), "ERV Amount", "Data", whole(erv1), whole(erv2),
                  FormatFloat(kDBMoneyFormat, erv1), FormatFloat(kDBMoneyFormat, erv2));
  const double area1 = Tenancy1.AccommodationTotalArea(), area2 = Tenancy2.AccommodationTotalArea();
  if (std::nearbyint(area1) != std::nearbyint(area2))
    AddDifference(Tenancy1.DisplayName(), "Total Area", "Data", whole(area1), whole(area2));
}

// Sets the flag on all rows and returns the cursor to the first.
void TObjectCompareDM::SetCopyFlag(bool AValue) {
  OpenIfClosed();
  auto& c = cdComparisons;
  for (c.First(); !c.Eof(); c.Next()) {
    c.Edit();
    c.FieldByName("Copy").SetAsBoolean(AValue);
    c.Post();
  }
  c.First();
}

void TObjectCompareDM::ExportToExcel() {
  // A comparison that was never run is exported as an open dataset without rows.
  OpenIfClosed();
  TORUDataSetToExcel excel;
  excel.SetDataSet(&cdComparisons);
  excel.Title1 = "Comparison Report";
  excel.Title2 = ReportSubTitle;
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.TotalTagValue = 6;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
}

// The module exists for this call only, so a window function must be finished with it before it
// returns. Without a window the rows are discarded.
void TObjectCompareDM::DoComparisonOfPortfolios(TORUPortfolio& Portfolio1, TORUPortfolio& Portfolio2,
                                                const std::string& ReportSubTitle, bool ShowForm,
                                                const std::string& AOldCaption,
                                                const std::string& ANewCaption) {
  TObjectCompareDM module;
  module.ReportSubTitle = ReportSubTitle;
  module.SetSideCaptions(AOldCaption, ANewCaption);
  module.ComparePortfolios(Portfolio1, Portfolio2);
  if (ShowForm && gShowForm) gShowForm(module);
}

// Compares two single objects by their properties, without the walk over estates and tenancies.
// The entity is passed empty, so rows carry a name only when Object2 is a cash-flow object.
void TObjectCompareDM::TestCompare(TORUSaveableObject& Object1, TORUSaveableObject& Object2, bool ShowForm) {
  TObjectCompareDM module;
  module.OpenIfClosed();
  module.CompareProperties(Object1, Object2, "", "Data");
  if (ShowForm && gShowForm) gShowForm(module);
}
