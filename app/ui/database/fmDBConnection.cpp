/*
 * Loads the back end and connection string of a link file into a dialog and writes them back on
 * OK. The constructor reads the file and falls back to the default link when reading throws. done
 * checks and writes before it lets the dialog close, so a true result from EditLinkFile means that
 * the write went through.
 */
#include "app/ui/database/fmDBConnection.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "data/database/DBLinkFile.h"
#include "platform/UserInteraction.h"

TDBConnectionForm::TDBConnectionForm(const std::string& ALinkFile, QWidget* AParent)
    : QDialog(AParent), FLinkFile(ALinkFile) {
  setWindowTitle("Database Connection");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  cbBackend = new QComboBox;
  // The enum value travels as item data, so loading and saving depend on neither the caption nor
  // the position in the list.
  for (TDBBackend b : {TDBBackend::dbSQLite, TDBBackend::dbPostgreSQL, TDBBackend::dbODBC})
    cbBackend->addItem(ToQ(BackendName(b)), static_cast<int>(b));
  edConnectionString = new QLineEdit;
  edConnectionString->setMinimumWidth(420);
  form->addRow("Database", cbBackend);
  form->addRow("Connection", edConnectionString);
  layout->addLayout(form);
  auto* file = new QLabel(ToQ(ALinkFile));
  file->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(file);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  TDBLink link;
  try {
    link = ReadDBLinkFile(ALinkFile);
  } catch (const std::exception&) {
    link = DefaultDBLink();  // an empty or foreign file starts from the embedded default
  }
  cbBackend->setCurrentIndex(cbBackend->findData(static_cast<int>(link.Backend)));
  edConnectionString->setText(ToQ(link.ConnectionString));
}

// Returning without calling QDialog::done keeps the dialog open with the typed text intact. Cancel
// skips both the check and the write.
void TDBConnectionForm::done(int AResult) {
  if (AResult == QDialog::Accepted) {
    if (edConnectionString->text().trimmed().isEmpty()) {
      UserInteraction().ShowError("Enter the connection string of the database.");
      return;
    }
    try {
      // The text is trimmed as in the check above, so blanks around the connection string do not
      // reach the file.
      WriteDBLinkFile(FLinkFile, {static_cast<TDBBackend>(cbBackend->currentData().toInt()),
                                  ToStd(edConnectionString->text().trimmed())});
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
      return;  // the dialog stays open
    }
  }
  QDialog::done(AResult);
}

bool TDBConnectionForm::EditLinkFile(const std::string& ALinkFile, QWidget* AParent) {
  TDBConnectionForm form(ALinkFile, AParent);
  return form.exec() == QDialog::Accepted;
}
