/*
 * Shows a short notice in the middle of the primary screen and closes it after a second. The
 * constructor builds the panel and an empty label, whose text the caller sets, and starts Timer1;
 * its timeout runs Tick, which closes the window. The time therefore runs from construction, not
 * from showing.
 */
#include "common/ui/Flashmes.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "common/ui/ORUVisualLib.h"

TORUFlashMessage::TORUFlashMessage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setFixedSize(224, 65);
  QFont f = font();
  f.setFamilies({"Segoe UI", f.family()});
  f.setPointSize(8);
  setFont(f);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  panel_ = new QFrame(this);
  panel_->setFrameStyle(QFrame::Panel | QFrame::Raised);
  panel_->setLineWidth(1);
  layout->addWidget(panel_);
  auto* panelLayout = new QVBoxLayout(panel_);
  panelLayout->setContentsMargins(6, 4, 6, 4);
  Label1 = new QLabel(panel_);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  QPalette lp = Label1->palette();
  lp.setColor(QPalette::WindowText, Qt::black);
  Label1->setPalette(lp);
  panelLayout->addWidget(Label1);

  Timer1 = new QTimer(this);
  Timer1->setTimerType(Qt::PreciseTimer);
  Timer1->setInterval(1000);
  connect(Timer1, &QTimer::timeout, this, &TORUFlashMessage::Tick);
  Timer1->start();

  // Without a main window the notice keeps the default palette.
  if (QWidget* main = MainWindow()) SetColor(main->palette().color(QPalette::Window));
}

void TORUFlashMessage::SetColor(const QColor& c) {
  QPalette p = palette();
  p.setColor(QPalette::Window, c);
  setPalette(p);
  setAutoFillBackground(true);
}

void TORUFlashMessage::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // For the fixed 224 by 65 size, rect().center() is (111, 32), taken off so that the middle of
  // the notice, not its corner, lands on the screen's centre.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->geometry().center() - rect().center());
}

void TORUFlashMessage::Tick() {
  // The timer repeats by itself, so it is stopped; a notice shown again needs Timer1 started by
  // its caller.
  Timer1->stop();
  close();
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_Flashmes.cpp"
