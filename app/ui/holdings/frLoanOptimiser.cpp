/*
 * Tabulates, charts and prints how the IRR moves as a loan's interest rate and gearing vary. The
 * constructor builds the boxes, then fills the gearing range and the increments from the INI file
 * and the rate range from the loan. BuildSensitivity passes these ranges to the sensitivity data
 * module, which fills a dataset; the grid reads it through a model, BuildChart walks it row by
 * row, and PrintData prints the columns the grid shows. Excel and Print stay disabled until a
 * build has succeeded. Without a loan there is no dataset, and building and printing do nothing.
 */
#include "app/ui/holdings/frLoanOptimiser.h"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEventLoop>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <string>

#include "app/dmKestro.h"
#include "app/ui/holdings/HoldingFrameHelpers.h"
#include "common/ui/ORUQtText.h"
#include "common/ui/TORUdit.h"
#include "model/costs/ORULoan.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "platform/IniFile.h"
#include "platform/Random.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

constexpr const char* kSection = "LoanOptimiser1";

struct TSetting {
  const char* Key;
  double Default;  // per cent
};
// The gearing range and the two increments have stored settings; the limits of the interest rate
// have none, as SetLoan derives them from the loan.
constexpr TSetting kGearingStart{"GearingStart", 0};
constexpr TSetting kGearingEnd{"GearingEnd", 80};
constexpr TSetting kGearingIncrement{"GearingIncrement", 10};
constexpr TSetting kInterestIncrement{"InterestIncrement", 0.5};

std::string PercentText(double APercent) { return FormatFloat("0.000", APercent) + "%"; }

// "S", eight random capitals and the rate in thousandths of a per cent.
QString SeriesName(double ARatePercent) {
  std::string name = "S";
  for (int i = 0; i < 8; ++i) name += static_cast<char>('A' + Random(26));
  // Rounded, because a decimal rate times 1000 can land just below the whole number and a bare
  // cast would cut it off. A rate of 5.25 gives 5250.
  return ToQ(name + IntToStr(static_cast<int>(std::lround(ARatePercent * 1000))));
}

}  // namespace

TLoanOptimiserFrame::TLoanOptimiserFrame(QWidget* AOwner, TORULoan* ALoan) : QWidget(AOwner) {
  setObjectName("LoanOptimiserFrame");
  auto* ranges = new QGridLayout;
  // Takes the three pointers by reference, so one call creates the boxes of a row and stores them
  // in the members. AName forms the object names: "Rate" gives edRateStart, edRateEnd and
  // edRateIncrement.
  auto line = [this, ranges](int ARow, const char* AWhat, const char* AName, TORUdit*& AFrom, TORUdit*& ATo,
                             TORUdit*& AStep) {
    AFrom = MakeEdit(this, (std::string("ed") + AName + "Start").c_str(), dtPercentage, 3);
    ATo = MakeEdit(this, (std::string("ed") + AName + "End").c_str(), dtPercentage, 3);
    AStep = MakeEdit(this, (std::string("ed") + AName + "Increment").c_str(), dtPercentage, 3);
    ranges->addWidget(new QLabel(AWhat, this), ARow, 0);
    ranges->addWidget(AFrom, ARow, 1);
    ranges->addWidget(new QLabel("to", this), ARow, 2);
    ranges->addWidget(ATo, ARow, 3);
    ranges->addWidget(new QLabel("using increments of", this), ARow, 4);
    ranges->addWidget(AStep, ARow, 5);
  };
  line(0, "Vary interest rate from", "Rate", edRateStart, edRateEnd, edRateIncrement);
  line(1, "Vary gearing level from", "Gearing", edGearingStart, edGearingEnd, edGearingIncrement);
  ranges->setColumnStretch(6, 1);

  btnBuild = new QPushButton("Build Sensitivity", this);
  btnBuild->setObjectName("btnBuild");
  btnExcel = new QPushButton("Excel...", this);
  btnExcel->setObjectName("btnExcel");
  btnPrint = new QPushButton("Print Data...", this);
  btnPrint->setObjectName("btnPrint");
  btnExcel->setEnabled(false);
  btnPrint->setEnabled(false);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnBuild);
  buttons->addWidget(btnExcel);
  buttons->addWidget(btnPrint);
  buttons->addStretch();

  grLoanSensitivity = new QTableView(this);
  grLoanSensitivity->setObjectName("grLoanSensitivity");
  grLoanSensitivity->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grLoanSensitivity->setSelectionBehavior(QAbstractItemView::SelectRows);
  grLoanSensitivity->verticalHeader()->hide();
  chLoanSensitivity = new QChartView(new QChart, this);
  chLoanSensitivity->setObjectName("chLoanSensitivity");
  chLoanSensitivity->chart()->setTitle("Loan Sensitivity");
  chLoanSensitivity->setRenderHint(QPainter::Antialiasing);
  chLoanSensitivity->setMinimumHeight(300);
  auto* table = new QWidget(this);
  auto* tableLayout = new QHBoxLayout(table);
  tableLayout->addWidget(grLoanSensitivity, 2);
  tableLayout->addWidget(chLoanSensitivity, 3);
  auto* pages = new QTabWidget(this);
  pages->addTab(table, "Table && Chart");

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(ranges);
  layout->addLayout(buttons);
  layout->addWidget(pages, 1);

  LoadSettings();
  if (ALoan) {
    auto* holding = dynamic_cast<TORUHoldingObject*>(ALoan->Parent());
    TKestroDM* dm = KestroDM();
    fSensitivity = std::make_unique<TSensitivityDM>(holding, dm ? dm->PortfolioManager() : nullptr, ALoan);
    FGridModel = std::make_unique<TDataSetItemModel>(&fSensitivity->cdLoanSensitivity);
    grLoanSensitivity->setModel(FGridModel.get());
    SetLoan(ALoan);
  }

  // A failure is said in a message box; the frame stays as it was.
  auto guarded = [](const std::function<void()>& AStep) {
    // Caught here because Qt does not support exceptions that leave a slot and pass through its
    // event loop.
    try {
      AStep();
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  };
  connect(btnBuild, &QPushButton::clicked, this,
          [this, guarded] { guarded([this] { BuildSensitivity(); }); });
  connect(btnExcel, &QPushButton::clicked, this, [this, guarded] {
    guarded([this] {
      if (fSensitivity && fLoan) fSensitivity->ExportLoanSensitivityToExcel(fLoan->DisplayName());
    });
  });
  connect(btnPrint, &QPushButton::clicked, this, [this, guarded] { guarded([this] { PrintData(); }); });
  for (TORUdit* box : {edRateStart, edRateEnd, edRateIncrement, edGearingIncrement})
    connect(box, &QLineEdit::editingFinished, this, [this, box] {
      box->FormatData();
      SaveSettings();
    });
}

// The grid is a child widget, destroyed by the QWidget base after the members are gone, so it lets
// go of the model while FGridModel still exists.
TLoanOptimiserFrame::~TLoanOptimiserFrame() { grLoanSensitivity->setModel(nullptr); }

void TLoanOptimiserFrame::LoadSettings() {
  TKestroDM* dm = KestroDM();
  const TMemIniFile ini(dm ? dm->IniFileName() : std::string());
  auto load = [&ini](TORUdit* ABox, const TSetting& ASetting) {
    ABox->setText(ToQ(ini.ReadString(kSection, ASetting.Key, PercentText(ASetting.Default))));
    ABox->FormatData();
  };
  load(edGearingStart, kGearingStart);
  load(edGearingEnd, kGearingEnd);
  load(edGearingIncrement, kGearingIncrement);
  load(edRateIncrement, kInterestIncrement);
}

void TLoanOptimiserFrame::SaveSettings() const {
  TKestroDM* dm = KestroDM();
  if (!dm) return;
  // TMemIniFile reads the whole file and keeps changes in memory, so other sections survive the
  // save and nothing reaches the disk before UpdateFile.
  TMemIniFile ini(dm->IniFileName());
  ini.WriteString(kSection, kGearingStart.Key, ToStd(edGearingStart->text()));
  ini.WriteString(kSection, kGearingEnd.Key, ToStd(edGearingEnd->text()));
  ini.WriteString(kSection, kGearingIncrement.Key, ToStd(edGearingIncrement->text()));
  ini.WriteString(kSection, kInterestIncrement.Key, ToStd(edRateIncrement->text()));
  ini.UpdateFile();
}

void TLoanOptimiserFrame::SetLoan(TORULoan* ALoan) {
  fLoan = ALoan;
  if (!ALoan) return;
  // The loan holds its rate as a fraction, while these boxes take per cent. The range runs one
  // point either side: a rate of 0.06 gives 5 to 7.
  edRateStart->SetValue((ALoan->AnnualInterestRate() - 0.01) * 100);
  edRateEnd->SetValue((ALoan->AnnualInterestRate() + 0.01) * 100);
}

void TLoanOptimiserFrame::BuildSensitivity() {
  if (!fSensitivity) return;
  TORUProgressBarDisplay progress;
  progress.DisplayCaption = "Building loan sensitivity";
  if (!fSensitivity->AddLoanEntriesForOptimiser(
          edRateStart->UserPercentageDisplay(), edRateEnd->UserPercentageDisplay(),
          edRateIncrement->UserPercentageDisplay(), edGearingStart->UserPercentageDisplay(),
          edGearingEnd->UserPercentageDisplay(), edGearingIncrement->UserPercentageDisplay(), &progress))
    return;
  FGridModel->Refresh();
  // Hiding also keeps these columns out of the printout, as PrintData skips hidden ones. A field
  // for which the model has no column is passed over.
  for (const char* hidden : {"PKField", "PurchasePrice", "SalePrice", "UngearedIRR"})
    if (const int column = FGridModel->ColumnOf(fSensitivity->cdLoanSensitivity.FindField(hidden));
        column >= 0)
      grLoanSensitivity->setColumnHidden(column, true);
  grLoanSensitivity->resizeColumnsToContents();
  BuildChart();
  btnExcel->setEnabled(true);
  btnPrint->setEnabled(true);
  // BuildChart has left the dataset at its end; this goes back to the first record to match the
  // row selected in the grid.
  fSensitivity->cdLoanSensitivity.First();
  grLoanSensitivity->selectRow(0);
}

// Draws a line for each interest rate across the gearing levels. It relies on rows grouped by
// rate, with the gearing levels in the same order in each group: rows 5%/0%, 5%/10% and 5.5%/0%
// give a line of two points and a second line that starts again at the left.
void TLoanOptimiserFrame::BuildChart() {
  // Held by a unique_ptr until the view takes it, so an exception on the way frees the unfinished
  // chart and leaves the old one on display.
  auto chart = std::make_unique<QChart>();
  chart->setTitle(ToQ("IRR Sensitivity for " + (fLoan ? fLoan->DisplayName() : std::string())));
  TClientDataSet& data = fSensitivity->cdLoanSensitivity;
  TField& rate = data.FieldByName("InterestRate");
  TField& gearing = data.FieldByName("Gearing");
  TField& irr = data.FieldByName("GearedIRR");
  QStringList gearings;
  QLineSeries* series = nullptr;
  double lastRate = 0;
  double lowest = 0, highest = 0;
  bool first = true;
  for (data.First(); !data.Eof(); data.Next()) {
    // The null test makes the first row start a line even when its rate is 0, the starting value
    // of lastRate.
    if (!series || rate.AsFloat() != lastRate) {
      series = new QLineSeries;
      series->setName(ToQ(rate.DisplayText()));
      series->setObjectName(SeriesName(rate.AsFloat()));
      chart->addSeries(series);
      lastRate = rate.AsFloat();
    }
    const QString label = ToQ(gearing.DisplayText());
    if (!gearings.contains(label)) gearings << label;
    const double value = irr.AsFloat();
    // The first IRR seeds both limits; starting from 0 would stretch the axis. Values 6, 7 and 9
    // give 6 to 9, not 0 to 9.
    lowest = first ? value : std::min(lowest, value);
    highest = first ? value : std::max(highest, value);
    first = false;
    // A bar category axis puts its labels at x = 0, 1, 2 and so on, so the number of points
    // already in the line is the position of the next one.
    series->append(series->count(), value);
  }
  auto* axisX = new QBarCategoryAxis;
  axisX->append(gearings);
  axisX->setTitleText("Gearing Level");
  auto* axisY = new QValueAxis;
  axisY->setTitleText("IRR");
  // The axis needs some height: if the values are all 8 the range becomes 8 to 9, and with no rows
  // it is 0 to 1.
  axisY->setRange(lowest, highest > lowest ? highest : lowest + 1);
  axisY->applyNiceNumbers();
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  for (QAbstractSeries* s : chart->series()) {
    s->attachAxis(axisX);
    s->attachAxis(axisY);
  }
  // setChart gives ownership of the old chart back to the caller, so it is deleted here, once the
  // view no longer uses it.
  QChart* old = chLoanSensitivity->chart();
  chLoanSensitivity->setChart(chart.release());
  delete old;
}

void TLoanOptimiserFrame::PrintData() {
  if (!fSensitivity) return;
  QString html = "<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\"><tr>";
  QList<int> columns;
  for (int c = 0; c < FGridModel->columnCount(); ++c)
    if (!grLoanSensitivity->isColumnHidden(c)) {
      columns << c;
      html += "<th>" + FGridModel->headerData(c, Qt::Horizontal).toString().toHtmlEscaped() + "</th>";
    }
  html += "</tr>";
  for (int r = 0; r < FGridModel->rowCount(); ++r) {
    html += "<tr>";
    for (int c : columns)
      html += "<td align=\"right\">" + FGridModel->index(r, c).data().toString().toHtmlEscaped() + "</td>";
    html += "</tr>";
  }
  html += "</table>";
  QPrinter printer(QPrinter::HighResolution);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  QTextDocument document;
  document.setHtml(html);
  document.print(&printer);
}

void TLoanOptimiserFrame::DisplayLoanOptimiser(TORULoan* ALoan, QWidget* AParent) {
  QDialog window(AParent);
  window.setWindowTitle("Loan Optimiser");
  // The window owns the frame and destroys it on return. exec blocks until the window is closed,
  // so ALoan has to stay alive until then.
  auto* frame = new TLoanOptimiserFrame(&window, ALoan);
  auto* ok = new QDialogButtonBox(QDialogButtonBox::Ok, &window);
  connect(ok, &QDialogButtonBox::accepted, &window, &QDialog::accept);
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(frame, 1);
  layout->addWidget(ok);
  window.resize(900, 620);
  window.exec();
}

void TLoanOptimiserFrame::TestForm() {
  QWidget window;
  window.setWindowTitle("Loan Optimiser");
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new TLoanOptimiserFrame(&window, nullptr));
  window.adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window.move(screen->availableGeometry().center() - window.rect().center());
  window.show();
  QApplication::processEvents();
  // A local event loop keeps the window painting for one second before the function returns and
  // destroys it; a plain sleep would freeze it.
  QEventLoop wait;
  QTimer::singleShot(1000, &wait, &QEventLoop::quit);
  wait.exec();
}
