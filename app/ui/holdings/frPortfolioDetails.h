#pragma once
// TPortfolioDetailsFrame: the detail frame of a portfolio beside the tree:
// its name, the file's client, the surveyor, the currency code, metric or
// imperial areas and whether properties use their own purchase and sale
// costs, with the portfolio's totals and a small rent chart; the
// rent-analysis chart on a page of its own.

#include "app/ui/ORUBaseFrame.h"
#include "model/tree/ORUNotify.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class TAnalysisByRentChartFrame;
class TORUPortfolio;
class TORUdit;
class TTenancyAnalysisFrame;

class TPortfolioDetailsFrame : public TBaseFrame {
  Q_OBJECT
 public:
  explicit TPortfolioDetailsFrame(QWidget* AOwner = nullptr, TORUSaveableObject* iObject = nullptr);
  ~TPortfolioDetailsFrame() override;

  TORUSaveableObject* GetDisplayObject() const override;
  void SetDisplayObject(TORUSaveableObject* Value) override;
  void UpdateFrame() override;
  void UpdateObject() override;

  QTabWidget* pcPortfolio = nullptr;
  TORUdit* ePortfolioName = nullptr;
  TORUdit* edClientName = nullptr;
  TORUdit* edSurveyorName = nullptr;
  QComboBox* edCurrency = nullptr;
  QRadioButton* rbImperial = nullptr;
  QRadioButton* rbMetric = nullptr;
  QCheckBox* cbIndividualCosts = nullptr;
  // The read-only totals, in the order Properties, Tenancies, Total ERV, Total
  // Contracted Rent, Costs, Total of costs, Loans, Total Borrowings, Total Area.
  QLineEdit* Totals[9] = {};
  // Holds the small rent chart, shown only while the panel is high enough.
  QWidget* pnChart = nullptr;
  QWidget* tsAnalysis = nullptr;
  TAnalysisByRentChartFrame* FAnalysisFrame = nullptr;
  TTenancyAnalysisFrame* FRentFrame = nullptr;

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

 private:
  void UnitClicked(bool AMetric);

  TORUPortfolio* FPortfolio = nullptr;  // not owned
  bool FUpdatingFrame = false;
  TORUSubscription FNewFileLoaded;
};
