/*
 * Shows HTML in a text browser and passes the same document on to a printer or a PDF file. The
 * window reads its place and size from the program's settings file when it is built and writes
 * them back when it is destroyed, both through the data module and skipped when there is none. The
 * PDF button asks for the orientation, writes the file and then opens it.
 */
#include "app/ui/common/fmSimpleHTMLViewer.h"

#include <QHBoxLayout>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>
#include <memory>

#include "app/dmKestro.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"
#include "reports/ui/fmReportOrientationSelect.h"

namespace {
constexpr const char* kSection = "SimpleHTMLViewer";
}

TSimpleHTMLViewer::TSimpleHTMLViewer(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("ORU Simple Report Viewer");
  auto* layout = new QVBoxLayout(this);
  SimpleViewer = new QTextBrowser(this);
  SimpleViewer->setObjectName("SimpleViewer");
  SimpleViewer->setFrameShape(QFrame::NoFrame);
  layout->addWidget(SimpleViewer, 1);
  auto* buttons = new QHBoxLayout;
  auto* print = new QPushButton("Print", this);
  auto* pdf = new QPushButton("PDF...", this);
  auto* ok = new QPushButton("OK", this);
  buttons->addWidget(print);
  buttons->addWidget(pdf);
  buttons->addStretch();
  buttons->addWidget(ok);
  layout->addLayout(buttons);
  connect(print, &QPushButton::clicked, this, &TSimpleHTMLViewer::PrintClick);
  connect(pdf, &QPushButton::clicked, this, &TSimpleHTMLViewer::PdfClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  resize(800, 600);
  if (TKestroDM* dm = KestroDM()) {
    TMemIniFile ini(dm->IniFileName());
    const int width = ini.ReadInteger(kSection, "Width", 0);
    const int height = ini.ReadInteger(kSection, "Height", 0);
    // Zero stands for a missing entry, so a first run keeps the 800 by 600 set above and the
    // default position. A missing Left or Top falls back to the current coordinate.
    if (width > 0 && height > 0) {
      resize(width, height);
      move(ini.ReadInteger(kSection, "Left", x()), ini.ReadInteger(kSection, "Top", y()));
    }
  }
}

TSimpleHTMLViewer::~TSimpleHTMLViewer() {
  if (TKestroDM* dm = KestroDM()) {
    // An exception that leaves a destructor ends the program, so a failed write has to be caught
    // here.
    try {
      TMemIniFile ini(dm->IniFileName());
      ini.WriteInteger(kSection, "Left", geometry().x());
      ini.WriteInteger(kSection, "Top", geometry().y());
      ini.WriteInteger(kSection, "Width", width());
      ini.WriteInteger(kSection, "Height", height());
      ini.UpdateFile();
    } catch (const std::exception&) {
      // a settings file that cannot be written only loses the window's place
    }
  }
}

void TSimpleHTMLViewer::ShowHTML(const TStringList& SomeHTML, QWidget* AParent) {
  TSimpleHTMLViewer viewer(AParent);
  viewer.SimpleViewer->setHtml(ToQ(SomeHTML.Text()));
  viewer.exec();
}

void TSimpleHTMLViewer::PrintClick() {
  QPrinter printer;
  printer.setFromTo(1, 999);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() == QDialog::Accepted) SimpleViewer->document()->print(&printer);
}

std::string TSimpleHTMLViewer::ExportToPDF(bool ALandscape) const {
  // The name is appended as it is, so the Temp path must end with a separator. Without the data
  // module the file goes to the current directory. The name is fixed, so each export replaces the
  // one before.
  const std::string file = (KestroDM() ? KestroDM()->TempDirectory() : std::string()) + "Report.pdf";
  QPdfWriter writer(ToQ(file));
  // At 96 dots per inch one inch of paper is 96 units of the writer.
  writer.setResolution(96);
  writer.setCreator("ORU Kestro");
  writer.setPageOrientation(ALandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
  // Printing works on a clone, which leaves the document on screen alone. The clone has no parent,
  // so the unique_ptr is what frees it.
  std::unique_ptr<QTextDocument> copy(SimpleViewer->document()->clone());
  copy->print(&writer);
  return file;
}

void TSimpleHTMLViewer::PdfClick() {
  // Qt does not support exceptions thrown out of a slot, so a failure while choosing, writing or
  // opening ends as a message.
  try {
    ShellOpenFile(ExportToPDF(TSelectReportOrientation::GetReportOrientation()));
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}
