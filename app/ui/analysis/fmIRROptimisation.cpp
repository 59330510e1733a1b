/*
 * Runs a sweep of hold periods for one holding and shows the IRRs as a chart and a table. Build
 * reads the three month edits, and a callback adds one record and one point per line for each
 * period reported; afterwards the finished lines go into a fresh chart and the table is refreshed.
 * The sweep runs on the UI thread, with events pumped in the callback so that Cancel can set the
 * flag the callback returns. The manager and the holding must both be set before Build does
 * anything, and the dialog merely wraps the frame and passes them on.
 */
#include "app/ui/analysis/fmIRROptimisation.h"

#include <QApplication>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <cmath>

#include "app/dmKestro.h"
#include "common/ORULib.h"
#include "common/ui/ORUQtText.h"
#include "model/analysis/ORUIRRHoldPeriods.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

constexpr const char* kSection = "IRROptimiser1";

// Empty when there is no data module; SaveSettings then writes nothing.
std::string IniFileName() { return KestroDM() ? KestroDM()->IniFileName() : std::string(); }

int WholeNumber(const QLineEdit& AEdit) {
  // Rounds to the nearest whole month: "2.6" gives 3. Unreadable text gives 0, which Build refuses
  // as an interval.
  return static_cast<int>(std::lround(StrToFloatDef(ToStd(AEdit.text()), 0)));
}

}  // namespace

TIRROptimisationFrame::TIRROptimisationFrame(QWidget* AParent) : QWidget(AParent) {
  cdIRRs.AddField(TFieldType::ftString, "PKField", 15).SetVisible(false);
  cdIRRs.AddField(TFieldType::ftDateTime, "SaleDate").SetDisplayLabel("Sale");
  cdIRRs.FieldByName("SaleDate").SetDisplayFormat("dd-mmm-yyyy");
  cdIRRs.AddField(TFieldType::ftString, "Description", 30).SetDisplayLabel("When");
  // These fields hold percentages, not fractions: Build multiplies by 100, so a yield of 0.0825 is
  // stored as 8.25.
  auto percent = [this](const char* AName, const char* ALabel) {
    TField& f = cdIRRs.AddField(TFieldType::ftFloat, AName);
    f.SetDisplayLabel(ALabel);
    f.SetDisplayFormat("#.000%");
  };
  auto money = [this](const char* AName, const char* ALabel) {
    TField& f = cdIRRs.AddField(TFieldType::ftCurrency, AName);
    f.SetDisplayLabel(ALabel);
    f.SetDisplayFormat("###,###,###;(###,###,###);");
  };
  percent("PurchaseSimpleYield", "Purch Yield");
  money("PurchasePrice", "Purchase Price");
  percent("PurchaseEqYield", "Purch Eq Yield");
  money("SalePrice", "Sale Price");
  percent("SaleSimpleYield", "Exit Yield");
  percent("SaleEqYield", "Exit Eq Yield");
  percent("IRR", "IRR");
  percent("GearedIRR", "Geared IRR");
  // The fields must all be defined before the data set is created from them.
  cdIRRs.CreateDataSet();

  const TMemIniFile ini(IniFileName());
  edStart = new QLineEdit(ToQ(ini.ReadString(kSection, "Start", "24")));
  edEnd = new QLineEdit(ToQ(ini.ReadString(kSection, "End", "72")));
  edInterval = new QLineEdit(ToQ(ini.ReadString(kSection, "Interval", "3")));
  for (QLineEdit* e : {edStart, edEnd, edInterval})
    connect(e, &QLineEdit::editingFinished, this, &TIRROptimisationFrame::SaveSettings);
  btnBuild = new QPushButton(QStringLiteral("Build!"));
  btnCancel = new QPushButton(QStringLiteral("Cancel"));
  btnCancel->hide();
  ProgressBar = new QProgressBar;
  ProgressBar->hide();
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Show Rolling IRR from")));
  top->addWidget(edStart);
  top->addWidget(new QLabel(QStringLiteral("Month ... to")));
  top->addWidget(edEnd);
  top->addWidget(new QLabel(QStringLiteral("with intervals of")));
  top->addWidget(edInterval);
  top->addWidget(new QLabel(QStringLiteral("month(s)")));
  top->addWidget(btnBuild);
  top->addWidget(btnCancel);
  top->addWidget(ProgressBar, 1);

  Chart1 = new QChartView(new QChart);
  Chart1->chart()->setTitle(QStringLiteral("IRR based on sale date"));
  Chart1->setRenderHint(QPainter::Antialiasing);
  grResults = new QTableView;
  // The model reads cdIRRs directly, so the records Build adds need a Refresh to show up in the
  // table.
  FModel = std::make_unique<TDataSetItemModel>(&cdIRRs);
  grResults->setModel(FModel.get());
  grResults->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grResults->verticalHeader()->hide();
  auto* pages = new QTabWidget;
  pages->addTab(Chart1, QStringLiteral("Chart View"));
  pages->addTab(grResults, QStringLiteral("Data View"));
  lbTime = new QLabel;
  lbTime->setAlignment(Qt::AlignCenter);
  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addWidget(pages, 1);
  main->addWidget(lbTime);
  connect(btnBuild, &QPushButton::clicked, this, &TIRROptimisationFrame::Build);
  connect(btnCancel, &QPushButton::clicked, this, &TIRROptimisationFrame::Cancel);
}

// The table is a child widget and is deleted by QWidget's destructor, after the members FModel and
// cdIRRs are gone. Detaching it here ends its use of the model while the model still exists.
TIRROptimisationFrame::~TIRROptimisationFrame() { grResults->setModel(nullptr); }

void TIRROptimisationFrame::SetHoldingObject(TORUHoldingObject* AValue) {
  FHoldingObject = AValue;
  // Build copies this title onto each new chart, so setting it once is enough. A null holding
  // leaves the old title.
  if (AValue) Chart1->chart()->setTitle(ToQ("Rolling IRR Analysis: " + AValue->DisplayName()));
}

void TIRROptimisationFrame::SaveSettings() {
  const std::string file = IniFileName();
  if (file.empty()) return;
  TMemIniFile ini(file);
  ini.WriteString(kSection, "Start", ToStd(edStart->text()));
  ini.WriteString(kSection, "End", ToStd(edEnd->text()));
  ini.WriteString(kSection, "Interval", ToStd(edInterval->text()));
  ini.UpdateFile();
}

void TIRROptimisationFrame::Build() {
  if (!FHoldingObject || !FManager || !FManager->GlobalValuationSettings()) return;
  const int start = WholeNumber(*edStart), end = WholeNumber(*edEnd), interval = WholeNumber(*edInterval);
  // Checked before anything is cleared, so a refused interval leaves the previous results on show.
  if (interval < 1) {
    UserInteraction().ShowMessage("The interval must be a whole number of months of at least 1");
    return;
  }
  QElapsedTimer timer;
  timer.start();
  cdIRRs.EmptyDataSet();
  auto* ungeared = new QLineSeries;
  ungeared->setName(QStringLiteral("Ungeared"));
  ungeared->setPen(QPen(Qt::darkGreen, 2));
  auto* geared = new QLineSeries;
  geared->setName(QStringLiteral("Geared"));
  geared->setPen(QPen(Qt::blue, 2));
  QStringList labels;
  // Clears a Cancel left over from an earlier build, which would otherwise end this one after its
  // first row.
  FCancelled = false;
  // The bar counts months: 24 to 72 gives a range of 48, and each row adds the interval. The
  // minimum of 1 matters because a range of 0 to 0 makes Qt show a busy indicator instead.
  ProgressBar->setRange(0, std::max(1, end - start));
  ProgressBar->setValue(0);
  ProgressBar->show();
  btnCancel->show();
  // Events are processed during the sweep, so a second click on this button could otherwise start
  // a build inside the running one.
  btnBuild->setEnabled(false);
  // The callback runs once per hold period, and its return value tells the sweep whether to go on.
  // It captures local variables by reference, which is fine just because the sweep finishes before
  // Build returns.
  const TORUIRRHoldPeriods sweep =
      GetIRRForHoldPeriods(*FHoldingObject, start, end, interval, [&](const TORUIRRAtHoldPeriod& ARow) {
        const std::string when = "Month " + std::to_string(ARow.HoldPeriod);
        cdIRRs.Append();
        cdIRRs.FieldByName("PKField").SetAsString(MakeUniqueID(4));
        cdIRRs.FieldByName("Description").SetAsString(when);
        cdIRRs.FieldByName("IRR").SetAsFloat(ARow.IRRUngeared * 100);
        cdIRRs.FieldByName("GearedIRR").SetAsFloat(ARow.IRRGeared * 100);
        cdIRRs.FieldByName("PurchaseEqYield").SetAsFloat(ARow.PurchaseEqYield * 100);
        cdIRRs.FieldByName("PurchaseSimpleYield").SetAsFloat(ARow.PurchaseSimpleYield * 100);
        cdIRRs.FieldByName("SaleEqYield").SetAsFloat(ARow.SaleEqYield * 100);
        cdIRRs.FieldByName("SaleSimpleYield").SetAsFloat(ARow.SaleSimpleYield * 100);
        cdIRRs.FieldByName("PurchasePrice").SetAsCurrency(Currency::FromDouble(ARow.PurchasePrice));
        cdIRRs.FieldByName("SalePrice").SetAsCurrency(Currency::FromDouble(ARow.SalePrice));
        cdIRRs.FieldByName("SaleDate").SetAsDateTime(ARow.SaleDate);
        cdIRRs.Post();
        labels << ToQ(when);
        // The label was added just before, so size - 1 is this row's position: the points lie at
        // 0, 1, 2 and so on, not at the month number. The category axis below relies on the same
        // numbering.
        ungeared->append(labels.size() - 1, ARow.IRRUngeared * 100);
        geared->append(labels.size() - 1, ARow.IRRGeared * 100);
        ProgressBar->setValue(ProgressBar->value() + interval);
        // Lets the window repaint and a click on Cancel reach the frame; without it FCancelled
        // could not change during the sweep.
        QApplication::processEvents();
        return !FCancelled;
      });
  // After a failure or a cancel the code carries on, so the rows gathered so far are still
  // charted.
  if (sweep.Failed) UserInteraction().ShowMessage("Could not calculate an accurate enough IRR");
  ProgressBar->hide();
  btnCancel->hide();
  btnBuild->setEnabled(true);
  auto chart = std::make_unique<QChart>();
  chart->setTitle(Chart1->chart()->title());
  chart->legend()->setAlignment(Qt::AlignBottom);
  // From here the chart owns the series; the axes likewise pass to it with addAxis.
  chart->addSeries(ungeared);
  chart->addSeries(geared);
  auto* axisX = new QCategoryAxis;
  // Each category ends at its row's position, and with labels placed on the value, label i stands
  // exactly under point i.
  for (int i = 0; i < labels.size(); ++i) axisX->append(labels[i], i);
  axisX->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
  // Runs from the first to the last row, 0 to 16 for 17 rows. With one row or none the end stays
  // at 1, so the range is not empty.
  axisX->setRange(0, std::max<qsizetype>(1, labels.size() - 1));
  auto* axisY = new QValueAxis;
  chart->addAxis(axisX, Qt::AlignBottom);
  chart->addAxis(axisY, Qt::AlignLeft);
  for (QLineSeries* s : {ungeared, geared}) {
    s->attachAxis(axisX);
    s->attachAxis(axisY);
  }
  // The view gives up its old chart when a new one is set and does not delete it. The order
  // matters: deleting first would leave the view holding a destroyed chart.
  QChart* old = Chart1->chart();
  Chart1->setChart(chart.release());
  delete old;
  FModel->Refresh();
  // Milliseconds to seconds, so 1234 shows as 1.234; the time includes building the chart and
  // refreshing the table.
  lbTime->setText(QStringLiteral("Time taken: ") + QString::number(timer.elapsed() / 1000.0, 'f', 3));
}

TIRROptimisationForm::TIRROptimisationForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle(QStringLiteral("IRR Optimiser"));
  resize(944, 638);
  // Created without a parent; adding it to the layout makes the dialog its owner.
  FFrame = new TIRROptimisationFrame;
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(FFrame, 1);
  layout->addWidget(buttons);
}

void TIRROptimisationForm::SetPortfolioManager(TORUPortfolioManager* AValue) {
  FFrame->SetPortfolioManager(AValue);
}

void TIRROptimisationForm::SetHoldingObject(TORUHoldingObject* AValue) {
  FFrame->SetHoldingObject(AValue);
  // A null holding still reaches the frame, but the window keeps its current title.
  if (AValue) setWindowTitle(ToQ("IRR Optimisation for " + AValue->DisplayName()));
}

void TIRROptimisationForm::ShowOptimisationForm(TORUPortfolioManager* AManager,
                                                TORUHoldingObject* AHoldingObject, QWidget* AParent) {
  // The dialog lives on the stack and exec blocks until it is closed, so the manager and holding,
  // which it does not own, must stay alive that long. Nothing is calculated until the user presses
  // Build.
  TIRROptimisationForm form(AParent);
  form.SetPortfolioManager(AManager);
  form.SetHoldingObject(AHoldingObject);
  form.exec();
}
