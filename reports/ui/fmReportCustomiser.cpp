/*
 * Edits the column preferences of one report in a grid. The form owns a TReportCustomiser, whose
 * Preferences dataset feeds the item model, and a delegate picks the editor for each cell by the
 * name of its field. Edits go through the model into that dataset, and OK has the customiser save
 * it. The static methods connect the editor to the report modules, which reach it through a
 * function they are given.
 */
#include "reports/ui/fmReportCustomiser.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPainter>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/dataset/Field.h"
#include "platform/ui/DataSetItemModel.h"

namespace {

// Edits with a length limit, or a choice of "L", "R", "C".
class TPreferenceDelegate : public QStyledItemDelegate {
 public:
  // The model is borrowed, not owned; the delegate needs it to find out which field a column
  // shows.
  TPreferenceDelegate(TDataSetItemModel* AModel, QObject* AParent)
      : QStyledItemDelegate(AParent), fModel(AModel) {}

  // Chooses by field name rather than column number, so the rules hold if the columns are
  // reordered. A null editor is how a delegate tells the view that a cell cannot be edited in
  // place.
  QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption,
                        const QModelIndex& AIndex) const override {
    const TField* field = fModel->FieldAt(AIndex.column());
    if (field && (field->FieldName() == "FieldName" || field->FieldName() == "Include"))
      return nullptr;  // the key is read-only; the check box toggles by a click
    if (field && field->FieldName() == "Alignment") {
      auto* combo = new QComboBox(AParent);
      combo->addItems({QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("C")});
      return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    // The cast yields null for editors that are not line edits, such as the spin box Qt makes for
    // an integer. A size of 0 has to be skipped, because a maximum length of 0 would let the user
    // type nothing.
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && field && field->Size() > 0)
      edit->setMaxLength(field->Size());
    return editor;
  }
  // "Include" is a check box: drawn from the field's value, toggled by a click.
  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override {
    if (!IsInclude(AIndex)) return QStyledItemDelegate::paint(APainter, AOption, AIndex);
    // The cell is drawn in two passes: first the ordinary item without its text, which keeps the
    // selection colours, then the check box on top. The text has to be cleared after
    // initStyleOption, which fills it from the model and would otherwise print the value behind
    // the box.
    QStyleOptionViewItem background = AOption;
    initStyleOption(&background, AIndex);
    background.text.clear();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, APainter);
    QStyleOptionButton box;
    // The style supplies the size of the indicator, and its rectangle is then moved to the middle
    // of the cell.
    box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
    box.rect.moveCenter(AOption.rect.center());
    box.state = QStyle::State_Enabled | (Included(AIndex) ? QStyle::State_On : QStyle::State_Off);
    QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, APainter);
  }
  bool editorEvent(QEvent* AEvent, QAbstractItemModel* AModel, const QStyleOptionViewItem& AOption,
                   const QModelIndex& AIndex) override {
    // The toggle acts on the release, so one click makes one change, and the whole cell responds,
    // not just the box. A stored "TRUE" counts as included, so a click on it writes "False".
    if (IsInclude(AIndex) && AEvent->type() == QEvent::MouseButtonRelease)
      return AModel->setData(AIndex, Included(AIndex) ? "False" : "True", Qt::EditRole);
    return QStyledItemDelegate::editorEvent(AEvent, AModel, AOption, AIndex);
  }
  // The list cannot be typed into, so a stored value other than L, R or C matches no entry and
  // leaves the first one, L, selected.
  void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override {
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
      combo->setCurrentText(AIndex.data(Qt::EditRole).toString());
    else
      QStyledItemDelegate::setEditorData(AEditor, AIndex);
  }
  // Writes the chosen letter itself, not its position in the list.
  void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override {
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
      AModel->setData(AIndex, combo->currentText(), Qt::EditRole);
    else
      QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
  }

 private:
  bool IsInclude(const QModelIndex& AIndex) const {
    const TField* field = fModel->FieldAt(AIndex.column());
    return field && field->FieldName() == "Include";
  }
  // Only the word "True", in upper or lower case, counts as included; an empty value shows as
  // unticked.
  static bool Included(const QModelIndex& AIndex) {
    return AIndex.data(Qt::EditRole).toString().compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0;
  }
  TDataSetItemModel* fModel;
};

// Sets how the fields are presented, not their data. It is called for the first display and again
// after the defaults are restored, so a new display setting belongs here rather than in the
// constructor.
void SetUpPreferenceFields(TClientDataSet& APrefs) {
  APrefs.FieldByName("FieldName").SetDisplayLabel("Column");
  APrefs.FieldByName("Index").SetDisplayLabel("Position");
  APrefs.FieldByName("Index").SetAlignment(TAlignment::taRightJustify);
  for (const char* spare : {"Spare1", "Spare2", "Spare3"}) APrefs.FieldByName(spare).SetVisible(false);
}

}  // namespace

TReportCustomiserForm::TReportCustomiserForm(const std::string& AReportName, TDataSetTableProducer& ATable,
                                             QWidget* AParent)
    : QDialog(AParent), fCustomiser(std::make_unique<TReportCustomiser>(AReportName, ATable)) {
  setWindowTitle(QString::fromStdString(fCustomiser->Caption()));
  resize(676, 421);
  SetUpPreferenceFields(fCustomiser->Preferences());
  fModel = new TDataSetItemModel(&fCustomiser->Preferences(), this);
  Grid = new QTableView(this);
  Grid->setModel(fModel);
  // A view does not take ownership of its delegate, so the grid is made its parent to have it
  // deleted.
  Grid->setItemDelegate(new TPreferenceDelegate(fModel, Grid));
  Grid->horizontalHeader()->setStretchLastSection(true);
  const int widths[] = {135, 150, 55, 135, 60};
  for (int c = 0; c < 5; ++c) Grid->setColumnWidth(c, widths[c]);
  Grid->verticalHeader()->setDefaultSectionSize(22);
  btnOK = new QPushButton(QStringLiteral("OK"), this);
  btnOK->setDefault(true);
  btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
  btnRestoreDefaults = new QPushButton(QStringLiteral("Restore Defaults"), this);
  connect(btnOK, &QPushButton::clicked, this, &TReportCustomiserForm::OKClick);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(btnRestoreDefaults, &QPushButton::clicked, this, &TReportCustomiserForm::RestoreDefaultsClick);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnRestoreDefaults);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Grid);
  layout->addLayout(buttons);
}

// The customiser is a member and is destroyed before the QDialog base deletes the child model.
// Detaching the dataset first keeps the model from holding a pointer to rows that are gone.
TReportCustomiserForm::~TReportCustomiserForm() { fModel->SetDataSet(nullptr); }

// The order matters: a cell still being edited must reach the dataset before the preferences are
// saved, or its last change would be missing from them.
void TReportCustomiserForm::OKClick() {
  Grid->setCurrentIndex(QModelIndex());  // commits a cell being edited
  fCustomiser->SavePreferences();
  accept();
}

// The display settings are applied again before the refresh, so that the grid redraws with both
// the restored rows and their labels. SavePreferences is left to OK.
void TReportCustomiserForm::RestoreDefaultsClick() {
  fCustomiser->RestoreDefaults();
  SetUpPreferenceFields(fCustomiser->Preferences());
  fModel->Refresh();
}

void TReportCustomiserForm::CustomiseColumns(const std::string& ReportName, TDataSetTableProducer& ATable) {
  TReportCustomiser::CustomiseColumns(ReportName, ATable);
}

// The result of the dialog is dropped, so the caller is not told whether the user pressed OK or
// Cancel.
void TReportCustomiserForm::ShowColumnsEditor(const std::string& ReportName, TDataSetTableProducer& ATable) {
  TReportCustomiserForm form(ReportName, ATable);
  form.exec();
}

void TReportCustomiserForm::DeleteAllSettingsFiles() { TReportCustomiser::DeleteAllSettingsFiles(); }

// Until this has run, the customiser has not been given this editor by the form.
void TReportCustomiserForm::InstallColumnsEditor() {
  TReportCustomiser::SetColumnsEditor(&TReportCustomiserForm::ShowColumnsEditor);
}
