#pragma once
// TValuationLibraryFrame: the "Valuation Files" screen. It browses the
// user's folder of valuation files and offers the chores around them: open,
// preview, copy or e-mail a selection, merge a selection into one portfolio,
// compare two files, make the folder the default and switch backups.

#include <QFrame>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QMenu;
class QPushButton;
class QTextBrowser;
class QToolButton;
class QWidget;
class TORUPortfolioManager;

class TValuationLibraryFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TValuationLibraryFrame(QWidget* AOwner = nullptr);
  ~TValuationLibraryFrame() override;

  // The folder shown; doubled backslashes become single ones.
  QString HomePath() const;
  void SetHomePath(const QString& AValue);
  // The folder the file list shows now.
  QString ListFolder() const;

  // The three selection panels.
  enum class TPanel { Hidden, Move, Email, Merge };
  TPanel ShownPanel() const { return FPanel; }
  void ShowPanel(TPanel APanel);
  // The names of the files (not folders) of the list, in list order.
  void FillSelectionList();
  // The full paths of the ticked entries.
  std::vector<std::string> TickedPaths() const;
  // Copies the ticked files byte for byte into AFolder, reporting each failure.
  void CopyTickedFilesTo(const QString& AFolder);

  void UpOneLevel();
  void MakeDefaultDirectory();
  void OpenItem(const QString& AName);
  void PreviewItem(const QString& AName);
  // ASlot 0 or 1; a file that is not okf shows its path but leaves the slot.
  void SelectForComparison(int ASlot, const QString& AName);
  bool ComparisonReady() const { return FSlots[0] && FSlots[1]; }

  QLineEdit* edPath = nullptr;
  QToolButton* RzMenuButton1 = nullptr;
  QPushButton* btnUpOneLevel = nullptr;
  QPushButton* btnMakeDefaultDir = nullptr;
  QPushButton* btnHomeDirectory = nullptr;
  QCheckBox* cbPreview = nullptr;
  QCheckBox* cbSaveBackups = nullptr;
  QListView* edShellList = nullptr;
  QWidget* pnMoveOrEmail = nullptr;
  QLabel* lbPanelText = nullptr;
  QPushButton* btnPanelAction = nullptr;
  QListWidget* clbFileList = nullptr;
  QTextBrowser* HTMLViewer1 = nullptr;
  QLabel* lbFirstComparisonFile = nullptr;
  QLabel* lbSecondComparisonFile = nullptr;
  QMenu* mnuFileList = nullptr;
  QAction* actDoComparison = nullptr;

 private:
  void PanelAction();
  QString FocusedName() const;

  QFileSystemModel* FModel = nullptr;
  TPanel FPanel = TPanel::Hidden;
  std::unique_ptr<TORUPortfolioManager> FSlots[2];
};
