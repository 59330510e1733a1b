/*
 * Shows the invitation frame in a modal window, handing it the home directory and the user's
 * details before the window opens.
 */
#include "app/ui/common/fmRecommend.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/dmKestro.h"
#include "app/ui/common/frEmailAFriend.h"
#include "common/ui/ORUQtText.h"

TRecommendForm::TRecommendForm(QWidget* AParent) : QDialog(AParent) {
  setWindowTitle("Recommend to a friend");
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel("Recommend to a friend", this);
  QFont big = heading->font();
  big.setPointSize(big.pointSize() + 4);
  big.setBold(true);
  heading->setFont(big);
  layout->addWidget(heading);
  EmailAFriendFrame = new TEmailAFriendFrame(this);
  layout->addWidget(EmailAFriendFrame, 1);
  auto* close = new QPushButton("&Close", this);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(close, 0, Qt::AlignRight);
}

void TRecommendForm::DisplayRecommendForm(const std::string& AHomeDirectory, QWidget* AParent) {
  TRecommendForm form(AParent);
  // The frame builds the path of its settings file from this directory after a successful send, so
  // it has to be set before exec.
  form.EmailAFriendFrame->SetHomeDirectory(ToQ(AHomeDirectory));
  // Without the data module the sender boxes start empty and the user fills them in.
  if (TKestroDM* dm = KestroDM()) {
    form.EmailAFriendFrame->edSender->setText(ToQ(dm->UserName));
    form.EmailAFriendFrame->edSenderEmail->setText(ToQ(dm->UserEmail));
  }
  form.exec();
}
