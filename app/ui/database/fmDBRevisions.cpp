/*
 * Shows two linked grids, valuations above and revisions below, and opens the chosen revision
 * through the store. Selecting a valuation refills the revisions, and selecting a revision enables
 * Open. Both grids are filled by the same template from a column table, and carry the record's key
 * in the first cell of each row, where SelectedCode reads it back. The window closes itself only
 * when the store reports that the revision was loaded.
 */
#include "app/ui/database/fmDBRevisions.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "common/ui/ORUVisualLib.h"
#include "data/database/dmDBLink.h"
#include "data/database/dmKestroDB.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

namespace {

enum class TShow { Text, Date, Money, Flag };
// One grid column: the field to read from the result, the heading to show and the way to format
// the value.
struct TColumn {
  const char* Name;
  const char* Caption;
  TShow Show;
};

// The array length sets the number of grid columns, so a column is added or removed here alone.
constexpr TColumn kValuationColumns[] = {{"Name", "Valuation", TShow::Text},
                                         {"LastAmendedDate", "Last Amended", TShow::Date},
                                         {"LastAmendedBy", "Amended By", TShow::Text},
                                         {"LastCalcType", "Last Calc Type", TShow::Text},
                                         {"LastNetValue", "Last Net Value", TShow::Money},
                                         {"OwnerName", "Owner Name", TShow::Text}};
constexpr TColumn kRevisionColumns[] = {{"RevisionName", "Revision", TShow::Text},
                                        {"RevisionDate", "Date", TShow::Date},
                                        {"AddedBy", "Added By", TShow::Text},
                                        {"Status", "Status", TShow::Text},
                                        {"IsCurrentVersion", "Current Version", TShow::Flag},
                                        {"YourRef", "Your Reference", TShow::Text}};

// A null gives an empty cell whatever the column shows. A flag stored as "T" reads "Yes", and any
// other value is left blank, so that current versions stand out.
QString CellText(const TVariant& AValue, TShow AShow) {
  if (AValue.IsNull()) return {};
  switch (AShow) {
    case TShow::Date:
      return ToQ(DateTimeToStr(AValue.AsDateTime()));
    case TShow::Money:
      return ToQ(FormatFloat(kDBMoneyFormat, AValue.AsFloat()));
    case TShow::Flag:
      return AValue.AsString() == "T" ? "Yes" : "";
    case TShow::Text:
      break;
  }
  return ToQ(AValue.AsString());
}

// Fills a grid with the result's rows; each row keeps its key in the first cell's data.
template <size_t N>
void Fill(QTableWidget* AGrid, const TDBResult& AResult, const TColumn (&AColumns)[N], const char* AKey) {
  AGrid->clearContents();
  AGrid->setRowCount(static_cast<int>(AResult.Rows.size()));
  // Field positions are looked up by name, so the order of the columns in the query does not
  // matter.
  const int key = AResult.FieldIndex(AKey);
  for (size_t r = 0; r < AResult.Rows.size(); ++r) {
    for (size_t c = 0; c < N; ++c) {
      // A field that the result lacks gives blank cells instead of an index outside the row.
      const int at = AResult.FieldIndex(AColumns[c].Name);
      auto* item =
          new QTableWidgetItem(at < 0 ? QString() : CellText(AResult.Rows[r][size_t(at)], AColumns[c].Show));
      if (AColumns[c].Show == TShow::Money) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      // Kept apart from the displayed text, so the key itself need not be a visible column.
      if (c == 0 && key >= 0) item->setData(Qt::UserRole, ToQ(AResult.Rows[r][size_t(key)].AsString()));
      AGrid->setItem(static_cast<int>(r), static_cast<int>(c), item);
    }
  }
  AGrid->resizeColumnsToContents();
}

// The grid starts with no rows and has no parent yet; the layout it is added to gives it one.
template <size_t N>
QTableWidget* NewGrid(const TColumn (&AColumns)[N]) {
  auto* g = new QTableWidget(0, static_cast<int>(N));
  QStringList captions;
  for (const TColumn& c : AColumns) captions << c.Caption;
  g->setHorizontalHeaderLabels(captions);
  g->setSelectionBehavior(QAbstractItemView::SelectRows);
  g->setSelectionMode(QAbstractItemView::SingleSelection);
  g->setEditTriggers(QAbstractItemView::NoEditTriggers);
  g->verticalHeader()->hide();
  g->horizontalHeader()->setStretchLastSection(true);
  return g;
}

}  // namespace

TDBRevisionsForm::TDBRevisionsForm(TDBLinkDM& AStore, std::string ATempDirectory,
                                   std::function<bool(const std::string&)> AOpenFile, QWidget* AParent)
    : QDialog(AParent),
      FStore(AStore),
      FTempDirectory(std::move(ATempDirectory)),
      FOpenFile(std::move(AOpenFile)) {
  setWindowTitle("Open Revision");
  resize(760, 520);
  // The default prompt, which a caller can replace before opening. An empty answer, as after a
  // cancelled prompt, returns false.
  AskPassword = [this](std::string& APassword) {
    APassword = ToStd(AskForPassword("", "Please enter the password for this valuation"));
    return !APassword.empty();
  };
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Valuations"));
  grValuations = NewGrid(kValuationColumns);
  layout->addWidget(grValuations, 1);
  layout->addWidget(new QLabel("Revisions of the chosen valuation"));
  grRevisions = NewGrid(kRevisionColumns);
  layout->addWidget(grRevisions, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
  // The box's accepted signal is left unconnected, so Open does not close the window by itself;
  // OpenSelected decides that.
  btnOpen = buttons->addButton("Open", QDialogButtonBox::AcceptRole);
  btnOpen->setEnabled(false);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  connect(btnOpen, &QPushButton::clicked, this, [this] { OpenSelected(); });
  connect(grValuations, &QTableWidget::itemSelectionChanged, this, [this] { FillRevisions(); });
  connect(grRevisions, &QTableWidget::itemSelectionChanged, this,
          [this] { btnOpen->setEnabled(!SelectedCode(grRevisions).empty()); });
  connect(grRevisions, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelected(); });
  // Must follow the connections: selecting the first valuation here is what fills the revisions,
  // through itemSelectionChanged.
  FillValuations();
}

// Returns the key of the selected row, or an empty string when nothing is selected or the row has
// no key. Callers treat the empty string as no choice.
std::string TDBRevisionsForm::SelectedCode(QTableWidget* AGrid) const {
  const QList<QTableWidgetItem*> items = AGrid->selectedItems();
  if (items.isEmpty()) return {};
  QTableWidgetItem* first = AGrid->item(items.front()->row(), 0);
  return first ? ToStd(first->data(Qt::UserRole).toString()) : std::string();
}

void TDBRevisionsForm::FillValuations() {
  Fill(grValuations, FStore.GetValuations(), kValuationColumns, "ValuationCode");
  if (grValuations->rowCount() > 0) grValuations->selectRow(0);
}

void TDBRevisionsForm::FillRevisions() {
  const std::string code = SelectedCode(grValuations);
  // Without a chosen valuation the grid is filled from an empty result, which clears the rows of
  // the previous one.
  Fill(grRevisions, code.empty() ? TDBResult() : FStore.GetRevisionsForValuation(code), kRevisionColumns,
       "RevisionCode");
  // The latest revision is the one most often wanted.
  if (grRevisions->rowCount() > 0) grRevisions->selectRow(grRevisions->rowCount() - 1);
  // Set directly as well as by the selection signal, so the button is also right when the refill
  // leaves no row to select.
  btnOpen->setEnabled(!SelectedCode(grRevisions).empty());
}

void TDBRevisionsForm::OpenSelected() {
  const std::string valuation = SelectedCode(grValuations), revision = SelectedCode(grRevisions);
  // A double click arrives here without passing through the button, so its enabled state cannot be
  // relied on.
  if (valuation.empty() || revision.empty()) return;
  try {
    // The window stays open when the load returns false or throws, and another revision can then
    // be chosen. Only an exception is reported from here.
    if (FStore.LoadARevision(valuation, revision, FTempDirectory, AskPassword, FOpenFile)) accept();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

void TDBRevisionsForm::ShowForm(TDBLinkDM& AStore, const std::string& ATempDirectory,
                                const std::function<bool(const std::string&)>& AOpenFile, QWidget* AParent) {
  TDBRevisionsForm form(AStore, ATempDirectory, AOpenFile, AParent);
  form.exec();
}
