#include "common/ui/fmGetPassword.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/ORUVisualLib.h"

TGetPasswordForm::TGetPasswordForm(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    ORUdit1 = new QLineEdit(this);
    ORUdit1->setEchoMode(QLineEdit::Password);
    ORUdit1->setStyleSheet("QLineEdit { lineedit-password-character: 42; }");
    ORUdit1->setMinimumWidth(280);
    Label1->setBuddy(ORUdit1);
    auto* buttons = new QDialogButtonBox(this);
    OKButton = buttons->addButton(tr("OK"), QDialogButtonBox::AcceptRole);
    CancelButton = buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    OKButton->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(Label1);
    layout->addWidget(ORUdit1);
    layout->addStretch();
    layout->addWidget(buttons);
}

void TGetPasswordForm::showEvent(QShowEvent* e)
{
    if (QWidget* main = MainWindow()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, main->palette().color(QPalette::Window));
        setPalette(p);
    }
    QDialog::showEvent(e);
    ORUdit1->selectAll();
    ORUdit1->setFocus();
}

void TGetPasswordForm::done(int result)
{
    if (result != QDialog::Accepted) ORUdit1->clear();
    QDialog::done(result);
}
