#pragma once
// TUnitManagerFrame: the portfolio tree frame. It shows the current file's
// portfolios, properties and their units, costs and loans, keeps the
// selection in step with the main data module, and adds, renames, moves and
// deletes objects. The main data module must outlive the frame.

#include <QPointer>
#include <functional>
#include <vector>

#include "app/ui/fmFindInTreeView.h"
#include "app/ui/frUnitManagerBase.h"
#include "model/costs/ORUAdvancedCost.h"
#include "model/tree/ORUNotify.h"

class QScrollArea;
class QToolButton;
class QTreeView;
class TPortfolioTreeModel;

class TUnitManagerFrame : public TUnitManagerBaseFrame {
  Q_OBJECT
 public:
  explicit TUnitManagerFrame(QWidget* AOwner = nullptr);
  ~TUnitManagerFrame() override;

  void TestFrame() override;
  void RefreshTreeView(QObject* Sender) override;
  void InitialiseTreeDisplay() override;
  void OnMainProgramShow() override;
  TORUCashFlowObject* CurrentObject() const override;
  TBaseFrame* CurrentDetailsFrame() const override { return FDetailsFrame; }
  void ValSetsChanged() override {}
  void AddNewProperty(QObject* Sender) override;
  void AddNewTenancy(QObject* Sender) override;
  void AddNewAdvancedCost(QObject* Sender) override;
  void AddNewCostForPortfolio(QObject* Sender) override;
  void AddNewCostForProperty(QObject* Sender) override;
  void AddNewCostForTenancy(QObject* Sender) override;
  void AddNewLoan(QObject* Sender) override;
  void AddHeadLease(QObject* Sender) override;
  void DeleteItem() override;
  void SelectNodeByObject(TORUObject* iObj) override;
  void RefreshAndReSelectCurrentNode(QObject* Sender) override;
  TORUPortfolioManager* PortfolioManager() const override;
  void SetEmailReportsAsPDFAction(QAction* iAction) override;
  void ClearTreeView() override;
  int GetTreeViewSelectedLevel() const override;
  void DoQuickAdd() override;
  void MoveToNextItem(QObject* Sender) override;
  void MoveToPreviousItem(QObject* Sender) override;
  TORUTenancy* TestAdvancedTenancyDetails() override { return nullptr; }
  // A deep copy of the selected object placed directly after it.
  void CopySelectedObject();
  // The Excel drop-down of the toolbar offers the main window's commands
  // (null: a separator).
  void AdoptExcelCommands(const QList<QAction*>& ACommands);

  QTreeView* tvPortfolio = nullptr;
  QWidget* pnlDetails = nullptr;  // holds the detail frame, inside scDetails
  QScrollArea* scDetails = nullptr;
  QAction* anDeleteCurrentObject = nullptr;
  QToolButton* btnExcel = nullptr;
  QAction* miShowValuationSummaryInHints = nullptr;
  TPortfolioTreeModel* Model() const { return FModel; }
  TFindInTreeViewForm* FindForm() const { return fFindInTreeViewForm; }
  // The hint over the node at APos of the tree's viewport: a unit's valuation
  // summary while "Show Valuation Summary in Hints" is on, else empty.
  QString HintAt(const QPoint& APos) const;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void RebuildForNewFile();
  void SelectionChanged();
  void PublishCurrentObject();
  void UpdateDeleteAction();
  void ShowFindForm();
  void CommitDetailsFrame();
  // Shows the frame for AObject's kind beside the tree (none for kinds without one).
  void ShowDetailsFrameFor(TORUCashFlowObject* AObject);
  void DropDetailsFrame();
  void SelectAndReveal(const QModelIndex& AIndex);
  // Collapses every node; a selection hidden by it moves up to its top node.
  void CollapseWholeTree();
  // Adds through AAdd between a rebuild's begin and end, then selects the result.
  void AddAndSelect(const std::function<TORUObject*(TORUObject* ACurrent)>& AAdd);
  // A cost of the kind for the estate above the selection, or for the unit.
  void AddCostOfKind(TORUAdvCostType AKind, bool AForUnit);
  std::vector<QModelIndex> NodesInOrder() const;

  TPortfolioTreeModel* FModel = nullptr;
  TBaseFrame* FDetailsFrame = nullptr;
  QPointer<TFindInTreeViewForm> fFindInTreeViewForm;
  bool FInitialising = false;
  // The file and the tree's shape the rows were last built for (compared only).
  const TORUPortfolioManager* FShownManager = nullptr;
  unsigned long long FShownTree = 0;
  std::vector<TORUSubscription> FSubscriptions;
};
