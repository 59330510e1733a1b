#include "reports/ui/fmReportExportForm.h"

#include <QFileDialog>
#include <QProcess>

#include "platform/Exceptions.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/ReportExcel.h"
#include "reports/export/ReportPdf.h"
#include "reports/export/ReportRtf.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/ui/fmReportOrientationSelect.h"

namespace {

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

std::string SaveFileName(const std::string& ADefault) {
  if (AskSaveFileName()) return AskSaveFileName()(ADefault);
  return QFileDialog::getSaveFileName(nullptr, QString(), QString::fromStdString(ADefault),
                                      QStringLiteral("PDF File (*.pdf)"))
      .toStdString();
}

// The desktop mail client, started with an argument list.
void SendThroughDesktop(const std::string& ASubject, const std::string& ABody,
                        const std::vector<std::string>& AAttachments) {
  QStringList args{QStringLiteral("--subject"), QString::fromStdString(ASubject), QStringLiteral("--body"),
                   QString::fromStdString(ABody)};
  for (const std::string& file : AAttachments)
    args << QStringLiteral("--attach") << QString::fromStdString(file);
  if (!QProcess::startDetached(QStringLiteral("xdg-email"), args))
    throw Exception("Sorry, the mail program could not be started.");
}

template <class T>
T Swap(T& ASlot, T AHook) {
  T previous = std::move(ASlot);
  ASlot = std::move(AHook);
  return previous;
}

}  // namespace

std::string TReportExportForm::WorkingDirectory() { return ReportEnvironment::TempDirectory(); }

std::string TReportExportForm::MailBody() {
  return "Report attached.\r\n\r\n\r\n\r\n\r\n\r\nwww.orukestro.com\r\nwww.orukestro.com/support\r\n\r\n";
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
  options.Landscape = ShowOrientationDialog && OrientationIsLandscape();
  const std::string fileName = AFileName.empty() ? WorkingDirectory() + "ORUKestroReport.pdf" : AFileName;
  WriteReportPdf(AHTMLViewer.HTML, fileName, options);
  if (DisplayAfterwards) OpenDocumentInDesktop(fileName);
  return fileName;
}

std::string TReportExportForm::ExportHTMLViewerToWord(const THTMLViewerContent& AHTMLViewer,
                                                      const std::string&) {
  const std::string fileName = WorkingDirectory() + "ORUKestroReport.rtf";
  WriteReportRtf(AHTMLViewer.HTML, fileName);
  OpenDocumentInDesktop(fileName);
  return fileName;
}

std::string TReportExportForm::ExportHTMLViewerToExcel(const THTMLViewerContent& AHTMLViewer,
                                                       const std::string&) {
  const std::string fileName =
      WriteReportExcel(AHTMLViewer.HTML, WorkingDirectory() + "ORUKestroReport.xlsx");
  if (!fileName.empty()) OpenDocumentInDesktop(fileName);
  return fileName;
}

bool TReportExportForm::ExportToPDFAndEmail(const THTMLViewerContent& AHTMLViewer,
                                            TDPISettingsForPDF DPISettings, bool AskForFileName,
                                            const std::string& OwnerName, const std::string& Subjectline,
                                            const std::string& AdditionalFileName,
                                            const std::string& ThirdFileName) {
  std::string fileName = WorkingDirectory() + "ORUKestroReport.pdf";
  if (AskForFileName) {
    fileName = SaveFileName(fileName);
    if (fileName.empty()) return false;
  }
  TReportPdfOptions options;
  options.DPI = DPISettings;
  options.OwnerName = OwnerName;
  options.Footer = AHTMLViewer.Footer;
  WriteReportPdf(AHTMLViewer.HTML, fileName, options);
  std::vector<std::string> attachments{fileName};
  if (!AdditionalFileName.empty()) attachments.push_back(AdditionalFileName);
  if (!ThirdFileName.empty()) attachments.push_back(ThirdFileName);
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
