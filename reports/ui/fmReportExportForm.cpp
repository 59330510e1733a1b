/*
 * Turns a viewer's page into a PDF, RTF or workbook file, then opens the file or mails it. The
 * exports share one path: settle the file name, call the writer for the format, and pass the
 * result to ShowExported or to a mail client. Three process-wide hooks can replace the orientation
 * question, the save dialog and the mail client; an empty hook means the standard behaviour. They
 * are plain shared state without a lock.
 */
#include "reports/ui/fmReportExportForm.h"

#include <filesystem>

#include <QFileDialog>
#include <QProcess>

#include "platform/Exceptions.h"
#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/ReportExcel.h"
#include "reports/export/ReportPdf.h"
#include "reports/export/ReportRtf.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/ui/fmReportOrientationSelect.h"

namespace {

// The hook is a local static, so it is constructed on first use and can be set from other start-up
// code whatever the order of initialisation.
TReportExportForm::TAskOrientation& AskOrientation() {
  static TReportExportForm::TAskOrientation hook;
  return hook;
}
TReportExportForm::TAskSaveFileName& AskSaveFileName() {
  static TReportExportForm::TAskSaveFileName hook;
  return hook;
}
TReportExportForm::TMailClient& MailClient() {
  static TReportExportForm::TMailClient hook;
  return hook;
}

bool OrientationIsLandscape() {
  return AskOrientation() ? AskOrientation()() : TSelectReportOrientation::GetReportOrientation();
}

// A hook receives only the default name; the filter matters just to the standard dialog. Both
// answer "" for a cancel.
std::string SaveFileName(const std::string& ADefault, const char* AFilter = "PDF File (*.pdf)") {
  if (AskSaveFileName()) return AskSaveFileName()(ADefault);
  return QFileDialog::getSaveFileName(nullptr, QStringLiteral("Enter a file name"),
                                      QString::fromStdString(ADefault), QString::fromUtf8(AFilter))
      .toStdString();
}

// The desktop mail client, started with an argument list; it ends with
// an error when no mail program is set up.
void SendThroughDesktop(const std::string& ASubject, const std::string& ABody,
                        const std::vector<std::string>& AAttachments) {
  // Each value is an argument of its own and no shell reads the line, so spaces and quotes in a
  // subject or file name need no escaping.
  QStringList args{QStringLiteral("--subject"), QString::fromStdString(ASubject), QStringLiteral("--body"),
                   QString::fromStdString(ABody)};
  for (const std::string& file : AAttachments)
    args << QStringLiteral("--attach") << QString::fromStdString(file);
  // execute waits for the program to end and gives a negative result when it cannot start or
  // crashes, so the one test covers those cases too. The message names the first attachment, so
  // the list must not be empty; ExportToPDFAndEmail puts the report there.
  if (QProcess::execute(QStringLiteral("xdg-email"), args) != 0)
    throw Exception(
        "No mail program took the message, so nothing was sent. Set up a mail program for "
        "this computer, or attach the file to a message yourself:\n" +
        AAttachments.front());
}

// Answers the old hook so that a caller can put it back later, for example a test that replaces
// the mail client for one case.
template <class T>
T Swap(T& ASlot, T AHook) {
  T previous = std::move(ASlot);
  ASlot = std::move(AHook);
  return previous;
}

}  // namespace

std::string TReportExportForm::AskExportFileName(const std::string& AName, const std::string& AFilter) {
  std::string name = AName;
  // A name such as "Rent/Review: A*" becomes "Rent_Review_ A_". The cast to unsigned keeps the
  // bytes of accented letters: where char is signed, the UTF-8 byte 0xC3 would be -61, below 0x20,
  // and would be replaced as if it were a control character.
  for (char& c : name)
    if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' ||
        c == '|' || static_cast<unsigned char>(c) < 0x20)
      c = '_';
  const std::filesystem::path folder = ReportEnvironment::ExportFolder();
  const std::string chosen = SaveFileName((folder / name).string(), AFilter.c_str());
  // A cancel leaves the remembered folder as it was.
  if (!chosen.empty())
    ReportEnvironment::SetExportFolder(std::filesystem::path(chosen).parent_path().string());
  return chosen;
}

// The file has been written by the time this runs, so a failure to open it becomes a message and
// not an error for the caller.
void TReportExportForm::ShowExported(const std::string& AFileName) {
  UserInteraction().FlashMessage("The report was saved as " + AFileName, 2);
  try {
    OpenDocumentInDesktop(AFileName);
  } catch (const std::exception&) {
    UserInteraction().ShowMessage("The report was saved as " + AFileName +
                                  "\nNo program on this computer opened it: open it from that folder.");
  }
}

// The exports append a file name to this text with a plain +, so it has to end with a separator.
std::string TReportExportForm::WorkingDirectory() { return ReportEnvironment::TempDirectory(); }

std::string TReportExportForm::MailBody() {
  return "Report attached.\n\n\n\n\n\nwww.orukestro.com\nwww.orukestro.com/support\n\n";
}

std::string TReportExportForm::ExportHTMLViewerToPDF(const THTMLViewerContent& AHTMLViewer,
                                                     TDPISettingsForPDF DPISettings,
                                                     const std::string& OwnerName,
                                                     const std::string& AFileName, bool ShowOrientationDialog,
                                                     bool DisplayAfterwards) {
  TReportPdfOptions options;
  options.DPI = DPISettings;
  options.OwnerName = OwnerName;
  options.Footer = AHTMLViewer.Footer;
  // The flag is tested first, so the user is asked only when the caller wants the question;
  // otherwise the page is portrait.
  options.Landscape = ShowOrientationDialog && OrientationIsLandscape();
  // Without a name the same path is used each time, so a caller that wants to keep several exports
  // must name them.
  const std::string fileName = AFileName.empty() ? WorkingDirectory() + "ORUKestroReport.pdf" : AFileName;
  WriteReportPdf(AHTMLViewer.HTML, fileName, options);
  if (DisplayAfterwards) ShowExported(fileName);
  return fileName;
}

// The owner name is accepted but not used, and only the HTML goes to the writer, so the viewer's
// footer is not passed on.
std::string TReportExportForm::ExportHTMLViewerToWord(const THTMLViewerContent& AHTMLViewer,
                                                      const std::string&, const std::string& AFileName) {
  const std::string fileName = AFileName.empty() ? WorkingDirectory() + "ORUKestroReport.rtf" : AFileName;
  WriteReportRtf(AHTMLViewer.HTML, fileName);
  ShowExported(fileName);
  return fileName;
}

std::string TReportExportForm::ExportHTMLViewerToExcel(const THTMLViewerContent& AHTMLViewer,
                                                       const std::string&, const std::string& AFileName) {
  // The writer answers the path to use from here on, which need not be the one requested. An empty
  // answer means there is nothing to open, and it is passed on to the caller.
  const std::string fileName = WriteReportExcel(
      AHTMLViewer.HTML, AFileName.empty() ? WorkingDirectory() + "ORUKestroReport.xlsx" : AFileName);
  if (!fileName.empty()) ShowExported(fileName);
  return fileName;
}

bool TReportExportForm::ExportToPDFAndEmail(const THTMLViewerContent& AHTMLViewer,
                                            TDPISettingsForPDF DPISettings, bool AskForFileName,
                                            const std::string& OwnerName, const std::string& Subjectline,
                                            const std::string& AdditionalFileName,
                                            const std::string& ThirdFileName) {
  std::string fileName = WorkingDirectory() + "ORUKestroReport.pdf";
  if (AskForFileName) {
    // Asks through SaveFileName directly, so unlike AskExportFileName this choice does not change
    // the remembered export folder.
    fileName = SaveFileName(fileName);
    if (fileName.empty()) return false;
  }
  TReportPdfOptions options;
  options.DPI = DPISettings;
  options.OwnerName = OwnerName;
  options.Footer = AHTMLViewer.Footer;
  WriteReportPdf(AHTMLViewer.HTML, fileName, options);
  // The report comes first and the optional files follow in order, with empty names left out.
  std::vector<std::string> attachments{fileName};
  if (!AdditionalFileName.empty()) attachments.push_back(AdditionalFileName);
  if (!ThirdFileName.empty()) attachments.push_back(ThirdFileName);
  // Exceptions from either route pass to the caller, and the PDF already written stays on disk.
  // True therefore means that the message was handed over, not that it was delivered.
  if (MailClient())
    MailClient()(Subjectline, MailBody(), attachments);
  else
    SendThroughDesktop(Subjectline, MailBody(), attachments);
  return true;
}

TReportExportForm::TAskOrientation TReportExportForm::SetAskOrientation(TAskOrientation AHook) {
  return Swap(AskOrientation(), std::move(AHook));
}
TReportExportForm::TAskSaveFileName TReportExportForm::SetAskSaveFileName(TAskSaveFileName AHook) {
  return Swap(AskSaveFileName(), std::move(AHook));
}
TReportExportForm::TMailClient TReportExportForm::SetMailClient(TMailClient AHook) {
  return Swap(MailClient(), std::move(AHook));
}
