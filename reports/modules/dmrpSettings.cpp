/*
 * Gathers the valuation assumptions of an estate's tenancies into one dataset and gives them out
 * as an HTML page or as raw rows. FillSchedule writes the rows whatever the valuation type, and
 * three tables over the same dataset each pick the columns that suit one type. SetEstate comes
 * first; when the page is rendered, its tag handler asks the estate for its type and chooses the
 * table. Rates are turned from fractions into percentages on the way into the dataset. The names
 * of the saved column choices tie the report to the column editor.
 */
#include "reports/modules/dmrpSettings.h"

#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUTenancy.h"
#include "model/settings/ORUGrowth.h"
#include "model/settings/ORUTenancyValuationSettings.h"
#include "platform/SysUtils.h"
#include "reports/framework/HTMLText.h"
#include "reports/framework/ReportCustomiser.h"
#include "reports/framework/ReportRegistry.h"
#include "reports/framework/dmrpHTMLReportManager.h"

namespace {

// Expects percentages, not fractions: a rate of 0.0625 is stored as 6.25 and reads "6.250%".
// Negative rates stand in brackets and zero reads "-".
constexpr const char* kRateFormat = "#.000%;(#.000%);-";

// Explains the "Rate 1" and "Rate 2" headings of the traditional table, so text and headings have
// to change together.
constexpr const char* kTradFooter =
    "<p><small>\"Rate 1\" refers to the Hardcore Rate for Layer/Hardcore & Topslice Calculations, and the "
    "Term "
    "Rate for Term and Reversion calculations. \"Rate 2\" refers to the Topslice Rate or the Reversion "
    "Rate.</small>";

constexpr const char* kWarning =
    "<b><p>NB. The currently reported valuation was calculated from a target initial yield or value, "
    "therefore "
    "some of the tenancy settings below (notably the rates or yields) were irrelevant to the calculation. "
    "They "
    "are included for your information only.</b>\n<p>\n";

struct TColumnSpec {
  const char* Field;
  THTMLAlign Align;
  const char* Title;
};

// Columns are added to the table's list, not assigned, so each table is to be set up once. The
// format handler keeps a reference to its table and needs it to stay in place; the tables here are
// members of a module that cannot be copied.
void SetUpTable(TDataSetTableProducer& ATable, TClientDataSet& ADataSet,
                std::initializer_list<TColumnSpec> AColumns) {
  ATable.SetDataSet(&ADataSet);
  ATable.MaxRows = 5000;
  ATable.CellSpacing = 3;
  ATable.CellPadding = 3;
  for (const TColumnSpec& spec : AColumns)
    ATable.Columns.push_back({spec.Field, spec.Align, spec.Title, spec.Align, ""});
  // Shaded even rows; the growth summary's line breaks are the program's own markup.
  ATable.OnFormatCell = [&ATable](TTableCell& cell) {
    ShadeEvenRows(cell);
    // Looked up by name because the position differs: ERVGrowth is column 6 of the DCF table,
    // column 4 of the IRR table and absent from the traditional one.
    if (cell.Row > 0 && ATable.Columns[cell.Column].FieldName == "ERVGrowth") {
      // The order matters. The whole text is escaped first and only the line breaks are then
      // restored, so other markup in a growth summary shows as plain text.
      cell.Text = StringReplace(HTMLEscape(cell.Text), "&lt;BR&gt;", "<BR>", true, false);
      cell.IsHTML = true;
    }
  };
}

// Any type other than IRR and DCF falls back to the traditional name, just as TenancySettingsTable
// falls back to the traditional table, so a table gets its own saved columns. DisplayCustomiser
// repeats these names as literals.
const char* PreferenceName(TValType AType) {
  switch (AType) {
    case vtIRR:
      return "ReportPrefs_Settings_IRR";
    case vtDCF:
      return "ReportPrefs_Settings_DCF";
    case vtTrad:
      break;
  }
  return "ReportPrefs_Settings_Trad";
}

}  // namespace

TValuationSettingsDM::TValuationSettingsDM() {
  auto& c = cdSettingsSchedule;
  c.AddField(TFieldType::ftString, "PKey", 15);
  c.AddField(TFieldType::ftString, "UnitName", 15);
  c.AddField(TFieldType::ftString, "Tenant", 50);
  // Gives the rate fields one common format, which in turn requires FillSchedule to store them as
  // percentages.
  auto rate = [&c](const char* name, const char* label) {
    TField& f = c.AddField(TFieldType::ftFloat, name);
    f.SetDisplayLabel(label);
    f.SetDisplayFormat(kRateFormat);
  };
  rate("HardcoreRate", "Cap/Core Rate");
  rate("TopSliceRate", "Topslice Rate");
  c.AddField(TFieldType::ftInteger, "Voids").SetDisplayFormat("# months");
  c.AddField(TFieldType::ftString, "ERVGrowth", 100);
  c.AddField(TFieldType::ftString, "ValuationGroupName", 30);
  rate("DiscountRate", "Discount Rate");
  rate("ExitCapRate", "Exit Cap Rate");
  c.AddField(TFieldType::ftBoolean, "UseSplitYields").SetDisplayLabel("Split Yields");
  c.AddField(TFieldType::ftString, "RenewLeases", 3).SetDisplayLabel("Renew");
  c.AddField(TFieldType::ftString, "NewLeaseLength", 15).SetDisplayLabel("New Leases");
  c.AddField(TFieldType::ftString, "Indexation", 10);
  TField& erv = c.AddField(TFieldType::ftFloat, "ERVPercentage");
  erv.SetDisplayLabel("ERV %");
  erv.SetDisplayFormat("###%");
  rate("FrothRate", "Froth Rate");
  c.AddField(TFieldType::ftString, "TradValuationMethod", 20).SetDisplayLabel("Method");
  c.CreateDataSet();

  using enum THTMLAlign;
  SetUpTable(tbTenValSettingsDCF, c,
             {{"UnitName", haLeft, "Unit"},
              {"Tenant", haLeft, ""},
              {"ValuationGroupName", haCenter, "Group"},
              {"DiscountRate", haCenter, ""},
              {"ExitCapRate", haCenter, ""},
              {"Voids", haCenter, "Voids"},
              {"ERVGrowth", haCenter, "ERV Growth"},
              {"RenewLeases", haCenter, ""},
              {"NewLeaseLength", haCenter, ""},
              {"Indexation", haCenter, "Indexed"},
              {"ERVPercentage", haCenter, ""}});
  SetUpTable(tbTenValSettingsTrad, c,
             {{"UnitName", haLeft, "Unit"},
              {"Tenant", haLeft, ""},
              {"ValuationGroupName", haCenter, "Group"},
              {"TradValuationMethod", haLeft, ""},
              {"HardcoreRate", haCenter, "Rate 1"},
              {"TopSliceRate", haCenter, "Rate 2"},
              {"FrothRate", haCenter, "Froth"},
              {"Indexation", haCenter, "Indexed"},
              {"ERVPercentage", haCenter, ""}});
  tbTenValSettingsTrad.Footer = kTradFooter;
  SetUpTable(tbTenValSettingsIRR, c,
             {{"UnitName", haLeft, "Unit"},
              {"Tenant", haLeft, ""},
              {"ValuationGroupName", haCenter, "Group"},
              {"Voids", haCenter, "Voids"},
              {"ERVGrowth", haCenter, "ERV Growth"},
              {"RenewLeases", haCenter, ""},
              {"NewLeaseLength", haCenter, ""},
              {"Indexation", haCenter, "Indexed"},
              {"ERVPercentage", haCenter, ""}});

  ppWarning.HTMLDoc = kWarning;
  ppValuationSettings.HTMLDoc =
      "<h4>Valuation Settings</h4>\n<hr width=200 "
      "align=left>\n<#GlobalSettings>\n<p>\n<b><#PropertyName></b>\n"
      "<p>\n<#TenancySettings>\n";
  // Without an estate the tags get no text. GlobalSettings yields nothing but the warning, and
  // only under the condition below.
  ppValuationSettings.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (!fEstate) return;
    if (SameText(tag, "TenancySettings")) text = TenancySettingsTable();
    if (SameText(tag, "PropertyName")) text = HTMLEscape(fEstate->DisplayName());
    if (SameText(tag, "GlobalSettings")) {
      const TValType type = fEstate->ValuationType();
      const TTradOrDCFCalculationType calc = fEstate->TradOrDCFCalculationType();
      // The warning belongs to a DCF or traditional valuation worked from a given value or initial
      // yield. For an IRR estate it is left out, even when the calculation type is one of these
      // two.
      if ((type == vtDCF || type == vtTrad) && (calc == dcfYieldFromValue || calc == dcfValueFromInitYield))
        text = ppWarning.Content();
    }
  };
}

TValuationSettingsDM::~TValuationSettingsDM() = default;

// Null is accepted here: the rows are cleared and the page is left without settings or property
// name.
void TValuationSettingsDM::SetEstate(TORUEstate* AValue) {
  fEstate = AValue;
  FillSchedule();
}

std::string TValuationSettingsDM::TenancySettingsTable() {
  const TValType type = fEstate->ValuationType();
  // Bound by reference, so the customising below changes the very table that is then rendered.
  TDataSetTableProducer& table =
      type == vtIRR ? tbTenValSettingsIRR : (type == vtDCF ? tbTenValSettingsDCF : tbTenValSettingsTrad);
  TReportCustomiser::CustomiseColumns(PreferenceName(type), table);
  return table.Content();
}

// Rebuilds the rows from nothing. A tenancy without a settings set still gets a row, with its id,
// names and indexation only.
void TValuationSettingsDM::FillSchedule() {
  auto& c = cdSettingsSchedule;
  c.EmptyDataSet();
  if (!fEstate) return;
  for (int i = 0; i < fEstate->GetNumberOfTenancies(); ++i) {
    TORUTenancy* tenancy = fEstate->GetTenancy(i);
    const TORUTenancyValuationSettings* set = tenancy->TenValSets();
    c.Append();
    c.FieldByName("PKey").SetAsString(tenancy->ORUID());
    c.FieldByName("UnitName").SetAsString(tenancy->UnitAddressName);
    c.FieldByName("Tenant").SetAsString(tenancy->TenantName);
    if (set) {
      c.FieldByName("ValuationGroupName").SetAsString(set->Description());
      // A provisional answer: when the set does not use dual rates, "Single Cap" replaces it
      // below, whichever method is set.
      std::string method = set->TraditionalValuationMethod() == tvmdHARDCORE ? "Layer" : "Term & Rev";
      // The "###%" format expects whole percentages, so 0.95 is stored as 95.
      c.FieldByName("ERVPercentage").SetAsFloat(set->ERVPercentage() * 100);
      c.FieldByName("HardcoreRate").SetAsFloat(set->HardcoreRate() * 100);
      if (set->UseDualRates()) {
        c.FieldByName("TopSliceRate").SetAsFloat(set->TopsliceRate() * 100);
        c.FieldByName("FrothRate").SetAsFloat(set->FrothRate() * 100);
      } else {
        // Written as zeros so that both read "-" under kRateFormat; with a single rate only
        // HardcoreRate has a figure to show.
        c.FieldByName("TopSliceRate").SetAsFloat(0);
        c.FieldByName("FrothRate").SetAsFloat(0);
        method = "Single Cap";
      }
      c.FieldByName("TradValuationMethod").SetAsString(method);
      c.FieldByName("DiscountRate").SetAsFloat(set->DiscountRate() * 100);
      c.FieldByName("ExitCapRate").SetAsFloat(set->ExitCapRate() * 100);
      // Each "; " of the summary becomes a line break mark, which the table's format handler later
      // lets through as markup. The rows given out by GetDataSetForValuationSettings carry the
      // same marks. Without a growth object the field stays blank.
      if (set->Growth())
        c.FieldByName("ERVGrowth")
            .SetAsString(StringReplace(set->Growth()->TextSummary(), "; ", "<BR>", true, false));
      c.FieldByName("Voids").SetAsInteger(set->LettingVoidInMonths());
      // A renewed lease shows either "Same as old" or its own length with the review interval; the
      // length field reads "n/a" when there is no renewal.
      if (set->RenewLease()) {
        c.FieldByName("RenewLeases").SetAsString("Yes");
        c.FieldByName("NewLeaseLength")
            .SetAsString(set->NewLeaseLengthSameAsOld()
                             ? std::string("Same as old")
                             : std::to_string(set->NewLeaseLength()) + " yrs / " +
                                   std::to_string(set->NewReviewPeriods()) + " yrly");
      } else {
        c.FieldByName("RenewLeases").SetAsString("No");
        c.FieldByName("NewLeaseLength").SetAsString("n/a");
      }
    }
    // Stands outside the settings test because indexation is read from the tenancy itself. An
    // index percentage of 0.025 reads "2.500%".
    c.FieldByName("Indexation")
        .SetAsString(tenancy->IndexedReviews() ? FormatFloat("0.000", tenancy->IndexPercentage * 100) + "%"
                                               : "-");
    c.Post();
  }
  c.First();
}

std::string TValuationSettingsDM::GetValuationSettingsForEstateTenancies(TORUEstate& AnEstate) {
  TValuationSettingsDM module;
  module.SetEstate(&AnEstate);
  return module.ppValuationSettings.Content();
}

// Gives out the whole dataset, not just the columns of the table that fits the estate's type. The
// target is closed before it takes the rows, and it takes them while the temporary module still
// exists.
void TValuationSettingsDM::GetDataSetForValuationSettings(TORUEstate& AnEstate, TClientDataSet& ADataSet) {
  TValuationSettingsDM module;
  module.SetEstate(&AnEstate);
  ADataSet.Close();
  ADataSet.SetData(module.cdSettingsSchedule.Data());
}

// Needs no estate, as the constructor has already set up the tables. The names must equal those of
// PreferenceName, or the editor would work on a choice the report does not read.
void TValuationSettingsDM::DisplayCustomiser(int ReportIndex) {
  TValuationSettingsDM module;
  switch (ReportIndex) {
    case 90:
      TReportCustomiser::ShowColumnsEditor("ReportPrefs_Settings_Trad", module.tbTenValSettingsTrad);
      break;
    case 91:
      TReportCustomiser::ShowColumnsEditor("ReportPrefs_Settings_DCF", module.tbTenValSettingsDCF);
      break;
    case 92:
      TReportCustomiser::ShowColumnsEditor("ReportPrefs_Settings_IRR", module.tbTenValSettingsIRR);
      break;
    default:
      break;
  }
}

// The report kinds of this module.
namespace {

std::string SettingsBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  return TValuationSettingsDM::GetValuationSettingsForEstateTenancies(
      ReportObjectAs<TORUEstate>(AObject, "TORUEstate"));
}

// The three codes share one body: the table shown follows the estate's valuation type, not the
// code that was asked for.
[[maybe_unused]] const bool kRegistered = ReportRegistry::Register(
    {ReportCode::SettingsTrad, ReportCode::SettingsDCF, ReportCode::SettingsIRR}, &SettingsBody);

}  // namespace
