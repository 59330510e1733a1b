#pragma once
// THTMLReportViewerForm: the report viewer window around the report
// selector frame, with its title band and OK button. Its size and place are
// kept in the "ReportsForm" section of the program INI file.

#include <QDialog>

class QPushButton;
class TORUPortfolioManager;
class THTMLReportManagerFrame;

class THTMLReportViewerForm : public QDialog {
  Q_OBJECT
 public:
  explicit THTMLReportViewerForm(QWidget* AParent = nullptr);
  ~THTMLReportViewerForm() override;

  TORUPortfolioManager* ORUPortfolioManager() const { return fORUPortfolioManager; }
  void SetORUPortfolioManager(TORUPortfolioManager* AValue);
  THTMLReportManagerFrame* ReportFrame() const { return fReportFrame; }

  // Shows the reports of the file's last valuation modally.
  static void ShowReports(TORUPortfolioManager* AORUPortfolioManager);
  static void ShowReportsForTesting(TORUPortfolioManager* AORUPortfolioManager);
  // Mails every selected report as one PDF without showing the window.
  static bool CreateReportsAndEmailAsPDF(TORUPortfolioManager* AORUPortfolioManager);

  QPushButton* btnOK;

 private:
  void SaveFormState() const;
  THTMLReportManagerFrame* fReportFrame;
  TORUPortfolioManager* fORUPortfolioManager = nullptr;  // not owned
};
