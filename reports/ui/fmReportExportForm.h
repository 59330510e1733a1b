#pragma once
// TReportExportForm: the exports of a report viewer's page to PDF, RTF
// (Word) and a workbook (Excel), and a PDF handed to the desktop mail
// client. Files go to the program's private temporary folder unless the
// user names one.

#include <functional>
#include <string>
#include <vector>

#include <QString>

#include "reports/export/ReportDocument.h"

// What a viewer holds: the page's HTML and the footer of its printed pages.
struct THTMLViewerContent {
  QString HTML;
  QString Footer;
};

class TReportExportForm {
 public:
  // Writes the PDF (A4, the orientation asked when ShowOrientationDialog,
  // else portrait) and opens it when DisplayAfterwards. Answers the file.
  static std::string ExportHTMLViewerToPDF(const THTMLViewerContent& AHTMLViewer,
                                           TDPISettingsForPDF DPISettings, const std::string& OwnerName,
                                           const std::string& AFileName, bool ShowOrientationDialog,
                                           bool DisplayAfterwards);
  // AFileName, else working folder + "ORUKestroReport.rtf" / ".xlsx";
  // opened afterwards.
  static std::string ExportHTMLViewerToWord(const THTMLViewerContent& AHTMLViewer,
                                            const std::string& AOwnerName, const std::string& AFileName = "");
  static std::string ExportHTMLViewerToExcel(const THTMLViewerContent& AHTMLViewer,
                                             const std::string& AOwnerName,
                                             const std::string& AFileName = "");
  // Writes an A4 portrait PDF (under a name the user chooses when
  // AskForFileName) and hands it, then the further files given, to the
  // mail client. Cancelling the name stops: no PDF, no mail. False then.
  static bool ExportToPDFAndEmail(const THTMLViewerContent& AHTMLViewer, TDPISettingsForPDF DPISettings,
                                  bool AskForFileName, const std::string& OwnerName,
                                  const std::string& Subjectline, const std::string& AdditionalFileName,
                                  const std::string& ThirdFileName);

  // Where an export goes: the save dialog (which asks before replacing a
  // file) opens in the folder of the last export with AName (a file name
  // without folder; characters a file name cannot hold are replaced).
  // "" when cancelled; the folder is remembered.
  static std::string AskExportFileName(const std::string& AName, const std::string& AFilter);
  // Says where an export was written and opens it; when nothing can open
  // it, says so.
  static void ShowExported(const std::string& AFileName);

  // The folder exports are written to (the program's temporary folder).
  static std::string WorkingDirectory();
  static std::string MailBody();

  // Seams the program and the tests set. Each answers the previous one;
  // nullptr restores the standard one.
  using TAskOrientation = std::function<bool()>;                                     // true: landscape
  using TAskSaveFileName = std::function<std::string(const std::string& ADefault)>;  // "" cancelled
  using TMailClient = std::function<void(const std::string& ASubject, const std::string& ABody,
                                         const std::vector<std::string>& AAttachments)>;
  static TAskOrientation SetAskOrientation(TAskOrientation AHook);
  static TAskSaveFileName SetAskSaveFileName(TAskSaveFileName AHook);
  static TMailClient SetMailClient(TMailClient AHook);
};
