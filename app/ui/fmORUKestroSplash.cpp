/*
 * Draws the splash picture in code and lays it out in a frameless, topmost dialog, with a version
 * label and a credits line above it. One dialog class serves both as splash window and as About
 * box, told apart by fIsAboutBox. Mouse events of the picture and the credits pass through
 * eventFilter, which closes the dialog in the About role alone.
 */
#include "app/ui/fmORUKestroSplash.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace {

// The picture: the program's name on a calm gradient.
QPixmap SplashPicture() {
  QPixmap pixmap(607, 400);
  QPainter painter(&pixmap);
  QLinearGradient gradient(0, 0, 0, 400);
  gradient.setColorAt(0, QColor(32, 64, 112));
  gradient.setColorAt(1, QColor(96, 128, 160));
  painter.fillRect(pixmap.rect(), gradient);
  painter.setPen(Qt::white);
  QFont title("Tahoma", 36, QFont::Bold);
  painter.setFont(title);
  painter.drawText(QRect(0, 120, 607, 80), Qt::AlignCenter, "ORU Kestro");
  QFont sub("Tahoma", 12);
  painter.setFont(sub);
  painter.drawText(QRect(0, 200, 607, 40), Qt::AlignCenter, "Commercial property valuation");
  return pixmap;
}

}  // namespace

TSplashForm::TSplashForm(QWidget* AOwner, bool AIsAboutBox) : QDialog(AOwner), fIsAboutBox(AIsAboutBox) {
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  // The 607 by 400 picture at (3, 4) leaves a grey border: 614 - 607 - 3 = 4 pixels on the right
  // and 409 - 400 - 4 = 5 below.
  setFixedSize(614, 409);
  setStyleSheet("TSplashForm { background: #c0c0c0; }");
  imgSplash = new QLabel(this);
  imgSplash->setObjectName("imgSplash");
  imgSplash->setGeometry(3, 4, 607, 400);
  imgSplash->setPixmap(SplashPicture());
  lbVersion = new QLabel("v" + VersionNo(), this);
  lbVersion->setObjectName("lbVersion");
  lbVersion->setGeometry(16, 12, 88, 19);
  lbVersion->setAlignment(Qt::AlignCenter);
  lbVersion->setStyleSheet("color: white; font: bold 8pt Tahoma;");
  lbCredits = new QLabel(
      "ORU Kestro by the ORU development team - validated for import and export of core PISCES data, "
      "PISCES standard 1.6.1 - click the logo to close this window",
      this);
  lbCredits->setObjectName("lbCredits");
  lbCredits->setGeometry(190, 370, 236, 18);
  lbCredits->setStyleSheet("color: white; font: bold 8pt Tahoma; background: transparent;");
  lbVersion->raise();
  // The labels are siblings that overlap, so stacking order decides what is seen: the picture must
  // lie below both texts.
  imgSplash->lower();
  imgSplash->installEventFilter(this);
  lbCredits->installEventFilter(this);
}

void TSplashForm::ShowAsAboutBox(QWidget* AOwner) {
  TSplashForm about(AOwner, true);
  about.lbCredits->raise();
  about.exec();
}

// Returning true ends the handling of the click here; other events, and clicks on a plain splash
// window, go on to QDialog.
bool TSplashForm::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AEvent->type() == QEvent::MouseButtonRelease && fIsAboutBox &&
      (AWatched == imgSplash || AWatched == lbCredits)) {
    accept();
    return true;
  }
  return QDialog::eventFilter(AWatched, AEvent);
}
