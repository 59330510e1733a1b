#pragma once
// THTMLReportManagerFrame: the report selector. A check tree of every report
// of the valued object (each node carries a report type code and its report
// object), a viewer showing the chosen report, and the commands to print,
// export, mail, customise columns and fonts and keep a favourite selection.
// Every page comes from its own report manager.

#include <memory>
#include <string>
#include <vector>

#include <QString>
#include <QWidget>

#include "model/tree/ORUValuationsLib.h"
#include "reports/export/ReportDocument.h"
#include "reports/ui/fmReportExportForm.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextBrowser;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TORUCFDataRecord;
class TORUEstate;
class TORUPortfolioManager;
class TORUSaveableObject;
class TORUScenario;
class THTMLReportManagerDM;

class THTMLReportManagerFrame : public QWidget {
  Q_OBJECT
 public:
  explicit THTMLReportManagerFrame(QWidget* AParent = nullptr);
  ~THTMLReportManagerFrame() override;

  TORUPortfolioManager* PortfolioManager() const { return fPortfolioManager; }
  // Rebuilds the tree for the file's last valuation.
  void SetPortfolioManager(TORUPortfolioManager* Value);
  THTMLReportManagerDM& ReportManager() { return *fHTMLReportManager; }

  // Builds every ticked report into the hidden all-pages viewer.
  void BuildAllSelectedReports();
  // False, having said so, when the file has not been valued.
  bool HasReports() const;
  bool EmailAllReportsAsPDF();
  void RunThroughAllReportsForTesting();
  void RefreshCurrentReport();

  // The node of a code and object, and the nodes' codes in tree order.
  static int CodeOf(const QTreeWidgetItem* AItem);
  static TORUSaveableObject* DataOf(const QTreeWidgetItem* AItem);
  std::vector<QTreeWidgetItem*> AllNodes() const;
  void SetChecked(QTreeWidgetItem* AItem, bool AChecked);
  bool IsChecked(const QTreeWidgetItem* AItem) const;

  // What the viewers hold, as the exports take it.
  THTMLViewerContent DisplayedReport() const;
  THTMLViewerContent AllPages() const;
  const QString& LastHTML() const { return fLastHTML; }
  QString FooterText() const;

  // Tree menu commands.
  void TickAll(bool ATick);
  void JustSummaries();
  void JustCode(int ACode);
  void MakeCurrentSelectionDefault();
  void ApplyFavourites();

  // Exports, each to a file the user names (the file written, "" when none).
  std::string ExportPDF(bool AAllSelected);
  std::string ExportWord(bool AAllSelected);
  std::string ExportExcel(bool AAllSelected);
  // The valuation's template workbook ("Full Report").
  std::string ExportFullReport();
  // The figures of the shown page to a workbook (or why it cannot), and
  // every tenancy schedule of the tree into one workbook.
  void ExportCurrentPageOnly();
  void ExportAllTenancySchedules();

  QToolButton* btnPrinting;
  QToolButton* btnWord;
  QToolButton* btnPDF;
  QToolButton* btnExcel;
  QCheckBox* cbIncludeCharts;
  QPushButton* btnCustomise;
  QToolButton* btnFonts;
  QLabel* lblCashflowFormat;
  QComboBox* cbCashflowFormat;
  QTreeWidget* ctReportSelector;
  QLabel* lblProgress;
  QTabWidget* pcReports;
  QTextBrowser* HTMLReporter;
  QWidget* pnlDetails;
  QPlainTextEdit* memDetails;
  QPlainTextEdit* memDisclaimer;
  QPushButton* btnSelectLogo;
  QCheckBox* cbTrackDPI;
  QLabel* lblDPI;
  QAction* actExportCurrentPageOnly;
  QAction* actFullReport;
  QAction* actExportAllSchedules;
  QAction* actTemplateManager;

 private:
  void BuildMenus();
  void BuildTree();
  void AddEstateBranch(QTreeWidgetItem* AParent, TORUEstate* AEstate, TORUCFDataRecord* ARecord,
                       TORUScenario* AScenario);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* AParent, const QString& ACaption, int ACode,
                           TORUSaveableObject* AData);
  void ShowSelectedReport();
  QString TitlePageHTML() const;
  void ShowHTML(const QString& AHTML);
  void UpdateCustomiseButton(int ACode);
  void CustomiseClick();
  void SaveMemos() const;
  void LoadSettingsFiles();
  int ScreenDPI() const;
  // The name an export suggests: the valued object's and the report's.
  std::string ExportName(bool AAllSelected, const std::string& AExtension,
                         const std::string& AReport = "") const;
  // Widens the tree's pane to show every report name whole, up to half the
  // frame's width, once the frame is shown at its size.
  void FitTreePane();
  void showEvent(QShowEvent* AEvent) override;

  TORUPortfolioManager* fPortfolioManager = nullptr;  // not owned
  std::unique_ptr<THTMLReportManagerDM> fHTMLReportManager;
  TORUScenario* fTopLevelScenario = nullptr;  // owned by the file's scenario manager
  bool fExportingAllSchedules = false;
  std::vector<int> fFavouriteReports;
  QString fAllPagesHTML;  // the hidden viewer's page
  QString fLastHTML;      // the HTML last handed to a viewer
  bool fTitlePageShown = false;
  QSplitter* fSplitter = nullptr;
  bool fTreePaneFitted = false;  // to the names of the present tree
};
