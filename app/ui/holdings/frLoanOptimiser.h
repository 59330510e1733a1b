#pragma once
// TLoanOptimiserFrame: the loan optimiser. It values a working copy of the
// file over a grid of interest rates and gearing levels of one loan (the
// sensitivity module of the model), lists the geared IRR of every
// combination and charts one line per interest rate. The ranges are kept in
// the settings file between runs; the caller's file is never changed.

#include <QWidget>
#include <memory>

class QChartView;
class QPushButton;
class QTableView;
class TDataSetItemModel;
class TORULoan;
class TORUdit;
class TSensitivityDM;

class TLoanOptimiserFrame : public QWidget {
  Q_OBJECT
 public:
  // Without a loan the frame shows its boxes and builds nothing.
  TLoanOptimiserFrame(QWidget* AOwner, TORULoan* ALoan);
  ~TLoanOptimiserFrame() override;

  // The modal window "Loan Optimiser" for the loan, freed when it closes.
  static void DisplayLoanOptimiser(TORULoan* ALoan, QWidget* AParent = nullptr);
  // The window without a loan, shown for a second and closed again.
  static void TestForm();

  // The rate range becomes one percentage point either side of the loan's rate.
  void SetLoan(TORULoan* ALoan);
  // "Build Sensitivity".
  void BuildSensitivity();
  TSensitivityDM* Sensitivity() const { return fSensitivity.get(); }

  TORUdit* edRateStart = nullptr;
  TORUdit* edRateEnd = nullptr;
  TORUdit* edRateIncrement = nullptr;
  TORUdit* edGearingStart = nullptr;
  TORUdit* edGearingEnd = nullptr;
  TORUdit* edGearingIncrement = nullptr;
  QPushButton* btnBuild = nullptr;
  QPushButton* btnExcel = nullptr;
  QPushButton* btnPrint = nullptr;
  QTableView* grLoanSensitivity = nullptr;
  QChartView* chLoanSensitivity = nullptr;

 private:
  void LoadSettings();
  void SaveSettings() const;
  void BuildChart();
  void PrintData();

  TORULoan* fLoan = nullptr;  // of the caller's file, not owned
  std::unique_ptr<TSensitivityDM> fSensitivity;
  std::unique_ptr<TDataSetItemModel> FGridModel;
};
