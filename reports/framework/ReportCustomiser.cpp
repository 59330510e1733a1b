/*
 * Applies a user's saved column choice to a report table. The constructor does the whole job in
 * order: it remembers the table's columns and formats, loads the preference rows from the report's
 * file or builds default ones, then rebuilds the table's column list from them. The rows live in
 * fPrefs, which an editor changes through Preferences() before ApplyPreferences or SavePreferences
 * is called. Display formats are set on the dataset's fields, not on the columns, so they are
 * remembered and restored separately.
 */
#include "reports/framework/ReportCustomiser.h"

#include <algorithm>
#include <filesystem>

#include "platform/Exceptions.h"
#include "platform/UserInteraction.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "reports/framework/ReportEnvironment.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kFilePrefix = "Report_Prefs_";
constexpr const char* kNamePrefix = "ReportPrefs_";
constexpr const char* kExtension = ".oruxml";

// One editor is shared by all reports; it is empty until SetColumnsEditor installs one.
TReportCustomiser::TColumnsEditor& Editor() {
  static TReportCustomiser::TColumnsEditor editor;
  return editor;
}

// Other field types get an empty Format in the default rows, and ApplyPreferences leaves their
// display format alone.
bool TakesFormat(TFieldType AType) { return IsNumericType(AType) || IsDateTimeType(AType); }

// haDefault is stored as "L" too, so such a column becomes explicitly left aligned once its row is
// applied.
std::string AlignmentCode(THTMLAlign AAlign) {
  switch (AAlign) {
    case THTMLAlign::haRight:
      return "R";
    case THTMLAlign::haCenter:
      return "C";
    default:
      return "L";
  }
}

}  // namespace

TReportCustomiser::TReportCustomiser(const std::string& AReportName, TDataSetTableProducer& ATable)
    : fReportName(AReportName), fTable(ATable), fOriginalColumns(ATable.Columns) {
  // The formats must be taken before ApplyPreferences overwrites them in the fields. Columns
  // without a field in the dataset have none to keep.
  for (const TTableColumn& column : fTable.Columns)
    if (TField* field = fTable.FieldOf(column))
      fOriginalFormats.emplace_back(field->FieldName(), field->DisplayFormat());
  CreatePreferenceFields();
  LoadPreferences();
  ApplyPreferences();
}

TReportCustomiser::~TReportCustomiser() = default;

void TReportCustomiser::CustomiseColumns(const std::string& ReportName, TDataSetTableProducer& ATable) {
  // The constructor has already changed the table, so the object can go at once; the changes stay
  // in the table and its fields.
  TReportCustomiser customiser(ReportName, ATable);
}

void TReportCustomiser::ShowColumnsEditor(const std::string& ReportName, TDataSetTableProducer& ATable) {
  if (Editor()) Editor()(ReportName, ATable);
}

TReportCustomiser::TColumnsEditor TReportCustomiser::SetColumnsEditor(TColumnsEditor AEditor) {
  TColumnsEditor previous = std::move(Editor());
  Editor() = std::move(AEditor);
  return previous;
}

std::string TReportCustomiser::PreferenceFileName(const std::string& AReportName) {
  std::string name = AReportName;
  // "ReportPrefs_Loans" and "Loans" therefore share the file "Report_Prefs_Loans.oruxml".
  if (name.rfind(kNamePrefix, 0) == 0) name.erase(0, std::char_traits<char>::length(kNamePrefix));
  return ReportEnvironment::SettingsDirectory() + kFilePrefix + name + kExtension;
}

void TReportCustomiser::DeleteAllSettingsFiles() {
  std::error_code ec;
  const fs::path folder = ReportEnvironment::SettingsDirectory();
  // The paths are collected first so that the folder does not change while it is being iterated. A
  // folder that cannot be read ends the loop, and a file that cannot be removed is left in place
  // without an error.
  std::vector<fs::path> doomed;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(kFilePrefix, 0) == 0 && it->path().extension() == kExtension) doomed.push_back(it->path());
  }
  for (const fs::path& path : doomed) fs::remove(path, ec);
}

// Must run before any row is loaded or built, since CreateDataSet is what opens fPrefs. Rows are
// read and written by these field names, which also end up in the saved file.
void TReportCustomiser::CreatePreferenceFields() {
  fPrefs.AddField(TFieldType::ftString, "FieldName", 50);
  fPrefs.AddField(TFieldType::ftString, "Caption", 50);
  fPrefs.AddField(TFieldType::ftBoolean, "Include");
  fPrefs.AddField(TFieldType::ftString, "Format", 30);
  fPrefs.AddField(TFieldType::ftInteger, "Index");
  fPrefs.AddField(TFieldType::ftString, "Alignment", 1);
  fPrefs.AddField(TFieldType::ftString, "Spare1", 10);
  fPrefs.AddField(TFieldType::ftString, "Spare2", 10);
  fPrefs.AddField(TFieldType::ftInteger, "Spare3");
  fPrefs.CreateDataSet();
}

// Describes the table's columns as they are at the time of the call, so it must run before
// ApplyPreferences or after the original columns are put back.
void TReportCustomiser::BuildDefaultPreferences() {
  fPrefs.EmptyDataSet();
  int number = 0;
  for (const TTableColumn& column : fTable.Columns) {
    ++number;
    const TField* field = fTable.FieldOf(column);
    fPrefs.Append();
    fPrefs.FieldByName("FieldName").SetAsString(column.FieldName);
    fPrefs.FieldByName("Caption").SetAsString(fTable.TitleOf(column));
    // Steps of ten leave gaps: the columns get 10, 20, 30, and a row changed to 15 lands between
    // the first two.
    fPrefs.FieldByName("Index").SetAsInteger(10 * number);
    // A column whose Custom is "x" starts hidden; the user can include it.
    fPrefs.FieldByName("Include").SetAsBoolean(column.Custom != "x");
    fPrefs.FieldByName("Alignment").SetAsString(AlignmentCode(column.Align));
    fPrefs.FieldByName("Format").SetAsString(field && TakesFormat(field->DataType()) ? field->DisplayFormat()
                                                                                     : "");
    fPrefs.Post();
  }
  fPrefs.First();
}

void TReportCustomiser::LoadPreferences() {
  const std::string fileName = PreferenceFileName(fReportName);
  std::error_code ec;
  if (!fs::exists(fileName, ec)) {
    BuildDefaultPreferences();
    return;
  }
  try {
    // The file is read into a separate dataset, so a file that fails to load raises before the
    // rows in fPrefs are touched.
    TClientDataSet loaded;
    loaded.LoadFromFile(fileName);
    fPrefs.EmptyDataSet();
    fPrefs.LoadDataByFieldName(loaded.Data());
    if (!fPrefs.Active()) fPrefs.Open();
    fPrefs.First();
  } catch (const std::exception& e) {
    // The failure may have come at any step above, so fPrefs is opened if needed and its rows are
    // rebuilt from scratch.
    if (!fPrefs.Active()) fPrefs.Open();
    BuildDefaultPreferences();
    UserInteraction().ShowMessage("The column settings of the report " + fReportName +
                                  " could not be read, so the standard columns are shown.\n" + e.what());
  }
}

// Rebuilds the table's columns in Index order. With columns A, B, C and rows C (10) and A (20, not
// included), C is placed, A is dropped and B, which has no row, follows at the end: C, B.
void TReportCustomiser::ApplyPreferences() {
  struct TRow {
    std::string FieldName, Caption, Format, Alignment;
    bool Include;
    int Index;
  };
  std::vector<TRow> rows;
  for (fPrefs.First(); !fPrefs.Eof(); fPrefs.Next())
    rows.push_back({fPrefs.FieldByName("FieldName").AsString(), fPrefs.FieldByName("Caption").AsString(),
                    fPrefs.FieldByName("Format").AsString(), fPrefs.FieldByName("Alignment").AsString(),
                    fPrefs.FieldByName("Include").AsBoolean(), fPrefs.FieldByName("Index").AsInteger()});
  fPrefs.First();
  // The stable sort keeps rows with equal Index in their dataset order.
  std::stable_sort(rows.begin(), rows.end(), [](const TRow& a, const TRow& b) { return a.Index < b.Index; });

  std::vector<TTableColumn> remaining = fTable.Columns;
  std::vector<TTableColumn> placed;
  for (const TRow& row : rows) {
    auto it = std::find_if(remaining.begin(), remaining.end(),
                           [&](const TTableColumn& c) { return c.FieldName == row.FieldName; });
    // A row for a column the table does not have is passed over.
    if (it == remaining.end()) continue;
    TTableColumn column = *it;
    // Taken out even when the row excludes it; otherwise the insert at the end would bring the
    // hidden column back.
    remaining.erase(it);
    if (!row.Include) continue;
    // An empty caption makes TitleOf fall back to the field's display label.
    column.TitleCaption = row.Caption;
    if (TField* field = fTable.FieldOf(column); field && TakesFormat(field->DataType()))
      field->SetDisplayFormat(row.Format);
    // Any other code leaves the column's own alignment, and the title follows whichever results.
    if (row.Alignment == "C") column.Align = THTMLAlign::haCenter;
    if (row.Alignment == "R") column.Align = THTMLAlign::haRight;
    if (row.Alignment == "L") column.Align = THTMLAlign::haLeft;
    column.TitleAlign = column.Align;
    placed.push_back(std::move(column));
  }
  placed.insert(placed.end(), remaining.begin(), remaining.end());
  fTable.Columns = std::move(placed);
}

void TReportCustomiser::SavePreferences() {
  // A row still being edited is posted first so that its changes reach the file.
  if (fPrefs.State() == TDataSetState::dsEdit || fPrefs.State() == TDataSetState::dsInsert) fPrefs.Post();
  fPrefs.SaveToFile(PreferenceFileName(fReportName), TDataPacketFormat::dfXML);
}

void TReportCustomiser::RestoreDefaults() {
  // The columns go back first because BuildDefaultPreferences reads them; the other way round, the
  // default rows would describe the customised table.
  fTable.Columns = fOriginalColumns;
  for (const auto& [name, format] : fOriginalFormats)
    if (TDataSet* ds = fTable.DataSet(); ds && ds->FindField(name))
      ds->FindField(name)->SetDisplayFormat(format);
  BuildDefaultPreferences();
}
