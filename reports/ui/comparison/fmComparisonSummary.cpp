/*
 * Shows the differences found by a comparison in a grid, where they can be ticked, exported or
 * printed. The grid reads the data module's comparison set through a model, and the tick and
 * export commands go straight to that module. Printing reads the same model back as HTML, so the
 * paper has the grid's columns. Install registers the function that opens the dialog with the
 * module's class.
 */
#include "reports/ui/comparison/fmComparisonSummary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPageLayout>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/dataset/Field.h"
#include "platform/ui/DataSetItemModel.h"
#include "reports/comparison/dmObjectCompare.h"

// Only a reference to the data module is kept, so the module must outlive the dialog.
TComparisonListForm::TComparisonListForm(TObjectCompareDM& ACompareDM, QWidget* AParent)
    : QDialog(AParent), fCompareDM(ACompareDM) {
  setWindowTitle(QStringLiteral("Comparison Summary"));
  resize(820, 480);
  auto* layout = new QVBoxLayout(this);
  lblDifferences = new QLabel(QStringLiteral("Differences found in these files:"), this);
  layout->addWidget(lblDifferences);
  fModel = new TDataSetItemModel(&fCompareDM.cdComparisons, this);
  Grid = new QTableView(this);
  Grid->setModel(fModel);
  Grid->setShowGrid(false);
  Grid->setAlternatingRowColors(true);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  Grid->verticalHeader()->hide();
  Grid->horizontalHeader()->setStretchLastSection(true);
  // With this policy the grid emits a signal instead of handling the menu itself.
  Grid->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(Grid);
  connect(Grid, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction(QStringLiteral("Tick all"), this, [this] { fCompareDM.SetCopyFlag(true); });
    menu.addAction(QStringLiteral("Untick all"), this, [this] { fCompareDM.SetCopyFlag(false); });
    // The position is relative to the viewport, not the grid; mapping it through the grid would
    // misplace the menu by the size of the header. The call blocks, so the menu can live on the
    // stack.
    menu.exec(Grid->viewport()->mapToGlobal(at));
  });

  auto* buttons = new QHBoxLayout;
  btnExcel = new QPushButton(QStringLiteral("Excel..."), this);
  btnPrint = new QPushButton(QStringLiteral("Print List..."), this);
  btnClose = new QPushButton(QStringLiteral("Close"), this);
  buttons->addWidget(btnExcel);
  buttons->addWidget(btnPrint);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  layout->addLayout(buttons);
  connect(btnExcel, &QPushButton::clicked, this, [this] { fCompareDM.ExportToExcel(); });
  connect(btnPrint, &QPushButton::clicked, this, &TComparisonListForm::PrintList);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

  // The count is read only from an open set; otherwise the label keeps its text without a number.
  if (fCompareDM.cdComparisons.Active()) {
    lblDifferences->setText(
        QStringLiteral("Differences found in these files: %1").arg(fCompareDM.cdComparisons.RecordCount()));
  }
  Grid->resizeColumnsToContents();
}

TComparisonListForm::~TComparisonListForm() = default;

// Headings and cells are escaped, so a value holding "<" or "&" prints as text instead of being
// read as markup.
QString TComparisonListForm::ListAsHTML() const {
  QString html = QStringLiteral("<h3>%1</h3><table border=1 cellspacing=0 cellpadding=3><tr>")
                     .arg(QString::fromStdString(fCompareDM.ReportSubTitle).toHtmlEscaped());
  for (int c = 0; c < fModel->columnCount(); ++c)
    html += "<th>" + fModel->headerData(c, Qt::Horizontal).toString().toHtmlEscaped() + "</th>";
  html += "</tr>";
  for (int r = 0; r < fModel->rowCount(); ++r) {
    html += "<tr>";
    for (int c = 0; c < fModel->columnCount(); ++c)
      html += "<td>" + fModel->index(r, c).data().toString().toHtmlEscaped() + "</td>";
    html += "</tr>";
  }
  return html + "</table>";
}

void TComparisonListForm::PrintList() {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setPageSize(QPageSize(QPageSize::A4));
  QPrintPreviewDialog preview(&printer, this);
  // The preview may ask for its pages again, for instance after a change of paper or orientation,
  // so the document is built anew for each request and laid out for the printer passed in.
  connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter* target) {
    QTextDocument document;
    document.setHtml(ListAsHTML());
    document.print(target);
  });
  preview.exec();
}

// Blocks until the dialog is closed.
void TComparisonListForm::ShowForm(TObjectCompareDM& ACompareDM) {
  TComparisonListForm form(ACompareDM);
  form.exec();
}

void TComparisonListForm::Install() { TObjectCompareDM::SetFormShower(&TComparisonListForm::ShowForm); }

void TComparisonListForm::TestForm() {
  // Declared before the form, so it is destroyed after it, as the form's reference requires.
  TObjectCompareDM empty;
  TComparisonListForm form(empty);
  // Shown without blocking: the loop below handles events for about a second, then the form goes
  // away by itself with no user action.
  form.show();
  QElapsedTimer timer;
  timer.start();
  while (timer.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
}
