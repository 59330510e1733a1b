/*
 * Builds the window in which the user sets the template paths for the Traditional, IRR and DCF
 * reports. The paths live in a TExcelExportDM that the form owns. Each row's handlers hold a
 * reference to one of its path strings and write to it at once, so nothing is copied back when the
 * window closes. The static methods are the way in from outside: one runs the window modally, the
 * other hands TExcelExportDM a file question that works without it.
 */
#include "reports/ui/fmExcelTemplates.h"

#include <filesystem>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/UserInteraction.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/dmExcelExport.h"
#include "reports/framework/ReportEnvironment.h"

namespace {

// Answers an empty string when the user cancels, and the callers rely on that to tell a cancel
// from a choice.
QString AskTemplate(QWidget* AParent, const QString& ATitle) {
  return QFileDialog::getOpenFileName(AParent, ATitle, QString(),
                                      QStringLiteral("Excel Files (*.xlsx *.xls);;All Files (*)"));
}

}  // namespace

TExcelTemplatesForm::TExcelTemplatesForm(QWidget* AParent)
    : QDialog(AParent), fExcelExport(std::make_unique<TExcelExportDM>()) {
  setWindowTitle(QStringLiteral("Excel Report Templates"));
  auto* title = new QLabel(QStringLiteral("Excel Report Templates"), this);
  QFont font = title->font();
  font.setBold(true);
  font.setPointSize(font.pointSize() + 4);
  title->setFont(font);
  auto* grid = new QGridLayout;
  // The handlers outlive this call, so they capture the edit pointer by value and APath by
  // reference. That reference stays valid because it names a member of the object fExcelExport
  // owns, not a local; replacing fExcelExport while the window is open would leave it dangling.
  auto addRow = [this, grid](int ARow, const char* ACaption, std::string& APath) {
    auto* edit = new QLineEdit(QString::fromStdString(APath), this);
    auto* select = new QPushButton(QStringLiteral("Select..."), this);
    select->setToolTip(QStringLiteral("Set the path to the template"));
    auto* excel = new QPushButton(QStringLiteral("Excel..."), this);
    excel->setToolTip(QStringLiteral("View the template in Excel"));
    grid->addWidget(new QLabel(QString::fromUtf8(ACaption), this), ARow, 0);
    grid->addWidget(edit, ARow, 1);
    grid->addWidget(select, ARow, 2);
    grid->addWidget(excel, ARow, 3);
    connect(select, &QPushButton::clicked, this, [this, edit, &APath] {
      const QString file =
          AskTemplate(this, QStringLiteral("Select the Excel file to be used as a template"));
      if (file.isEmpty()) return;
      edit->setText(file);
      // Setting the text from code does not emit editingFinished, so the path has to be stored
      // here as well.
      APath = file.toStdString();
    });
    // A typed path is stored only when it names an existing regular file; otherwise the text stays
    // in the box and the stored path keeps its former value. The error_code overload makes a path
    // that cannot be examined count as no file instead of throwing inside a slot.
    connect(edit, &QLineEdit::editingFinished, this, [edit, &APath] {
      std::error_code ec;
      if (std::filesystem::is_regular_file(edit->text().toStdString(), ec))
        APath = edit->text().toStdString();
    });
    // Opens what the box shows, which differs from the stored path while a typed name matches no
    // file. Exceptions are caught here because they must not pass through Qt's event loop.
    connect(excel, &QPushButton::clicked, this, [edit] {
      try {
        OpenDocumentInDesktop(edit->text().toStdString());
      } catch (const std::exception& e) {
        UserInteraction().ShowError(e.what());
      }
    });
    return edit;
  };
  edTrad = addRow(0, "Default Template for Traditional", fExcelExport->TradTemplatePath);
  edIRR = addRow(1, "Default Template for IRR", fExcelExport->IRRTemplatePath);
  edDCF = addRow(2, "Default Template for DCF", fExcelExport->DCFTemplatePath);

  auto* admin = new QGroupBox(QStringLiteral("Admin"), this);
  btnRevert = new QPushButton(QStringLiteral("Revert to original templates"), admin);
  btnRevert->setToolTip(QStringLiteral("Restore the original templates supplied with the software"));
  btnOpenFolder = new QPushButton(QStringLiteral("Open Templates Folder..."), admin);
  btnOpenFolder->setToolTip(QStringLiteral("Open the folder containing your templates"));
  btnFieldList = new QPushButton(QStringLiteral("Get List of Fields..."), admin);
  btnFieldList->setToolTip(QStringLiteral("Builds a list of all fields that can be included in a template"));
  auto* adminLayout = new QHBoxLayout(admin);
  adminLayout->addWidget(btnRevert);
  adminLayout->addWidget(btnOpenFolder);
  adminLayout->addWidget(btnFieldList);
  connect(btnRevert, &QPushButton::clicked, this, &TExcelTemplatesForm::RevertClick);
  connect(btnOpenFolder, &QPushButton::clicked, this, [] {
    try {
      OpenDocumentInDesktop(ReportEnvironment::TemplatesDirectory());
    } catch (const std::exception& e) {
      UserInteraction().ShowError(e.what());
    }
  });
  connect(btnFieldList, &QPushButton::clicked, this, [] { TExcelExportDM::ExportFieldListToExcel(); });

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(title);
  layout->addLayout(grid);
  layout->addWidget(admin);
  layout->addWidget(buttons);
}

// Defined here, where TExcelExportDM is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TExcelTemplatesForm::~TExcelTemplatesForm() = default;

void TExcelTemplatesForm::RevertClick() {
  const TModalResult answer = UserInteraction().MessageDlg(
      "This will overwrite the current templates with new copies. You will lose any changes made UNLESS you "
      "have "
      "made copies elsewhere. OK to proceed?",
      TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbCancel});
  // Closing the question counts as a refusal too, since only an explicit Yes goes on to overwrite
  // the templates.
  if (answer != TModalResult::mrYes) return;
  fExcelExport->ResetTemplates();
  UserInteraction().ShowMessage("Templates restored OK!");
}

void TExcelTemplatesForm::ShowTemplateManager() {
  TExcelTemplatesForm form;
  form.exec();
}

// The question has no parent window, so it can be asked when no template manager is open. A cancel
// reaches the caller as "".
void TExcelTemplatesForm::InstallTemplateDialog() {
  TExcelExportDM::SetSelectTemplate(
      [] { return AskTemplate(nullptr, QStringLiteral("Select Excel Template")).toStdString(); });
}
