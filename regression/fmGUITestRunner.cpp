/*
 * Shows the registered regression suites as a tree with check boxes, runs the ticked cases and
 * displays each result as it arrives. FillTree gives every case item its full name, which serves
 * both as the filter pattern RunSelected passes to RunTests and as the key by which ShowResult
 * finds the item again. Tests run on the interface thread, with events processed after each
 * result, so FRunning guards against a second run or a close in the middle. A static initialiser
 * hands ShowGUITestRunner to the application.
 */
#include "regression/fmGUITestRunner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "app/ui/fmORUKestro.h"
#include "app/ui/shell/ValuationTestsRunner.h"
#include "regression/KestroInterfaceHost.h"
#include "regression/KestroTestFramework.h"
#include "regression/KestroTestSettings.h"

namespace {

QString ToQ(const std::string& AText) { return QString::fromStdString(AText); }

// Set on case items only; CaseItems tells cases from suites by whether this text is empty.
constexpr int kFullNameRole = Qt::UserRole + 1;

QColor OutcomeColour(TTestOutcome AOutcome) {
  switch (AOutcome) {
    case TTestOutcome::toPassed:
      return QColor(0, 128, 0);
    case TTestOutcome::toFailed:
      return QColor(192, 0, 0);
    case TTestOutcome::toError:
      return QColor(128, 0, 128);
  }
  return {};
}

// Every case item below AItem, in tree order.
std::vector<QTreeWidgetItem*> CaseItems(QTreeWidgetItem* AItem) {
  std::vector<QTreeWidgetItem*> cases, pending{AItem};
  while (!pending.empty()) {
    QTreeWidgetItem* item = pending.back();
    pending.pop_back();
    if (!item->data(0, kFullNameRole).toString().isEmpty()) cases.push_back(item);
    // Pushed last to first so that pop_back takes the first child next: for children A and B the
    // stack holds B, A, and A with everything below it comes before B.
    for (int i = item->childCount() - 1; i >= 0; --i) pending.push_back(item->child(i));
  }
  return cases;
}

}  // namespace

TGUITestRunner::TGUITestRunner(const TTestSuite& ARoot, TORUKestroMainForm* AMainForm, QWidget* AParent)
    : QDialog(AParent), FRoot(ARoot), FMainForm(AMainForm) {
  setWindowTitle("Valuation Tests");
  resize(760, 640);
  tvTests = new QTreeWidget(this);
  tvTests->setHeaderLabels({"Test", "Result"});
  tvTests->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tvTests->header()->setStretchLastSection(false);
  lbCounts = new QLabel(this);
  pbProgress = new QProgressBar(this);
  lbFailures = new QListWidget(this);
  btnRun = new QPushButton("Run", this);
  btnClose = new QPushButton("Close", this);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(lbCounts, 1);
  buttons->addWidget(btnRun);
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tvTests, 3);
  layout->addWidget(pbProgress);
  layout->addLayout(buttons);
  layout->addWidget(new QLabel("Failures and errors:", this));
  layout->addWidget(lbFailures, 1);

  connect(btnRun, &QPushButton::clicked, this, [this] { RunSelected(); });
  connect(btnClose, &QPushButton::clicked, this, [this] {
    if (!FRunning) reject();
  });
  connect(tvTests, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* AItem, int AColumn) {
    // ShowResult changes colour and tooltip in column 0, which also emits itemChanged, so changes
    // during a run are ignored here.
    if (AColumn != 0 || FRunning) return;
    // A ticked or cleared suite ticks or clears everything below it.
    const Qt::CheckState state = AItem->checkState(0);
    // Without the block, each setCheckState below would enter this handler again for every
    // descendant.
    QSignalBlocker block(tvTests);
    for (QTreeWidgetItem* item : CaseItems(AItem)) item->setCheckState(0, state);
    for (int i = 0; i < AItem->childCount(); ++i) {
      std::vector<QTreeWidgetItem*> pending{AItem->child(i)};
      while (!pending.empty()) {
        QTreeWidgetItem* item = pending.back();
        pending.pop_back();
        item->setCheckState(0, state);
        for (int j = 0; j < item->childCount(); ++j) pending.push_back(item->child(j));
      }
    }
  });
  FillTree();
}

void TGUITestRunner::FillTree() {
  // The itemChanged handler is already connected when the constructor calls this, and ticking each
  // new item would set it off.
  QSignalBlocker block(tvTests);
  tvTests->clear();
  FCaseItems.clear();
  auto* root = new QTreeWidgetItem(tvTests, {ToQ(FRoot.Name())});
  root->setCheckState(0, Qt::Checked);
  struct TPending {
    const TTestSuite* Suite;
    QTreeWidgetItem* Item;
    std::string Path;  // the suite nodes below the root, joined by "/"
  };
  std::vector<TPending> pending{{&FRoot, root, ""}};
  while (!pending.empty()) {
    // Copied, not referenced, because pop_back destroys the element and the pushes below may move
    // the storage.
    const TPending node = pending.back();
    pending.pop_back();
    for (int i = 0; i < node.Suite->NumberOfCases(); ++i) {
      const std::string name = node.Suite->CaseName(i);
      auto* item = new QTreeWidgetItem(node.Item, {ToQ(name)});
      item->setCheckState(0, Qt::Checked);
      // Has to match TTestResult::FullName for the same case. The root's name is left out here as
      // it is in RunTests, giving "Suite/Class/Case".
      const QString full = ToQ(node.Path + "/" + name);
      item->setData(0, kFullNameRole, full);
      FCaseItems.insert(full, item);
    }
    // Children are made in order; the stack takes them back to front.
    std::vector<TPending> children;
    for (int i = 0; i < node.Suite->NumberOfSuites(); ++i) {
      const TTestSuite* child = node.Suite->Suite(i);
      auto* item = new QTreeWidgetItem(node.Item, {ToQ(child->Name())});
      item->setCheckState(0, Qt::Checked);
      children.push_back({child, item, node.Path.empty() ? child->Name() : node.Path + "/" + child->Name()});
    }
    for (auto it = children.rbegin(); it != children.rend(); ++it) pending.push_back(*it);
  }
  tvTests->expandToDepth(1);
  lbCounts->setText(QString("Tests: %1").arg(FCaseItems.size()));
  // A QProgressBar with both limits at 0 shows a busy indicator, so the maximum is at least 1 even
  // without cases.
  pbProgress->setRange(0, std::max<int>(1, static_cast<int>(FCaseItems.size())));
  pbProgress->setValue(0);
}

void TGUITestRunner::ShowResult(const TTestResult& AResult) {
  QTreeWidgetItem* item = FCaseItems.value(ToQ(AResult.FullName()));
  // Indexed by the numeric value of TTestOutcome, so the order must follow the enum: toPassed,
  // toFailed, toError.
  const char* texts[] = {"passed", "failed", "error"};
  const QString outcome = texts[static_cast<int>(AResult.Outcome)];
  // A result whose name has no item in the tree still counts towards progress and still appears in
  // the failure list.
  if (item) {
    item->setText(1, outcome);
    item->setForeground(0, OutcomeColour(AResult.Outcome));
    item->setForeground(1, OutcomeColour(AResult.Outcome));
    item->setToolTip(0, ToQ(AResult.Message));
    tvTests->scrollToItem(item);
  }
  if (AResult.Outcome != TTestOutcome::toPassed) {
    auto* line = new QListWidgetItem(ToQ(AResult.FullName()) + " (" + outcome + "): " + ToQ(AResult.Message),
                                     lbFailures);
    line->setForeground(OutcomeColour(AResult.Outcome));
  }
  pbProgress->setValue(pbProgress->value() + 1);
  // Repaints the window between cases, since the run blocks the event loop. It can also deliver
  // clicks, which is why RunSelected sets FRunning and disables the buttons beforehand.
  QApplication::processEvents();
}

bool TGUITestRunner::RunSelected() {
  if (FRunning) return false;
  std::vector<std::string> ticked;
  // Item 0 is the root made by FillTree. Old results are cleared from unticked cases too, so what
  // shows afterwards belongs to this run alone. Only the ticks of case items count: clearing one
  // case under a ticked suite leaves just that case out.
  for (QTreeWidgetItem* item : CaseItems(tvTests->topLevelItem(0))) {
    item->setText(1, QString());
    item->setForeground(0, palette().text());
    if (item->checkState(0) == Qt::Checked)
      ticked.push_back(item->data(0, kFullNameRole).toString().toStdString());
  }
  lbFailures->clear();
  pbProgress->setRange(0, std::max<int>(1, static_cast<int>(ticked.size())));
  pbProgress->setValue(0);
  // Needed because TTestFilter takes every case when it has no patterns; going on with nothing
  // ticked would run the whole suite.
  if (ticked.empty()) return true;

  FRunning = true;
  btnRun->setEnabled(false);
  btnClose->setEnabled(false);
  TTestRunSummary summary;
  {
    // The inner block limits the fixed clock, seed, formats and home folder to the run; they are
    // released before the buttons come back.
    TSuiteEnvironment environment;
    // Interface cases then drive the window the dialog was opened from. It is withdrawn after the
    // run so that later callers of InterfaceMainForm do not get it.
    SetInterfaceMainForm(FMainForm);
    summary = RunTests(FRoot, TTestFilter(ticked), [this](const TTestResult& r) { ShowResult(r); });
    SetInterfaceMainForm(nullptr);
  }
  FRunning = false;
  btnRun->setEnabled(true);
  btnClose->setEnabled(true);
  lbCounts->setText(QString("Tests: %1   Run: %2   Passed: %3   Failed: %4")
                        .arg(FCaseItems.size())
                        .arg(summary.Run())
                        .arg(summary.Passed)
                        .arg(summary.Failed));
  // Errors count as failures here, because RunNode adds every outcome other than toPassed to
  // Failed.
  return summary.Failed == 0;
}

void ShowGUITestRunner(QWidget* AParent) {
  const TTestSuite& root = RegisteredTests().Root();
  if (root.CountCases() == 0) return;
  // The cast gives null when the parent is not the main window. The dialog is modal and lives on
  // the stack, so it is gone when exec returns.
  TGUITestRunner runner(root, dynamic_cast<TORUKestroMainForm*>(AParent), AParent);
  runner.exec();
}

namespace {
// The constant exists only for its initialiser, which runs at program start and installs the
// runner, so the application side needs no direct call to this unit.
[[maybe_unused]] const bool kInstalled = [] {
  InstallValuationTestsRunner(&ShowGUITestRunner);
  return true;
}();
}  // namespace
