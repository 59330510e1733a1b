#include "common/ui/Getdate.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/ui/ORUVisualLib.h"
#include "common/ui/TORUdit.h"

TGetDateForm::TGetDateForm(QWidget* parent) : QDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(this);
    Label1->setWordWrap(true);
    ORUdit1 = new TORUdit(this);
    ORUdit1->SetDataType(dtText);
    ORUdit1->setMinimumWidth(320);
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

void TGetDateForm::showEvent(QShowEvent* e)
{
    if (QWidget* main = MainWindow()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, main->palette().color(QPalette::Window));
        setPalette(p);
        QFont f = font();
        f.setFamily(main->font().family());
        f.setPointSizeF(main->font().pointSizeF());
        setFont(f);
    }
    QDialog::showEvent(e);
    ORUdit1->selectAll();
    ORUdit1->setFocus();
}

void TGetDateForm::done(int result)
{
    if (result != QDialog::Accepted) ORUdit1->clear();
    QDialog::done(result);
}
