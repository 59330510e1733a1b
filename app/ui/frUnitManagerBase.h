/*
 * Declares an abstract Qt frame through which callers refresh the portfolio tree, move its
 * selection, and add or delete items without knowing the implementing class. Every method after
 * the constructor is pure virtual, so a subclass must override them all before it can be created.
 * Calls go in through these methods, and news comes back through two public callbacks that a
 * caller may assign.
 */
#pragma once
// TUnitManagerBaseFrame: the interface of the portfolio tree frame that the
// main window, the valuation screen and the tests call. The tree frame
// implements every operation.

#include <QFrame>
#include <functional>

class QAction;
class TBaseFrame;
class TORUCashFlowObject;
class TORUObject;
class TORUPortfolioManager;
class TORUTenancy;

class TUnitManagerBaseFrame : public QFrame {
  Q_OBJECT
 public:
  using TCurrentObjectChanged = std::function<void(QObject* Sender, TORUCashFlowObject* iNewObject)>;
  using TNotifyEvent = std::function<void(QObject* Sender)>;

  // AOwner becomes the Qt parent, which deletes the frame with itself.
  explicit TUnitManagerBaseFrame(QWidget* AOwner = nullptr) : QFrame(AOwner) {}

  virtual void TestFrame() = 0;
  virtual void RefreshTreeView(QObject* Sender) = 0;
  virtual void InitialiseTreeDisplay() = 0;
  virtual void OnMainProgramShow() = 0;
  virtual TORUCashFlowObject* CurrentObject() const = 0;
  virtual TBaseFrame* CurrentDetailsFrame() const = 0;
  virtual void ValSetsChanged() = 0;
  virtual void AddNewProperty(QObject* Sender) = 0;
  virtual void AddNewTenancy(QObject* Sender) = 0;
  virtual void AddNewAdvancedCost(QObject* Sender) = 0;
  virtual void AddNewCostForPortfolio(QObject* Sender) = 0;
  virtual void AddNewCostForProperty(QObject* Sender) = 0;
  virtual void AddNewCostForTenancy(QObject* Sender) = 0;
  virtual void AddNewLoan(QObject* Sender) = 0;
  virtual void AddHeadLease(QObject* Sender) = 0;
  virtual void DeleteItem() = 0;
  virtual void SelectNodeByObject(TORUObject* iObj) = 0;
  virtual void RefreshAndReSelectCurrentNode(QObject* Sender) = 0;
  virtual TORUPortfolioManager* PortfolioManager() const = 0;
  virtual void SetEmailReportsAsPDFAction(QAction* iAction) = 0;
  virtual void ClearTreeView() = 0;
  virtual int GetTreeViewSelectedLevel() const = 0;
  virtual void DoQuickAdd() = 0;
  virtual void MoveToNextItem(QObject* Sender) = 0;
  virtual void MoveToPreviousItem(QObject* Sender) = 0;
  virtual TORUTenancy* TestAdvancedTenancyDetails() = 0;

  // Both callbacks start empty, and calling an empty std::function throws std::bad_function_call,
  // so an implementation has to test them before it calls.
  TCurrentObjectChanged OnCurrentObjectChanged;
  TNotifyEvent OnNewTenancy;
};
