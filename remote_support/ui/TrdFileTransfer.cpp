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

TrdFileTransfer::TrdFileTransfer(TRmtPFileTransfer* module, const std::string& user, QWidget* parent)
    : QWidget(parent), module_(module), user_(user) {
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
  cUserName = new QLabel(QString::fromStdString(user), bar);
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

  setAcceptDrops(true);
  if (QScreen* sc = QGuiApplication::primaryScreen())
    move(sc->geometry().right() - width() + 1, sc->geometry().top());
  connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(btnInbox, &QPushButton::clicked, this, [this] {
    if (module_)
      QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(module_->FileInboxPath)));
  });
  Prepare("(Init) ");
}

void TrdFileTransfer::Prepare(const QString& prefix) {
  setWindowTitle(prefix + QString::fromStdString(user_) + " - Files");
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

void TrdFileTransfer::Init() {
  myUI.Init();
  if (!prepared_) Prepare("(Init) ");
}

void TrdFileTransfer::Open() { Prepare(""); }

void TrdFileTransfer::Close() {
  myUI.Close();
  ShowState("Closed");
}

void TrdFileTransfer::ShowSend() {
  const TRmtTransferSide& t = myUI.Send;
  if (t.FirstTime) Pages->setCurrentIndex(0);
  lSendFileName->setText(t.FileCount >= 2
                             ? QString("[%1] %2").arg(t.FileCount).arg(QString::fromStdString(t.FileName))
                             : QString::fromStdString(t.FileName));
  lSendCurrent->setText(Kb(t.FileDone, t.FileSize));
  lSendTotal->setText(Kb(t.BytesPrepared, t.BytesTotal));
  lSendCompleted->setText(Kb(t.BytesComplete, t.BytesTotal));
  gSendCurrent->setValue(Part(t.FileDone, t.FileSize));
  gSendTotal->setValue(Part(t.BytesPrepared, t.BytesTotal));
  gSendCompleted->setValue(Part(t.BytesComplete, t.BytesTotal));
  const uint64_t now = TickCount();
  const QString speed = QString("Speed: %1 Kbps").arg(QLocale::c().toString(t.KBit(now)));
  if (t.FileCount > 0 || t.BytesComplete != t.BytesTotal) {
    lSendSpeed->setText(t.BytesComplete > 0 ? speed : QString());
    lSendTime->setText(t.BytesComplete > 0 ? "Estimated completion in " + QString::fromStdString(t.ETA(now))
                                           : QString());
  } else {
    for (QProgressBar* g : {gSendCurrent, gSendTotal, gSendCompleted}) Colour(g, "silver");
    lSendSpeed->setText(speed);
    lSendTime->setText("DONE");
  }
}

void TrdFileTransfer::ShowRecv() {
  const TRmtTransferSide& t = myUI.Recv;
  if (t.FirstTime) Pages->setCurrentIndex(1);
  lRecvFileName->setText(t.FileCount >= 2
                             ? QString("[%1] %2").arg(t.FileCount).arg(QString::fromStdString(t.FileName))
                             : QString::fromStdString(t.FileName));
  lRecvCurrent->setText(Kb(t.FileDone, t.FileSize));
  lRecvTotal->setText(Kb(t.BytesComplete, t.BytesTotal));
  gRecvCurrent->setValue(Part(t.FileDone, t.FileSize));
  gRecvTotal->setValue(Part(t.BytesComplete, t.BytesTotal));
  const uint64_t now = TickCount();
  const QString speed = QString("Speed: %1 Kbps").arg(QLocale::c().toString(t.KBit(now)));
  if (t.FileCount > 0 || t.BytesComplete != t.BytesTotal) {
    lRecvSpeed->setText(t.BytesComplete > 0 ? speed : QString());
    lRecvTime->setText(t.BytesComplete > 0 ? "Estimated completion in " + QString::fromStdString(t.ETA(now))
                                           : QString());
  } else {
    for (QProgressBar* g : {gRecvCurrent, gRecvTotal}) Colour(g, "silver");
    lRecvSpeed->setText(speed);
    lRecvTime->setText("DONE");
  }
}

void TrdFileTransfer::SendStart(const std::string& job, int64_t size) {
  myUI.SendStart(job, size, TickCount());
  ShowSend();
  myUI.Send.FirstTime = false;
}

void TrdFileTransfer::Send(const std::string& job, int64_t n) {
  myUI.SendData(job, n);
  ShowSend();
}

void TrdFileTransfer::SendUpdate() {
  myUI.SendUpdate();
  ShowSend();
  if (myUI.Send.FileCount == 0) myUI.Send.Reset();
}

void TrdFileTransfer::SendStop(const std::string& job, int64_t n) {
  myUI.SendStop(job, n);
  ShowSend();
}

void TrdFileTransfer::RecvStart(const std::string& job, int64_t size) {
  myUI.RecvStart(job, size, TickCount());
  ShowRecv();
  myUI.Recv.FirstTime = false;
}

void TrdFileTransfer::Recv(const std::string& job, int64_t n) {
  myUI.RecvData(job, n);
  ShowRecv();
}

void TrdFileTransfer::RecvStop(const std::string& job, int64_t n) {
  myUI.RecvStop(job, n);
  ShowRecv();
  if (myUI.Recv.FileCount == 0) myUI.Recv.Reset();
}

void TrdFileTransfer::SendFiles(const QStringList& paths) {
  if (!module_) {
    QApplication::beep();
    return;
  }
  for (const QString& p : paths)
    if (p.size() <= 1024) module_->Send(user_, p.toStdString());
}

void TrdFileTransfer::closeEvent(QCloseEvent* e) {
  // Cancelling: the partnership ends and its jobs are dropped.
  if (module_) module_->Close(user_);
  module_ = nullptr;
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
