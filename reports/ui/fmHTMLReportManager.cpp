/*
 * Puts the report selector frame into a dialog and offers three ways to run it: modally for the
 * user, shown while a test goes through the reports, or never shown while the reports are mailed.
 * Each one builds a form on the stack and passes it the portfolio manager before the frame is put
 * to work. The constructor takes size and place from the INI file, and SaveFormState writes them
 * only while the window is visible.
 */
#include "reports/ui/fmHTMLReportManager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/IniFile.h"
#include "reports/framework/ReportEnvironment.h"
#include "reports/ui/frHTMLReportManager.h"

THTMLReportViewerForm::THTMLReportViewerForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("ORU Kestro Report Viewer"));
  auto* band = new QLabel(QStringLiteral("Report Viewer"), this);
  band->setFixedHeight(51);
  band->setStyleSheet(QStringLiteral(
      "QLabel { background: #808080; color: white; font-family: Tahoma; font-size: 24px; font-weight: bold; "
      "padding-left: 8px; }"));
  fReportFrame = new THTMLReportManagerFrame(this);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  auto* bottom = new QHBoxLayout;
  bottom->addStretch();
  bottom->addWidget(btnOK);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 6);
  layout->addWidget(band);
  layout->addWidget(fReportFrame, 1);
  layout->addLayout(bottom);

  TMemIniFile ini(ReportEnvironment::IniFileName());
  const int width = ini.ReadInteger("ReportsForm", "Width", 784);
  const int height = ini.ReadInteger("ReportsForm", "Height", 562);
  resize(width, height);
  const int left = ini.ReadInteger("ReportsForm", "Left", -1);
  const int top = ini.ReadInteger("ReportsForm", "Top", -1);
  // The default of -1 stands for no stored place, and a negative value in either coordinate
  // centres the window instead. With the default 784 x 562 on an available area of 1920 x 1080 at
  // the origin, the centre (959, 539) less (392, 281) puts the corner at (567, 258).
  if (left >= 0 && top >= 0) {
    move(left, top);
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(width / 2, height / 2));
  }
}

THTMLReportViewerForm::~THTMLReportViewerForm() {
  // A destructor must not let an exception out, or the program would terminate.
  try {
    SaveFormState();
  } catch (const std::exception&) {  // an unwritable INI file loses the window's place only
  }
}

void THTMLReportViewerForm::SaveFormState() const {
  if (!isVisible()) return;
  TMemIniFile ini(ReportEnvironment::IniFileName());
  // x() and y() include the window frame, as move() does, while width() and height() leave it out,
  // as resize() does, so the stored values suit the calls in the constructor.
  ini.WriteInteger("ReportsForm", "Left", x());
  ini.WriteInteger("ReportsForm", "Top", y());
  ini.WriteInteger("ReportsForm", "Width", width());
  ini.WriteInteger("ReportsForm", "Height", height());
  ini.UpdateFile();
}

// Use this setter rather than the field, because the frame keeps its own setting and has to be
// told as well.
void THTMLReportViewerForm::SetORUPortfolioManager(TORUPortfolioManager* AValue) {
  fORUPortfolioManager = AValue;
  fReportFrame->SetPortfolioManager(AValue);
}

void THTMLReportViewerForm::ShowReports(TORUPortfolioManager* AORUPortfolioManager) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(AORUPortfolioManager);
  form.exec();
  form.SaveFormState();
}

void THTMLReportViewerForm::ShowReportsForTesting(TORUPortfolioManager* AORUPortfolioManager) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(AORUPortfolioManager);
  form.show();
  form.ReportFrame()->RunThroughAllReportsForTesting();
}

// The form is never shown, so the save in its destructor returns early and the stored window place
// is left alone.
bool THTMLReportViewerForm::CreateReportsAndEmailAsPDF(TORUPortfolioManager* AORUPortfolioManager) {
  THTMLReportViewerForm form;
  form.SetORUPortfolioManager(AORUPortfolioManager);
  return form.ReportFrame()->EmailAllReportsAsPDF();
}
