#pragma once
// TDBRevisionsForm: "Open Revision", the valuations of the revisions store
// (most recently amended first) and the revisions of the chosen one; "Open"
// loads the chosen revision as the open file through the store.

#include <QDialog>
#include <functional>
#include <string>

class QPushButton;
class QTableWidget;
class TDBLinkDM;

class TDBRevisionsForm : public QDialog {
  Q_OBJECT
 public:
  // AOpenFile opens a written revision file as the program's file.
  TDBRevisionsForm(TDBLinkDM& AStore, std::string ATempDirectory,
                   std::function<bool(const std::string&)> AOpenFile, QWidget* AParent = nullptr);
  static void ShowForm(TDBLinkDM& AStore, const std::string& ATempDirectory,
                       const std::function<bool(const std::string&)>& AOpenFile, QWidget* AParent = nullptr);

  QTableWidget* grValuations;
  QTableWidget* grRevisions;
  QPushButton* btnOpen;
  // The masked password prompt of a protected valuation (tests answer it themselves).
  std::function<bool(std::string&)> AskPassword;

  // Loads the chosen revision; closes the window when it opened.
  void OpenSelected();

 private:
  void FillValuations();
  void FillRevisions();
  std::string SelectedCode(QTableWidget* AGrid) const;

  TDBLinkDM& FStore;
  std::string FTempDirectory;
  std::function<bool(const std::string&)> FOpenFile;
};
