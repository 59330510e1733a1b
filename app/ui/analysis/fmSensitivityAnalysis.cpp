/*
 * Lets the user choose one or two inputs, a step for each and a result type, and shows how the
 * result changes across the steps. BuildAnalysis reads the widgets and has the data module do the
 * valuations; ShowResults then turns the stored results into the display table, the chart points
 * and a validity matrix. Changing the result type repeats only ShowResults, while a new number of
 * steps needs a new build. The grid model takes its cell colours from the frame, which works them
 * out from that matrix, so the matrix has to match the displayed table.
 */
#include "app/ui/analysis/fmSensitivityAnalysis.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/ui/analysis/SensitivitySurfaceView.h"
#include "common/ui/ORUQtText.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/sensitivity/ORUSensitivitySeries.h"
#include "model/sensitivity/dmSensitivity.h"
#include "model/tree/ORUProgressBarDisplay.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/ui/DataSetItemModel.h"

// The display table with the cell colours of the frame.
class TSensitivityGridModel : public QIdentityProxyModel {
 public:
  // Keeps references to the frame and the source model, so both must outlive it. FSource is held
  // with its concrete type because ResultColumn needs FieldAt, which the general model interface
  // does not have.
  TSensitivityGridModel(TSensitivityAnalysisFrame& AFrame, TDataSetItemModel& ASource)
      : FFrame(AFrame), FSource(ASource) {
    setSourceModel(&ASource);
  }
  QVariant data(const QModelIndex& AIndex, int ARole) const override {
    if (ARole == Qt::BackgroundRole) {
      // The frame colours only base-case and invalid cells; for others it returns an invalid
      // QColor, and the request goes on to the source model.
      const QColor color = FFrame.CellColor(AIndex.row(), ResultColumn(AIndex.column()));
      if (color.isValid()) return color;
    }
    if (ARole == Qt::TextAlignmentRole && ResultColumn(AIndex.column()) >= 0)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QIdentityProxyModel::data(AIndex, ARole);
  }
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
    if (AOrientation == Qt::Horizontal && ARole == Qt::BackgroundRole) return QColor(215, 215, 215);
    if (AOrientation == Qt::Horizontal && ARole == Qt::TextAlignmentRole && ResultColumn(ASection) >= 0)
      return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    return QIdentityProxyModel::headerData(ASection, AOrientation, ARole);
  }

 private:
  // "FieldK" columns hold result K; -1 for the others.
  int ResultColumn(int AColumn) const {
    // Takes the number from the field name: "Field3" gives 3, a name with another start gives -1.
    // A name that starts with "Field" must go on with digits, because std::stoi throws when it
    // finds none.
    const TField* field = FSource.FieldAt(AColumn);
    if (!field || field->FieldName().rfind("Field", 0) != 0) return -1;
    return std::stoi(field->FieldName().substr(5));
  }
  TSensitivityAnalysisFrame& FFrame;
  TDataSetItemModel& FSource;
};

namespace {

// Collects the labelled values the data module emits, in order, so that ShowResults can build the
// line chart from them afterwards.
class TLinePoints : public TSensitivityLineSeries {
 public:
  void SetActive(bool AActive) override { Active = AActive; }
  void Clear() override { Points.clear(); }
  void Add(double AValue, const std::string& ALabel) override { Points.emplace_back(ALabel, AValue); }
  bool Active = false;
  std::vector<std::pair<std::string, double>> Points;
};

// Collects surface points in the same way, but stores the two inputs first and the height last:
// AddXYZ(5, 120, 6) is kept as {5, 6, 120}.
class TSurfacePoints : public TSensitivitySurfaceSeries {
 public:
  void SetActive(bool AActive) override { Active = AActive; }
  void Clear() override { Points.clear(); }
  // Y is the height (the result), X and Z the two inputs.
  void AddXYZ(double AX, double AY, double AZ) override { Points.push_back({AX, AZ, AY}); }
  bool Active = false;
  std::vector<TSurfacePoint> Points;
};

// Clearing a combo box and adding the first item both change its current index and so emit
// signals. Callers suppress the reaction, with FFilling or with a signal blocker.
void Fill(QComboBox& ACombo, const TStringList& AList) {
  ACombo.clear();
  for (int i = 0; i < AList.Count(); ++i) ACombo.addItem(ToQ(AList[i]));
}

// "0.250%" as a fraction.
double PercentFraction(const QString& AText) {
  // For "0.250%" the sign is removed, "0.250" is read as 0.25 and the result is 0.0025. Text that
  // is not a number counts as 0.
  QString text = AText;
  text.remove(QLatin1Char('%'));
  return StrToFloatDef(ToStd(text.trimmed()), 0) / 100;
}

}  // namespace

TSensitivityAnalysisFrame::TSensitivityAnalysisFrame(QWidget* AOwner, TORUHoldingObject* AHoldingObject,
                                                     TORUPortfolioManager* AManager, bool ATraditional)
    : QWidget(AOwner), FTraditional(ATraditional), FHoldingObject(AHoldingObject) {
  // Has to exist before the display model is made below, since Display() returns a dataset inside
  // it.
  FDM = std::make_unique<TSensitivityDM>();
  btnBuildAnalysis = new QPushButton(QStringLiteral("Build Sensitivity Analysis"));
  spNumResultsEitherSide = new QSpinBox;
  spNumResultsEitherSide->setRange(0, kMaxResultsEitherSide);
  // Three either side makes seven values of an input, so 7 valuations with one input and 49 with
  // two.
  spNumResultsEitherSide->setValue(3);
  cmbResultType = new QComboBox;
  cmbFields1 = new QComboBox;
  cmbFields2 = new QComboBox;
  edIncrements = new QLineEdit(QStringLiteral("0.250%"));
  edIncrement2 = new QLineEdit(QStringLiteral("0.250%"));
  cbIncludeSecondField = new QCheckBox(QStringLiteral("Include second value"));
  lblInvalidResult = new QLabel(QStringLiteral(
      "Some of the combinations have rates that are less than or equal to zero, so the result is invalid"));
  lblInvalidResult->setStyleSheet(QStringLiteral("color: red"));
  lblInvalidResult->hide();
  lblXAxis = new QLabel;
  lblYAxis = new QLabel;
  lblXAxis->hide();
  lblYAxis->hide();

  auto* top = new QHBoxLayout;
  if (FTraditional) top->addWidget(new QLabel(QStringLiteral("Traditional")));
  top->addWidget(btnBuildAnalysis);
  top->addWidget(new QLabel(QStringLiteral("Results either side:")));
  top->addWidget(spNumResultsEitherSide);
  top->addWidget(new QLabel(QStringLiteral("Result type:")));
  top->addWidget(cmbResultType);
  top->addStretch();
  auto group = [](const char* ATitle, QComboBox* AFields, QLineEdit* AIncrement) {
    auto* box = new QGroupBox(QString::fromUtf8(ATitle));
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("Value:")), 0, 0);
    grid->addWidget(AFields, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Increment:")), 1, 0);
    grid->addWidget(AIncrement, 1, 1);
    return box;
  };
  auto* gbVariable1 = group("First sensitivity value", cmbFields1, edIncrements);
  auto* gbSecondVariable = group("Second sensitivity value", cmbFields2, edIncrement2);
  // SecondFieldToggled finds the box by this name, as the frame keeps no pointer to it.
  gbSecondVariable->setObjectName(QStringLiteral("gbSecondVariable"));
  auto* variables = new QHBoxLayout;
  variables->addWidget(gbVariable1);
  variables->addWidget(cbIncludeSecondField);
  variables->addWidget(gbSecondVariable);

  grSensitivity = new QTableView;
  grSensitivity->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grSensitivity->setSortingEnabled(false);
  grSensitivity->verticalHeader()->hide();
  // The model is bound to one of the module's two display datasets for the life of the frame; the
  // choice rests on FTraditional, set in the initialiser list.
  FDisplayModel = std::make_unique<TDataSetItemModel>(&Display());
  FGridModel = std::make_unique<TSensitivityGridModel>(*this, *FDisplayModel);
  grSensitivity->setModel(FGridModel.get());

  chSensitivity = new QChartView(new QChart);
  chSensitivity->chart()->setTitle(QStringLiteral("Sensitivity Analysis"));
  chSensitivity->chart()->legend()->hide();
  chSensitivity->setRenderHint(QPainter::Antialiasing);
  Surface = new TSensitivitySurfaceView;
  FCharts = new QStackedWidget;
  FCharts->addWidget(chSensitivity);
  FCharts->addWidget(Surface);
  // Both sliders share a handler that reads both positions. It is connected after setValue, so the
  // starting value does not trigger it while tbRotate and tbElevation are still null.
  auto slider = [this] {
    auto* s = new QSlider(Qt::Vertical);
    s->setRange(0, 360);
    s->setValue(345);
    s->setTickInterval(10);
    s->setTickPosition(QSlider::TicksRight);
    connect(s, &QSlider::valueChanged, this,
            [this] { Surface->SetView(tbElevation->value(), tbRotate->value()); });
    return s;
  };
  tbRotate = slider();
  tbElevation = slider();
  auto* reset = new QPushButton(QStringLiteral("Reset"));
  connect(reset, &QPushButton::clicked, this, [this] { Surface->SetView(90, 0); });

  auto* main = new QVBoxLayout(this);
  main->addLayout(top);
  main->addLayout(variables);
  main->addWidget(lblXAxis);
  auto* table = new QHBoxLayout;
  table->addWidget(lblYAxis);
  table->addWidget(grSensitivity, 1);
  main->addLayout(table, 1);
  main->addWidget(lblInvalidResult);
  auto* chartRow = new QHBoxLayout;
  chartRow->addWidget(FCharts, 1);
  auto* view = new QVBoxLayout;
  view->addWidget(tbRotate);
  view->addWidget(tbElevation);
  view->addWidget(reset);
  chartRow->addLayout(view);
  main->addLayout(chartRow, 1);

  if (FTraditional)
    FDM->SetPortfolioManagerAndMainObjectTrad(AManager, AHoldingObject);
  else
    FDM->SetPortfolioManagerAndMainObjectDCF(AManager, AHoldingObject);
  // The lists are filled before the signals below are connected. The toggle handler is then called
  // by hand, because the box starts unticked and no signal would come to disable the second group.
  FillLists();
  SecondFieldToggled();

  connect(btnBuildAnalysis, &QPushButton::clicked, this, &TSensitivityAnalysisFrame::BuildAnalysis);
  connect(cbIncludeSecondField, &QCheckBox::toggled, this, &TSensitivityAnalysisFrame::SecondFieldToggled);
  connect(cmbFields1, &QComboBox::currentIndexChanged, this, &TSensitivityAnalysisFrame::Fields1Changed);
  connect(cmbFields2, &QComboBox::currentIndexChanged, this, &TSensitivityAnalysisFrame::Fields2Changed);
  // The stored results serve every result type, so a new choice only redraws. Before the first
  // build there is nothing to redraw.
  connect(cmbResultType, &QComboBox::currentIndexChanged, this, [this] {
    if (HaveResults()) ShowResults();
  });
  // A different count needs other valuations, so the analysis is built again, but only once one
  // exists. A count of zero does not start a rebuild by itself; the button still accepts it.
  connect(spNumResultsEitherSide, &QSpinBox::valueChanged, this, [this](int AValue) {
    if (AValue > 0 && HaveResults()) BuildAnalysis();
  });
}

// The view is a child widget and is deleted after the members, so it lets go of the grid model
// first. The members then go in reverse order of declaration: grid model, display model, and later
// the data module whose dataset they read.
TSensitivityAnalysisFrame::~TSensitivityAnalysisFrame() { grSensitivity->setModel(nullptr); }

TClientDataSet& TSensitivityAnalysisFrame::Display() {
  return FTraditional ? FDM->cdsTradDisplay : FDM->cdsDCFDisplay;
}

// An open results dataset is taken as the sign that an analysis has been built.
bool TSensitivityAnalysisFrame::HaveResults() {
  return (FTraditional ? FDM->cdsTradResults : FDM->cdsDCFResults).Active();
}

// Fills the three combo boxes in an order that matters: the second list depends on what is
// selected in the first. FFilling makes the change handlers return at once while the lists are
// incomplete.
void TSensitivityAnalysisFrame::FillLists() {
  FFilling = true;
  TStringList list;
  if (FTraditional) {
    // Without a holding object the type is tstNone, which rules out a second input.
    FTradType = FHoldingObject ? FHoldingObject->GetTradSensitivityType() : tstNone;
    FillTradSensitivityFieldList(list, FTradType);
  } else {
    FillDCFSensitivityFieldList(list);
  }
  Fill(*cmbFields1, list);
  cmbFields1->setCurrentIndex(0);
  // A DCF analysis can always take a second input; a traditional one only for the hardcore and
  // term-and-reversion types. For the others the second list stays empty.
  const bool second = !FTraditional || FTradType == tstHardcore || FTradType == tstTermRev;
  cbIncludeSecondField->setEnabled(second);
  TStringList others;
  if (!FTraditional)
    FillOtherDCFSensitivityFields(others, StrToDCFSensitivityField(ToStd(cmbFields1->currentText())));
  else if (second)
    FillOtherTradSensitivityFields(others, FTradType,
                                   StrToTradSensitivityField(ToStd(cmbFields1->currentText())));
  Fill(*cmbFields2, others);
  cmbFields2->setCurrentIndex(0);
  TStringList results;
  FillSensitivityResultTypeList(results);
  Fill(*cmbResultType, results);
  cmbResultType->setCurrentIndex(0);
  lblInvalidResult->hide();
  FFilling = false;
}

namespace {
// Refills ATarget with the fields other than AChosen, keeping its choice when it is still there.
template <class AFill>
void Refill(QComboBox& ATarget, const QString& AChosen, AFill AFillOthers) {
  // The current choice is read before Fill clears the box. Signals are blocked because the
  // target's own handler would otherwise refill the box the user has just changed.
  const QString old = ATarget.currentText();
  TStringList others;
  AFillOthers(others);
  const QSignalBlocker block(&ATarget);
  Fill(ATarget, others);
  // With fields A, B and C and B chosen in the other box, an old choice of A or C is kept. An old
  // choice of B is no longer in the list, so the first remaining field is selected.
  const int keep = old == AChosen ? -1 : ATarget.findText(old);
  ATarget.setCurrentIndex(keep >= 0 ? keep : 0);
}
}  // namespace

// Together with Fields2Changed this keeps the two inputs different: each box, when changed,
// refills the other without the field just chosen. Traditional types with a single input have no
// second list, so nothing happens for them.
void TSensitivityAnalysisFrame::Fields1Changed() {
  if (FFilling) return;
  const QString chosen = cmbFields1->currentText();
  if (!FTraditional)
    Refill(*cmbFields2, chosen, [&](TStringList& l) {
      FillOtherDCFSensitivityFields(l, StrToDCFSensitivityField(ToStd(chosen)));
    });
  else if (FTradType == tstHardcore || FTradType == tstTermRev)
    Refill(*cmbFields2, chosen, [&](TStringList& l) {
      FillOtherTradSensitivityFields(l, FTradType, StrToTradSensitivityField(ToStd(chosen)));
    });
}

// The mirror of Fields1Changed. After it has run, the first box no longer offers the field chosen
// in the second.
void TSensitivityAnalysisFrame::Fields2Changed() {
  if (FFilling) return;
  const QString chosen = cmbFields2->currentText();
  if (!FTraditional)
    Refill(*cmbFields1, chosen, [&](TStringList& l) {
      FillOtherDCFSensitivityFields(l, StrToDCFSensitivityField(ToStd(chosen)));
    });
  else if (FTradType == tstHardcore || FTradType == tstTermRev)
    Refill(*cmbFields1, chosen, [&](TStringList& l) {
      FillOtherTradSensitivityFields(l, FTradType, StrToTradSensitivityField(ToStd(chosen)));
    });
}

// The check box sits outside the group box, so it can still be ticked while the group is disabled.
void TSensitivityAnalysisFrame::SecondFieldToggled() {
  const bool on = cbIncludeSecondField->isChecked();
  if (auto* box = findChild<QGroupBox*>(QStringLiteral("gbSecondVariable"))) box->setEnabled(on);
  cmbFields2->setEnabled(on);
  edIncrement2->setEnabled(on);
}

// Reads all the inputs, runs the one- or two-input build for the chosen method and then shows the
// outcome. The number of results either side and the increments, as fractions, go to the data
// module unchanged.
void TSensitivityAnalysisFrame::BuildAnalysis() {
  FInvalid = false;
  const int n = spNumResultsEitherSide->value();
  const double increment1 = PercentFraction(edIncrements->text());
  const double increment2 = PercentFraction(edIncrement2->text());
  const std::string field1 = ToStd(cmbFields1->currentText()), field2 = ToStd(cmbFields2->currentText());
  // Kept as a member because ShowResults and CellColor need to know the shape of the last build,
  // even if the box is ticked or cleared afterwards.
  FTwoFields = cbIncludeSecondField->isChecked() && cbIncludeSecondField->isEnabled();
  TORUProgressBarDisplay progress;
  progress.DisplayCaption = "Building sensitivity analysis";
  if (FTwoFields) {
    if (FTraditional)
      FDM->BuildTradSensitivity2Fields(StrToTradSensitivityField(field1), StrToTradSensitivityField(field2),
                                       increment1, increment2, n, &progress);
    else
      FDM->BuildDCFSensitivity2Fields(StrToDCFSensitivityField(field1), StrToDCFSensitivityField(field2),
                                      increment1, increment2, n, &progress);
    // The first input runs across the columns and the second down the rows, hence the second one
    // labels the Y axis. With one input that label is hidden.
    lblYAxis->setText(ToQ(field2));
    lblYAxis->show();
  } else {
    if (FTraditional)
      FDM->BuildTradSensitivity1Field(StrToTradSensitivityField(field1), increment1, n, &progress);
    else
      FDM->BuildDCFSensitivity1Field(StrToDCFSensitivityField(field1), increment1, n, &progress);
    lblYAxis->hide();
  }
  lblXAxis->setText(ToQ(field1));
  lblXAxis->show();
  ShowResults();
}

// Can run again and again on the same results. The display dataset is created first, as its size
// sets the size of the validity matrix, and the matrix is filled before the table model is
// refreshed.
void TSensitivityAnalysisFrame::ShowResults() {
  FInvalid = false;
  const TSensitivityResultType type = StrToSensitivityResultType(ToStd(cmbResultType->currentText()));
  TLinePoints line;
  TSurfacePoints surface;
  if (FTraditional) {
    FDM->CreateTradSensitivityDisplay(type);
    FDM->CreateTradSensitivityGraph(&line, &surface, type);
  } else {
    FDM->CreateDCFSensitivityDisplay(type);
    FDM->CreateDCFSensitivityGraph(&line, &surface, type);
  }
  // validity of every cell, read once (the module moves its cursor to answer)
  TClientDataSet& display = Display();
  const int rows = display.RecordCount();
  // Two of the display fields are not results: nine fields give seven result columns. The lower
  // bound of 0 keeps the conversion to size_t below from getting a negative number.
  const int columns = std::max(0, display.Fields().Count() - 2);
  FValid.assign(static_cast<size_t>(rows), std::vector<bool>(static_cast<size_t>(columns), true));
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // The module takes column then row, while FValid is indexed by row then column.
      const bool valid = FTraditional ? FDM->IsTradResultValid(c, r) : FDM->IsDCFResultValid(c, r);
      FValid[static_cast<size_t>(r)][static_cast<size_t>(c)] = valid;
      FInvalid |= !valid;
    }
  // Refreshing comes after the matrix is complete, so that colours asked for from here on belong
  // to the new rows.
  FDisplayModel->Refresh();
  grSensitivity->resizeColumnsToContents();
  // The first column keeps its fitted width and the others get half as much again: 60 pixels
  // become 90.
  for (int c = 0; c < FGridModel->columnCount(); ++c)
    if (c > 0)
      grSensitivity->setColumnWidth(c, static_cast<int>(std::lround(grSensitivity->columnWidth(c) * 1.5)));

  const QString resultText = cmbResultType->currentText();
  const QString field1 = cmbFields1->currentText() + QStringLiteral(" (%)");
  if (FTwoFields) {
    Surface->SetPoints(surface.Points, field1, cmbFields2->currentText() + QStringLiteral(" (%)"),
                       resultText);
    FCharts->setCurrentWidget(Surface);
  } else {
    // The line chart is built anew for each display, which leaves no axes or points from the
    // previous one.
    auto chart = std::make_unique<QChart>();
    chart->setTitle(QStringLiteral("Sensitivity Analysis"));
    chart->legend()->hide();
    auto* series = new QLineSeries;
    series->setName(QStringLiteral(" "));
    QStringList labels;
    for (size_t i = 0; i < line.Points.size(); ++i) {
      // Points are placed at 0, 1, 2 and so on, because a category axis works by position. The
      // input values appear only as the labels at those positions.
      series->append(static_cast<qreal>(i), line.Points[i].second);
      labels << ToQ(line.Points[i].first);
    }
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(labels);
    axisX->setTitleText(field1);
    auto* axisY = new QValueAxis;
    axisY->setTitleText(resultText);
    // Both axes are added to the chart before the series is attached, as attachAxis works only
    // with an axis of the same chart.
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisX);
    series->attachAxis(axisY);
    // The view gives up the previous chart when it receives a new one, so it is deleted here once
    // it has been replaced.
    QChart* old = chSensitivity->chart();
    chSensitivity->setChart(chart.release());
    delete old;
    FCharts->setCurrentWidget(chSensitivity);
  }
  // One invalid cell anywhere in the matrix is enough to show the warning, and a later display
  // with none hides it again.
  lblInvalidResult->setVisible(FInvalid);
}

// Positions outside the matrix, such as any cell before the first build or a column that holds no
// result, get no colour.
QColor TSensitivityAnalysisFrame::CellColor(int ARow, int AResultColumn) const {
  if (AResultColumn < 0 || ARow < 0 || ARow >= static_cast<int>(FValid.size())) return {};
  const auto& row = FValid[static_cast<size_t>(ARow)];
  // Tested before the base case, so an invalid base-case cell is red and not yellow.
  if (AResultColumn < static_cast<int>(row.size()) && !row[static_cast<size_t>(AResultColumn)])
    return QColor(Qt::red);
  // Three results either side give seven columns, and 7 / 2 is 3, the zero-based middle. With two
  // inputs the row must be the middle one too, so a single cell is yellow; with one input the
  // column alone decides.
  const int middle = static_cast<int>(row.size()) / 2;
  const int middleRow = static_cast<int>(FValid.size()) / 2;
  if (AResultColumn == middle && (!FTwoFields || ARow == middleRow)) return QColor(Qt::yellow);
  return {};
}

// Works through the widgets, so the toggle and click handlers run just as they do for a user.
void TSensitivityAnalysisFrame::TestFrame() {
  if (cbIncludeSecondField->isEnabled()) cbIncludeSecondField->setChecked(true);
  btnBuildAnalysis->click();
}

// A dialog around one frame. The frame is its child and is deleted with it, so the pointer from
// Frame() is valid only as long as the dialog.
TSensitivityAnalysisForm::TSensitivityAnalysisForm(QWidget* AParent, TORUHoldingObject* AHoldingObject,
                                                   TORUPortfolioManager* AManager, bool ATraditional)
    : QDialog(AParent) {
  setWindowTitle(QStringLiteral("Sensitivity Analysis"));
  resize(877, 766);
  auto* title = new QLabel(QStringLiteral("Sensitivity Analysis"));
  title->setStyleSheet(
      QStringLiteral("background: grey; color: white; font-weight: bold; font-size: 24px; padding: 6px"));
  FFrame = new TSensitivityAnalysisFrame(this, AHoldingObject, AManager, ATraditional);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addWidget(FFrame, 1);
  layout->addWidget(buttons);
}

// Opens the window for the DCF inputs and returns when it is closed. The frame and its data module
// are destroyed then, so the results are not kept for the next call.
void TSensitivityAnalysisForm::ShowDCFSensitivityAnalysis(TORUPortfolioManager* AManager,
                                                          TORUHoldingObject* AHoldingObject,
                                                          QWidget* AParent) {
  TSensitivityAnalysisForm form(AParent, AHoldingObject, AManager, false);
  form.exec();
}

// The same for the traditional method; only the last constructor argument differs, and it fixes
// the method for the whole life of the window.
void TSensitivityAnalysisForm::ShowTradSensitivityAnalysis(TORUPortfolioManager* AManager,
                                                           TORUHoldingObject* AHoldingObject,
                                                           QWidget* AParent) {
  TSensitivityAnalysisForm form(AParent, AHoldingObject, AManager, true);
  form.exec();
}
