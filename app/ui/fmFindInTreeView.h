#pragma once
// TFindInTreeViewForm: the "Find Item" window. It searches the node texts of
// a tree view, lists the matches in the tree's order and selects a match in
// the tree when it is clicked. It refers to the tree it searches; the tree
// frame that owns both shows the window for its own tree only.

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeView>
#include <vector>

class QLineEdit;
class QListWidget;

class TFindInTreeViewForm : public QDialog {
  Q_OBJECT
 public:
  explicit TFindInTreeViewForm(QWidget* AOwner = nullptr);

  void ShowSearchForm(QTreeView* TreeView);
  void DoSearch(const QString& SomeText);

  QLineEdit* edSearchText = nullptr;
  QListWidget* lbSearchResults = nullptr;

 private:
  void ResultClicked(int ARow);

  QPointer<QTreeView> fTreeView;
  std::vector<QPersistentModelIndex> fMatchIndexes;
};
