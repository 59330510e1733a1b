#pragma once
// TGUITestRunner: the window that runs the registered regression suites
// from the program. The tree shows the suite paths, their case classes and
// the cases, each with a tick box; Run runs the ticked cases in tree order,
// colouring each one as it ends (green passed, red failed, purple error),
// and lists every failure with its message below. The counts line says how
// many cases there are, how many ran and how many failed.

#include <QDialog>
#include <QHash>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TORUKestroMainForm;
class TTestSuite;
struct TTestResult;

class TGUITestRunner : public QDialog {
 public:
  // ARoot must outlive the window; AMainForm is the window the interface
  // cases drive (null: they make their own).
  TGUITestRunner(const TTestSuite& ARoot, TORUKestroMainForm* AMainForm, QWidget* AParent = nullptr);

  // Runs the ticked cases; false when any failed.
  bool RunSelected();

  QTreeWidget* tvTests;
  QPushButton* btnRun;
  QPushButton* btnClose;
  QProgressBar* pbProgress;
  QLabel* lbCounts;
  QListWidget* lbFailures;

 private:
  void FillTree();
  void ShowResult(const TTestResult& AResult);

  const TTestSuite& FRoot;
  TORUKestroMainForm* FMainForm;
  QHash<QString, QTreeWidgetItem*> FCaseItems;  // by full case name
  bool FRunning = false;
};

// Shows the runner over everything registered, modally, when anything is.
void ShowGUITestRunner(QWidget* AParent);
