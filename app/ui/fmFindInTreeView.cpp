/*
 * Searches the node texts of a tree view and jumps to a match the user clicks. ShowSearchForm
 * stores the tree and has to run first, since DoSearch finds nothing without one. DoSearch
 * flattens the model, keeps the matching indexes in fMatchIndexes and adds their texts to the list
 * box in the same order, so a clicked row number is also the position of its index for
 * ResultClicked.
 */
#include "app/ui/fmFindInTreeView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/UserInteraction.h"

namespace {

// Depth first, as the tree lists its nodes.
void Collect(const QAbstractItemModel* model, const QModelIndex& parent, std::vector<QModelIndex>& out) {
  for (int row = 0; row < model->rowCount(parent); ++row) {
    // Only column 0 is walked, and a node goes in before its children, which gives the order of a
    // fully expanded tree.
    const QModelIndex index = model->index(row, 0, parent);
    out.push_back(index);
    Collect(model, index, out);
  }
}

}  // namespace

TFindInTreeViewForm::TFindInTreeViewForm(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle("Find Item");
  setWindowFlags(Qt::Dialog | Qt::WindowStaysOnTopHint);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Find item:", this));
  auto* row = new QHBoxLayout;
  edSearchText = new QLineEdit(this);
  edSearchText->setObjectName("edSearchText");
  auto* find = new QPushButton("Find", this);
  // Buttons in a QDialog are auto-default unless told otherwise; Enter in the edit would then
  // click Find as well as fire returnPressed, and search twice.
  find->setAutoDefault(false);
  row->addWidget(edSearchText);
  row->addWidget(find);
  layout->addLayout(row);
  layout->addWidget(new QLabel("Matches found: (click on an item to select it in the main screen)", this));
  lbSearchResults = new QListWidget(this);
  lbSearchResults->setObjectName("lbSearchResults");
  layout->addWidget(lbSearchResults);
  auto* close = new QPushButton("Close", this);
  close->setAutoDefault(false);
  layout->addWidget(close, 0, Qt::AlignRight);

  connect(edSearchText, &QLineEdit::returnPressed, this, [this] { DoSearch(edSearchText->text()); });
  connect(find, &QPushButton::clicked, this, [this] { DoSearch(edSearchText->text()); });
  connect(lbSearchResults, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { ResultClicked(lbSearchResults->row(item)); });
  connect(close, &QPushButton::clicked, this, &QDialog::hide);
}

void TFindInTreeViewForm::ShowSearchForm(QTreeView* TreeView) {
  fTreeView = TreeView;
  show();
  raise();
  activateWindow();
  edSearchText->setFocus();
}

void TFindInTreeViewForm::DoSearch(const QString& SomeText) {
  // Tested before the lists are cleared, so a text that is too short leaves the earlier matches
  // standing: "C" is refused, "Ca" is searched.
  if (SomeText.size() < 2) {
    UserInteraction().ShowMessage("Please enter at least two characters of the search name, eg. \"Ca\"");
    return;
  }
  lbSearchResults->clear();
  fMatchIndexes.clear();
  if (!fTreeView || !fTreeView->model()) return;
  std::vector<QModelIndex> nodes;
  Collect(fTreeView->model(), QModelIndex(), nodes);
  for (const QModelIndex& index : nodes) {
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.contains(SomeText, Qt::CaseInsensitive)) {
      fMatchIndexes.emplace_back(index);
      lbSearchResults->addItem(text);
    }
  }
}

void TFindInTreeViewForm::ResultClicked(int ARow) {
  if (!fTreeView || ARow < 0 || ARow >= static_cast<int>(fMatchIndexes.size())) return;
  const QModelIndex index = fMatchIndexes[static_cast<size_t>(ARow)];
  // A persistent index follows its node when rows move and turns invalid when the node is removed,
  // so a match that has gone is ignored.
  if (!index.isValid()) return;
  fTreeView->setCurrentIndex(index);
  fTreeView->scrollTo(index);
}
