#include "reports/ui/fmReportCustomiser.h"

#include <QComboBox>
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
  TPreferenceDelegate(TDataSetItemModel* AModel, QObject* AParent)
      : QStyledItemDelegate(AParent), fModel(AModel) {}

  QWidget* createEditor(QWidget* AParent, const QStyleOptionViewItem& AOption,
                        const QModelIndex& AIndex) const override {
    const TField* field = fModel->FieldAt(AIndex.column());
    if (field && field->FieldName() == "FieldName") return nullptr;  // the key: read-only
    if (field && field->FieldName() == "Alignment") {
      auto* combo = new QComboBox(AParent);
      combo->addItems({QStringLiteral("L"), QStringLiteral("R"), QStringLiteral("C")});
      return combo;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(AParent, AOption, AIndex);
    if (auto* edit = qobject_cast<QLineEdit*>(editor); edit && field && field->Size() > 0)
      edit->setMaxLength(field->Size());
    return editor;
  }
  void setEditorData(QWidget* AEditor, const QModelIndex& AIndex) const override {
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
      combo->setCurrentText(AIndex.data(Qt::EditRole).toString());
    else
      QStyledItemDelegate::setEditorData(AEditor, AIndex);
  }
  void setModelData(QWidget* AEditor, QAbstractItemModel* AModel, const QModelIndex& AIndex) const override {
    if (auto* combo = qobject_cast<QComboBox*>(AEditor))
      AModel->setData(AIndex, combo->currentText(), Qt::EditRole);
    else
      QStyledItemDelegate::setModelData(AEditor, AModel, AIndex);
  }

 private:
  TDataSetItemModel* fModel;
};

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
  Grid->setItemDelegate(new TPreferenceDelegate(fModel, Grid));
  Grid->horizontalHeader()->setStretchLastSection(true);
  Grid->setColumnWidth(0, 150);
  Grid->setColumnWidth(1, 200);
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

TReportCustomiserForm::~TReportCustomiserForm() { fModel->SetDataSet(nullptr); }

void TReportCustomiserForm::OKClick() {
  Grid->setCurrentIndex(QModelIndex());  // commits a cell being edited
  fCustomiser->SavePreferences();
  accept();
}

void TReportCustomiserForm::RestoreDefaultsClick() {
  fCustomiser->RestoreDefaults();
  SetUpPreferenceFields(fCustomiser->Preferences());
  fModel->Refresh();
}

void TReportCustomiserForm::CustomiseColumns(const std::string& ReportName, TDataSetTableProducer& ATable) {
  TReportCustomiser::CustomiseColumns(ReportName, ATable);
}

void TReportCustomiserForm::ShowColumnsEditor(const std::string& ReportName, TDataSetTableProducer& ATable) {
  TReportCustomiserForm form(ReportName, ATable);
  form.exec();
}

void TReportCustomiserForm::DeleteAllSettingsFiles() { TReportCustomiser::DeleteAllSettingsFiles(); }

void TReportCustomiserForm::InstallColumnsEditor() {
  TReportCustomiser::SetColumnsEditor(&TReportCustomiserForm::ShowColumnsEditor);
}
