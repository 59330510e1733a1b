/*
 * Builds a report page from an object and a type code: GetHTMLReport notes the object, closes the
 * export dataset, lets the function registered for the code write the body and, if asked, puts the
 * style-sheet header in front. The header is rendered anew on each call from the font members, so
 * a changed font shows on the next page. Those members are loaded from the INI file at
 * construction and stored there at destruction, when the chart files handed over for deletion are
 * removed too.
 */
#include "reports/framework/dmrpHTMLReportManager.h"

#include <filesystem>

#include "model/holdings/ORUHoldingObject.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/framework/ReportRegistry.h"

namespace {

constexpr const char* kHeaderTemplate =
    "<HTML>\n<HEAD>\n<STYLE TYPE=\"text/css\">\nBODY\n{\n  margin-left: 0.5cm;\n}\n\n"
    "P {\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n}\n\n"
    "TD {\n\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n  text-decoration: none;\n}\n"
    "TH {\n  font-family: <#FontName>;\n  font-size: <#FontSizeBody>pt;\n}\n\n"
    "h4 {\n  font-family: <#HeaderFontName>;\n  font-size: <#FontSizeHeader>pt;\n  page-break-before:always; "
    "\n}\n\n"
    "h3 {\n  font-family: <#HeaderFontName>;\n  font-size: <#FontSizeHeader>pt;\n}\n\n"
    "h5 {\n  font-family: <#FontName>;\n  font-size: 7pt;\n  color: gray;\n  text-decoration: none;\n}\n\n"
    "</STYLE>\n</HEAD>\n<BODY>\n";

// A font name goes into a style sheet: only characters a font name uses.
std::string CssFontName(const std::string& AName) {
  // The dropped characters could end the declaration or the whole style block: "Arial;}</STYLE>"
  // comes out as "Arial/STYLE".
  std::string out;
  for (const char c : AName)
    if (c != ';' && c != '{' && c != '}' && c != '<' && c != '>' && c != '"' && c != '\n' && c != '\r')
      out += c;
  return out;
}

// A heading has no body; its object must be a holding.
std::string HeadingBody(THTMLReportManagerDM&, TORUSaveableObject* AObject, int) {
  // The cast is made for its class check alone and its result is dropped.
  ReportObjectAs<TORUHoldingObject>(AObject, "TORUHoldingObject");
  return "";
}

// The constant exists so that its initialiser runs the registration during static initialisation;
// nothing reads its value.
[[maybe_unused]] const bool kHeadingRegistered =
    ReportRegistry::Register({ReportCode::EstateHeading}, &HeadingBody);

}  // namespace

THTMLReportManagerDM::THTMLReportManagerDM() {
  ReadFonts();
  ppHeader.HTMLDoc = kHeaderTemplate;
  // Runs while the header is rendered, not here, so it reads the fonts as they are then. It
  // captures this, which would point at the wrong object in a copied manager.
  ppHeader.OnHTMLTag = [this](const std::string& tag, const TTagParams&, std::string& text) {
    if (SameText(tag, "FontName")) text = CssFontName(fFontName);
    if (SameText(tag, "HeaderFontName")) text = CssFontName(fHeaderFontName);
    if (SameText(tag, "FontSizeBody")) text = std::to_string(fFontSizeBody);
    if (SameText(tag, "FontSizeHeader")) text = std::to_string(fFontSizeHeader);
  };
}

THTMLReportManagerDM::~THTMLReportManagerDM() {
  // An exception leaving a destructor ends the program, and catching it here also lets the file
  // deletion below go ahead.
  try {
    WriteFonts();
  } catch (const std::exception&) {  // an unwritable INI file loses the fonts only
  }
  for (const std::string& file : fFilesToBeDeleted) {
    // With an error code, remove reports a locked or missing file without throwing, so the
    // remaining files still get their turn.
    std::error_code ec;
    if (!file.empty()) std::filesystem::remove(file, ec);
  }
}

void THTMLReportManagerDM::ReadFonts() {
  TMemIniFile ini(ReportEnvironment::IniFileName());
  fHeaderFontName = ini.ReadString("Reports", "HeaderFontName", "Tahoma");
  fFontName = ini.ReadString("Reports", "FontName", "Tahoma");
  fFontSizeBody = ini.ReadInteger("Reports", "FontSizeBody", 8);
  fFontSizeHeader = ini.ReadInteger("Reports", "FontSizeHeader", 10);
}

void THTMLReportManagerDM::WriteFonts() const {
  // The writes change the copy in memory; UpdateFile puts them on disk.
  TMemIniFile ini(ReportEnvironment::IniFileName());
  ini.WriteString("Reports", "HeaderFontName", fHeaderFontName);
  ini.WriteString("Reports", "FontName", fFontName);
  ini.WriteInteger("Reports", "FontSizeBody", fFontSizeBody);
  ini.WriteInteger("Reports", "FontSizeHeader", fFontSizeHeader);
  ini.UpdateFile();
}

// The name is kept as given, and so written to the INI file; it is filtered only on its way into
// the style sheet.
void THTMLReportManagerDM::SetBodyFont(const std::string& AName, int ASize) {
  fFontName = AName;
  fFontSizeBody = ASize;
}

void THTMLReportManagerDM::SetHeaderFont(const std::string& AName, int ASize) {
  fHeaderFontName = AName;
  fFontSizeHeader = ASize;
}

std::string THTMLReportManagerDM::GetStandardHeader() {
  // A short-lived manager takes its fonts from the INI file, so fonts set on another living
  // manager do not appear here until that one has written them.
  THTMLReportManagerDM manager;
  return manager.StandardHeader();
}

// The entries hold bare holding pointers, so the lists must not be used after their holdings are
// freed.
void THTMLReportManagerDM::ClearCachedReports() {
  FstrlPortfolioRunningYield.clear();
  FstrlPortfolioDetailedRunningYield.clear();
}

// Exports the rows the latest report left in cdExportData, so call it before the next
// GetHTMLReport, which closes that dataset.
std::string THTMLReportManagerDM::DoExcelExport(const std::string& Title) {
  TORUDataSetToExcel excel;
  excel.SetDataSet(&cdExportData);
  excel.GridLines = TORUGridLines::grNone;
  excel.PrintOrientation = TExcelPrintOrientation::eoLandscape;
  excel.TotalTagValue = 99;
  excel.Title1 = Title;
  excel.ExportFolder = ReportEnvironment::TempDirectory();
  excel.Execute();
  return excel.LastFileName();
}

std::string THTMLReportManagerDM::GetHTMLReport(TORUSaveableObject* ReportObject, int ReportIndex,
                                                bool AddHeader) {
  // Both steps come before the body is built: the body function gets this manager and may read the
  // object or fill the dataset. A report that fills nothing then leaves no export on offer,
  // instead of the previous page's rows.
  fReportingObject = ReportObject;
  cdExportData.Close();
  std::string body = GetBody(ReportObject, ReportIndex);
  return AddHeader ? StandardHeader() + body : body;
}

// The body the module registered for the code; codes no module builds give
// an empty body.
std::string THTMLReportManagerDM::GetBody(TORUSaveableObject* ReportObject, int ReportIndex) {
  const TReportBody body = ReportRegistry::Find(ReportIndex);
  return body ? body(*this, ReportObject, ReportIndex) : std::string();
}

// Pages are appended in call order without a duplicate check, so a holding kept twice has two
// entries.
void THTMLReportManagerDM::KeepRunningYieldPage(bool ADetailed, const std::string& ABody,
                                                const TORUHoldingObject* AHolding) {
  (ADetailed ? FstrlPortfolioDetailedRunningYield : FstrlPortfolioRunningYield).emplace_back(ABody, AHolding);
}
