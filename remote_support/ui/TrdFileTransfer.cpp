#include "remote_support/ui/TrdFileTransfer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <vector>

#include "platform/Clock.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"

namespace {

QProgressBar* Gauge(QWidget* parent) {
  auto* g = new QProgressBar(parent);
  g->setRange(0, 10000);
  g->setTextVisible(false);
  g->setFixedHeight(10);
  return g;
}

void Colour(QProgressBar* g, const char* colour) {
  g->setStyleSheet(QString("QProgressBar::chunk { background: %1; }").arg(colour));
}

int Part(int64_t done, int64_t of) {
  return of > 0 ? static_cast<int>(static_cast<double>(done) / of * 10000) : 0;
}

QString Kb(int64_t a, int64_t b) {
  const QLocale c = QLocale::c();
  return c.toString(a / 1024.0, 'f', 0) + " / " + c.toString(b / 1024.0, 'f', 0) + " KB";
}

}  // namespace

TrdFileTransfer::TrdFileTransfer(QWidget* parent) : QWidget(parent) {
  setWindowTitle("File Transfer");
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(274, 186);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QWidget(this);
  bar->setObjectName("ftTitle");
  bar->setStyleSheet("#ftTitle { background: #C0DCC1; }");
  bar->setFixedHeight(28);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 2, 2);
  cTitleBar = new QLabel("Files", bar);
  cTitleBar->setStyleSheet("font-weight: bold;");
  cUserName = new QLabel(bar);
  cUserName->setStyleSheet("color: navy;");
  cUserName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  auto* minimise = new QPushButton("_", bar);
  auto* close = new QPushButton("X", bar);
  minimise->setFixedWidth(24);
  close->setFixedWidth(24);
  barLayout->addWidget(cTitleBar);
  barLayout->addWidget(cUserName, 1);
  barLayout->addWidget(minimise);
  barLayout->addWidget(close);
  layout->addWidget(bar);

  Pages = new QTabWidget(this);
  auto* send = new QWidget(Pages);
  auto* s = new QVBoxLayout(send);
  lSendFileName = new QLabel(send);
  lSendCurrent = new QLabel(send);
  gSendCurrent = Gauge(send);
  lSendTotal = new QLabel(send);
  gSendTotal = Gauge(send);
  lSendCompleted = new QLabel(send);
  gSendCompleted = Gauge(send);
  lSendSpeed = new QLabel(send);
  lSendTime = new QLabel(send);
  for (QWidget* w :
       std::initializer_list<QWidget*>{lSendFileName, lSendCurrent, gSendCurrent, lSendTotal, gSendTotal,
                                       lSendCompleted, gSendCompleted, lSendSpeed, lSendTime})
    s->addWidget(w);
  Pages->addTab(send, "Sending");
  auto* recv = new QWidget(Pages);
  auto* r = new QVBoxLayout(recv);
  lRecvFileName = new QLabel(recv);
  lRecvCurrent = new QLabel(recv);
  gRecvCurrent = Gauge(recv);
  lRecvTotal = new QLabel(recv);
  gRecvTotal = Gauge(recv);
  lRecvSpeed = new QLabel(recv);
  lRecvTime = new QLabel(recv);
  btnInbox = new QPushButton("INBOX", recv);
  for (QWidget* w : std::initializer_list<QWidget*>{lRecvFileName, lRecvCurrent, gRecvCurrent, lRecvTotal,
                                                    gRecvTotal, lRecvSpeed, lRecvTime, btnInbox})
    r->addWidget(w);
  Pages->addTab(recv, "Receiving");
  layout->addWidget(Pages, 1);
  auto* drop = new QLabel("Drag Files from Windows Explorer here to send them.", this);
  drop->setWordWrap(true);
  layout->addWidget(drop);

  // Long names and reasons are cut to the window, not the window widened.
  for (QLabel* l : {lSendFileName, lSendSpeed, lRecvFileName, lRecvSpeed})
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  setAcceptDrops(true);
  if (QScreen* sc = QGuiApplication::primaryScreen())
    move(sc->geometry().right() - width() + 1, sc->geometry().top());
  connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(btnInbox, &QPushButton::clicked, this, [this] {
    if (TRmtPFileTransfer* m = myUI.Module())
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(m->FileInboxPath)));
  });
  myUI.OnInit = [this](TRmtPFileTransferUI*) {
    if (!prepared_) Prepare("(Init) ");
  };
  myUI.OnOpen = [this](TRmtPFileTransferUI*) { Prepare(""); };
  myUI.OnClose = [this](TRmtPFileTransferUI*) { ShowState("Closed"); };
  myUI.OnError = [this](TRmtPFileTransferUI* ui) {
    ui->SetModule(nullptr);
    ShowState("DISCONNECTED");
  };
  myUI.OnLogOut = [this](TRmtPFileTransferUI* ui) {
    ui->SetModule(nullptr);
    this->close();
  };
  for (auto* e : {&myUI.OnSendStart, &myUI.OnSend, &myUI.OnSendUpdate, &myUI.OnSendStop, &myUI.OnSendFailed})
    *e = [this](TRmtPFileTransferUI*) { ShowSend(); };
  for (auto* e : {&myUI.OnRecvStart, &myUI.OnRecv, &myUI.OnRecvStop, &myUI.OnRecvFailed})
    *e = [this](TRmtPFileTransferUI*) { ShowRecv(); };
  Prepare("(Init) ");
}

void TrdFileTransfer::Prepare(const QString& prefix) {
  const QString user = QString::fromStdString(myUI.UserName());
  setWindowTitle(prefix + user + " - Files");
  cUserName->setText(user);
  cTitleBar->setText(prefix + "Files");
  for (QLabel* l : {lSendFileName, lRecvFileName}) l->setText("----");
  for (QLabel* l : {lSendCurrent, lSendTotal, lSendCompleted, lRecvCurrent, lRecvTotal})
    l->setText("-- / --");
  for (QLabel* l : {lSendSpeed, lRecvSpeed}) l->setText("-");
  for (QLabel* l : {lSendTime, lRecvTime}) l->setText("---");
  for (QProgressBar* g : {gSendCurrent, gSendTotal, gSendCompleted, gRecvCurrent, gRecvTotal}) g->setValue(0);
  Colour(gSendCurrent, "navy");
  Colour(gSendTotal, "teal");
  Colour(gSendCompleted, "green");
  Colour(gRecvCurrent, "navy");
  Colour(gRecvTotal, "green");
  prepared_ = true;
}

void TrdFileTransfer::ShowState(const QString& text) {
  cTitleBar->setText("(" + text + ")");
  for (QProgressBar* g : {gSendCurrent, gSendTotal, gSendCompleted, gRecvCurrent, gRecvTotal})
    Colour(g, "maroon");
  lSendSpeed->setText(text);
  lRecvSpeed->setText(text);
  lSendTime->setText("---");
  lRecvTime->setText("---");
  prepared_ = false;
  if (isMinimized()) close();
}

void TrdFileTransfer::ShowSide(const TRmtTransferSide& t, bool sending) {
  QLabel* name = sending ? lSendFileName : lRecvFileName;
  QLabel* speedLabel = sending ? lSendSpeed : lRecvSpeed;
  QLabel* time = sending ? lSendTime : lRecvTime;
  const std::vector<QProgressBar*> gauges =
      sending ? std::vector<QProgressBar*>{gSendCurrent, gSendTotal, gSendCompleted}
              : std::vector<QProgressBar*>{gRecvCurrent, gRecvTotal};
  if (t.FirstTime) {
    Pages->setCurrentIndex(sending ? 0 : 1);
    Colour(gauges[0], "navy");
    Colour(gauges[1], sending ? "teal" : "green");
    if (sending) Colour(gauges[2], "green");
  }
  name->setText(t.FileCount >= 2 ? QString("[%1] %2").arg(t.FileCount).arg(QString::fromStdString(t.FileName))
                                 : QString::fromStdString(t.FileName));
  (sending ? lSendCurrent : lRecvCurrent)->setText(Kb(t.FileDone, t.FileSize));
  gauges[0]->setValue(Part(t.FileDone, t.FileSize));
  if (sending) {
    lSendTotal->setText(Kb(t.BytesPrepared, t.BytesTotal));
    lSendCompleted->setText(Kb(t.BytesComplete, t.BytesTotal));
    gSendTotal->setValue(Part(t.BytesPrepared, t.BytesTotal));
    gSendCompleted->setValue(Part(t.BytesComplete, t.BytesTotal));
  } else {
    lRecvTotal->setText(Kb(t.BytesComplete, t.BytesTotal));
    gRecvTotal->setValue(Part(t.BytesComplete, t.BytesTotal));
  }
  const uint64_t now = myUI.Now();
  const QString speed = QString("Speed: %1 Kbps").arg(QLocale::c().toString(t.KBit(now)));
  if (t.FileCount > 0 || t.BytesComplete != t.BytesTotal) {
    speedLabel->setText(t.BytesComplete > 0 ? speed : QString());
    time->setText(t.BytesComplete > 0 ? "Estimated completion in " + QString::fromStdString(t.ETA(now))
                                      : QString());
  } else if (t.Failed > 0) {
    // A refused or failed job is never shown as done.
    for (QProgressBar* g : gauges) Colour(g, "maroon");
    const QString why = QString::fromStdString(t.FailedWhy);
    speedLabel->setText(speedLabel->fontMetrics().elidedText(why, Qt::ElideRight, speedLabel->width()));
    speedLabel->setToolTip(why);
    time->setText("FAILED");
  } else {
    for (QProgressBar* g : gauges) Colour(g, "silver");
    speedLabel->setText(speed);
    time->setText("DONE");
  }
}

void TrdFileTransfer::ShowSend() { ShowSide(myUI.Send_, true); }

void TrdFileTransfer::ShowRecv() { ShowSide(myUI.Recv_, false); }

void TrdFileTransfer::SendFiles(const QStringList& paths) {
  if (!myUI.Module()) {
    QApplication::beep();
    return;
  }
  for (const QString& p : paths)
    if (p.size() <= 1024) myUI.Send(p.toStdString());
}

void TrdFileTransfer::closeEvent(QCloseEvent* e) {
  // Cancelling: the partnership ends and its jobs are dropped.
  myUI.Close();
  myUI.SetModule(nullptr);
  e->accept();
}

void TrdFileTransfer::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TrdFileTransfer::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  SendFiles(paths);
  e->acceptProposedAction();
}
