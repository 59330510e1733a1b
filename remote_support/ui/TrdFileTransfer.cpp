/*
 * Builds and drives the window that shows one partner's file transfers. Events from myUI reach
 * lambdas set in the constructor: opening ones lead to Prepare, closing and error ones to
 * ShowState, and transfer events to ShowSide, which redraws a whole tab from myUI's Send_ or Recv_
 * record. Files go the other way, from a drop or the file chooser through SendFiles into myUI. The
 * prepared_ flag links the two state methods: Prepare sets it and ShowState clears it, so that a
 * later OnInit resets the window only when it has to.
 */
#include "remote_support/ui/TrdFileTransfer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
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

#include <algorithm>
#include <vector>

#include "platform/Clock.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"

namespace {

// The range of 10000 must match the scale that Part returns; changing one without the other makes
// the bars fill wrongly.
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

// Turns a byte count into a gauge position, in hundredths of a percent: 512 of 2048 bytes is 0.25,
// which gives 2500. The division is done in double because an integer division would give 0 until
// the job was complete. A total of zero or less gives 0 and avoids dividing by zero.
int Part(int64_t done, int64_t of) {
  return of > 0 ? static_cast<int>(static_cast<double>(done) / of * 10000) : 0;
}

// A figure's row: its label, its value and, when it has one, its gauge.
void AddRow(QGridLayout* grid, const char* caption, QLabel* value, QProgressBar* gauge = nullptr) {
  // The row number is read once, before anything is added, because adding the label makes rowCount
  // grow and would push the value onto the next row.
  const int row = grid->rowCount();
  auto* label = new QLabel(caption, grid->parentWidget());
  label->setStyleSheet("color: grey;");
  grid->addWidget(label, row, 0);
  // A value without a gauge spans both remaining columns, so a file name gets the room a bar would
  // have used.
  grid->addWidget(value, row, 1, 1, gauge ? 1 : 2);
  if (gauge) grid->addWidget(gauge, row, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(2, 1);
}

// Byte counts are shown in units of 1024 and rounded to whole numbers, so 3072 and 10240 read "3 /
// 10 KB". The C locale keeps the digits the same whatever the user's language.
QString Kb(int64_t a, int64_t b) {
  const QLocale c = QLocale::c();
  return c.toString(a / 1024.0, 'f', 0) + " / " + c.toString(b / 1024.0, 'f', 0) + " KB";
}

}  // namespace

TrdFileTransfer::TrdFileTransfer(QWidget* parent) : QWidget(parent) {
  setWindowTitle("File Transfer");
  // Frameless means the window system draws no title bar, so the bar built below has to supply the
  // title and the minimise and close buttons.
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(274, 214);  // room for where INBOX is, when no file manager opens it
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
  auto* s = new QGridLayout(send);
  s->setVerticalSpacing(2);
  lSendFileName = new QLabel(send);
  lSendCurrent = new QLabel(send);
  gSendCurrent = Gauge(send);
  lSendTotal = new QLabel(send);
  gSendTotal = Gauge(send);
  lSendCompleted = new QLabel(send);
  gSendCompleted = Gauge(send);
  lSendSpeed = new QLabel(send);
  lSendTime = new QLabel(send);
  // Each figure says what it counts: the current file, the whole job, what the partner has.
  AddRow(s, "File:", lSendFileName);
  AddRow(s, "This file:", lSendCurrent, gSendCurrent);
  AddRow(s, "All files:", lSendTotal, gSendTotal);
  AddRow(s, "Delivered:", lSendCompleted, gSendCompleted);
  s->addWidget(lSendSpeed, s->rowCount(), 0, 1, 3);
  s->addWidget(lSendTime, s->rowCount(), 0, 1, 3);
  Pages->addTab(send, "Sending");
  auto* recv = new QWidget(Pages);
  auto* r = new QGridLayout(recv);
  r->setVerticalSpacing(2);
  lRecvFileName = new QLabel(recv);
  lRecvCurrent = new QLabel(recv);
  gRecvCurrent = Gauge(recv);
  lRecvTotal = new QLabel(recv);
  gRecvTotal = Gauge(recv);
  lRecvSpeed = new QLabel(recv);
  lRecvTime = new QLabel(recv);
  btnInbox = new QPushButton("INBOX", recv);
  btnInbox->setToolTip("Open the folder that received files go into");
  lInbox = new QLabel(recv);
  lInbox->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Stays hidden until OpenInbox fails to open the folder and has a path to show.
  lInbox->setVisible(false);
  AddRow(r, "File:", lRecvFileName);
  AddRow(r, "This file:", lRecvCurrent, gRecvCurrent);
  AddRow(r, "All files:", lRecvTotal, gRecvTotal);
  r->addWidget(lRecvSpeed, r->rowCount(), 0, 1, 3);
  r->addWidget(lRecvTime, r->rowCount(), 0, 1, 3);
  const int last = r->rowCount();
  r->addWidget(btnInbox, last, 0);
  r->addWidget(lInbox, last + 1, 0, 1, 3);
  Pages->addTab(recv, "Receiving");
  layout->addWidget(Pages, 1);
  auto* dropRow = new QHBoxLayout;
  dropRow->setContentsMargins(4, 0, 4, 4);
  auto* drop = new QLabel("Drop files here from your file manager", this);
  drop->setWordWrap(true);
  btnSendFile = new QPushButton("Send file\u2026", this);
  btnSendFile->setToolTip("Choose files to send to this supporter");
  dropRow->addWidget(drop, 1);
  dropRow->addWidget(btnSendFile);
  layout->addLayout(dropRow);
  // Both of these are replaceable function fields, and these are their defaults. SendFiles and
  // OpenInbox contain no dialog or desktop call of their own.
  ChooseFiles = [](QWidget* parent) { return QFileDialog::getOpenFileNames(parent, "Send file"); };
  OpenFolder = [](const QString& folder) { return QDesktopServices::openUrl(QUrl::fromLocalFile(folder)); };
  // A cancelled dialog returns an empty list, so nothing is sent. The test guards against
  // ChooseFiles having been set to an empty function, which would throw when called.
  connect(btnSendFile, &QPushButton::clicked, this, [this] {
    if (ChooseFiles) SendFiles(ChooseFiles(this));
  });

  // Long names and reasons are cut to the window, not the window widened.
  for (QLabel* l : {lSendFileName, lSendSpeed, lRecvFileName, lRecvSpeed})
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  // Without this Qt delivers no drag or drop events, and the two handlers at the end would not
  // run.
  setAcceptDrops(true);
  // Places the window in the top right corner of the primary screen. QRect's right() is the last
  // pixel inside, hence the + 1: on a screen 1920 wide starting at 0, 1919 - 274 + 1 is 1646, and
  // the window ends exactly at 1920.
  if (QScreen* sc = QGuiApplication::primaryScreen())
    move(sc->geometry().right() - width() + 1, sc->geometry().top());
  connect(minimise, &QPushButton::clicked, this, &QWidget::showMinimized);
  connect(close, &QPushButton::clicked, this, &QWidget::close);
  connect(btnInbox, &QPushButton::clicked, this, [this] { OpenInbox(); });
  // The constructor's own Prepare has already set prepared_, so this resets the window only after
  // ShowState has cleared the flag.
  myUI.OnInit = [this](TRmtPFileTransferUI*) {
    if (!prepared_) Prepare("(Init) ");
  };
  // Opening resets the window whatever the flag says, so old figures and the "(Init) " prefix go
  // and the partner's name is read again.
  myUI.OnOpen = [this](TRmtPFileTransferUI*) { Prepare(""); };
  myUI.OnClose = [this](TRmtPFileTransferUI*) { ShowState("Closed"); };
  // The module is unlinked before the state is shown. From then on SendFiles beeps and OpenInbox
  // returns at once, while the window stays open with its last figures unless it is minimised.
  myUI.OnError = [this](TRmtPFileTransferUI* ui) {
    ui->SetModule(nullptr);
    ShowState("DISCONNECTED");
  };
  myUI.OnLogOut = [this](TRmtPFileTransferUI* ui) {
    ui->SetModule(nullptr);
    this->close();
  };
  // One handler serves all the sending events, since ShowSide redraws everything from the record
  // and need not know which event came.
  for (auto* e : {&myUI.OnSendStart, &myUI.OnSend, &myUI.OnSendUpdate, &myUI.OnSendStop, &myUI.OnSendFailed})
    *e = [this](TRmtPFileTransferUI*) { ShowSend(); };
  for (auto* e : {&myUI.OnRecvStart, &myUI.OnRecv, &myUI.OnRecvStop, &myUI.OnRecvFailed})
    *e = [this](TRmtPFileTransferUI*) { ShowRecv(); };
  // Runs last because it writes to labels and gauges that must exist by now.
  Prepare("(Init) ");
}

// Returns the window to its starting look: idle texts, empty gauges and the normal colours, which
// undo the maroon or silver left by an earlier job or state.
void TrdFileTransfer::Prepare(const QString& prefix) {
  const QString user = QString::fromStdString(myUI.UserName());
  setWindowTitle(prefix + user + " - Files");
  cUserName->setText(user);
  cTitleBar->setText(prefix + "Files");
  ShowIdle();
  for (QProgressBar* g : {gSendCurrent, gSendTotal, gSendCompleted, gRecvCurrent, gRecvTotal}) g->setValue(0);
  Colour(gSendCurrent, "navy");
  Colour(gSendTotal, "teal");
  Colour(gSendCompleted, "green");
  Colour(gRecvCurrent, "navy");
  Colour(gRecvTotal, "green");
  prepared_ = true;
}

void TrdFileTransfer::ShowIdle() {
  lSendFileName->setText("Nothing sent yet");
  lRecvFileName->setText("Nothing received yet");
  for (QLabel* l : {lSendCurrent, lSendTotal, lSendCompleted, lRecvCurrent, lRecvTotal}) l->setText("none");
  for (QLabel* l : {lSendSpeed, lRecvSpeed, lSendTime, lRecvTime}) l->clear();
}

// Runs from the INBOX button and also when a received job finishes. It needs a linked module,
// since the folder's path comes from there.
void TrdFileTransfer::OpenInbox() {
  TRmtPFileTransfer* m = myUI.Module();
  if (!m) return;
  const QString inbox = QDir::toNativeSeparators(QString::fromStdString(m->FileInboxPath));
  // Creates the folder with any missing parents, so the button also works before the first file
  // has arrived. An existing folder is left as it is.
  QDir().mkpath(inbox);
  // An unset OpenFolder counts as not opened, so the path is then shown in the window.
  const bool opened = OpenFolder && OpenFolder(inbox);
  // Without a file manager the user still learns where the files are.
  const QString where = "No file manager opened INBOX. It is in " + inbox;
  lInbox->setText(
      opened ? QString()
             : lInbox->fontMetrics().elidedText(where, Qt::ElideMiddle, std::max(80, Pages->width() - 24)));
  // The label's text may be shortened in the middle to fit, with 80 pixels as the least width, so
  // the tooltip carries the full path.
  lInbox->setToolTip(where);
  lInbox->setVisible(!opened);
  if (!opened)
    RmtTransportLog("FILES > INBOX not opened: no file manager answered for " + inbox.toStdString());
}

// Marks both directions as stopped, but leaves file names, byte counts and gauge positions so the
// user can see how far the job got.
void TrdFileTransfer::ShowState(const QString& text) {
  cTitleBar->setText("(" + text + ")");
  for (QProgressBar* g : {gSendCurrent, gSendTotal, gSendCompleted, gRecvCurrent, gRecvTotal})
    Colour(g, "maroon");
  lSendSpeed->setText(text);
  lRecvSpeed->setText(text);
  lSendTime->setText("---");
  lRecvTime->setText("---");
  // Lets the next OnInit call Prepare again.
  prepared_ = false;
  // A minimised window closes itself here, which runs closeEvent; a visible one stays so that the
  // reason can be read.
  if (isMinimized()) close();
}

void TrdFileTransfer::ShowSide(const TRmtTransferSide& t, bool sending) {
  QLabel* name = sending ? lSendFileName : lRecvFileName;
  QLabel* speedLabel = sending ? lSendSpeed : lRecvSpeed;
  QLabel* time = sending ? lSendTime : lRecvTime;
  // The order matters below: 0 is the current file, 1 the whole job and 2 the delivered part.
  // Index 2 exists for sending only, so each use of it is guarded by sending.
  const std::vector<QProgressBar*> gauges =
      sending ? std::vector<QProgressBar*>{gSendCurrent, gSendTotal, gSendCompleted}
              : std::vector<QProgressBar*>{gRecvCurrent, gRecvTotal};
  // A job's first report brings its tab to the front and restores the colours that an earlier
  // finished or failed job had changed.
  if (t.FirstTime) {
    Pages->setCurrentIndex(sending ? 0 : 1);
    Colour(gauges[0], "navy");
    Colour(gauges[1], sending ? "teal" : "green");
    if (sending) Colour(gauges[2], "green");
  }
  // With two or more files the count comes first, as in "[3] plan.pdf". The name is filled in
  // last, so a percent sign in it is not taken for a placeholder.
  name->setText(t.FileCount >= 2 ? QString("[%1] %2").arg(t.FileCount).arg(QString::fromStdString(t.FileName))
                                 : QString::fromStdString(t.FileName));
  (sending ? lSendCurrent : lRecvCurrent)->setText(Kb(t.FileDone, t.FileSize));
  gauges[0]->setValue(Part(t.FileDone, t.FileSize));
  // Sending measures two things against the same total. With 4096000 bytes in all, 3072000
  // prepared and 1024000 complete, the gauges stand at 7500 and 2500.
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
  // A job counts as running while files remain or the bytes do not add up. Both are tested because
  // a job of empty files has equal byte counts, 0 and 0, before it is over. Speed and time stay
  // blank until some bytes are complete.
  if (t.FileCount > 0 || t.BytesComplete != t.BytesTotal) {
    speedLabel->setText(t.BytesComplete > 0 ? speed : QString());
    time->setText(t.BytesComplete > 0 ? "Estimated completion in " + QString::fromStdString(t.ETA(now))
                                      : QString());
  } else if (t.Failed > 0) {
    // A refused or failed job is never shown as done.
    for (QProgressBar* g : gauges) Colour(g, "maroon");
    const QString why = QString::fromStdString(t.FailedWhy);
    // The reason is cut to the label's present width, and the tooltip keeps it whole.
    speedLabel->setText(speedLabel->fontMetrics().elidedText(why, Qt::ElideRight, speedLabel->width()));
    speedLabel->setToolTip(why);
    time->setText("FAILED");
  } else {
    for (QProgressBar* g : gauges) Colour(g, "silver");
    speedLabel->setText(speed);
    time->setText("DONE");
    // Received files are shown where they went.
    if (!sending) OpenInbox();
  }
}

void TrdFileTransfer::ShowSend() { ShowSide(myUI.Send_, true); }

void TrdFileTransfer::ShowRecv() { ShowSide(myUI.Recv_, false); }

// Without a module nothing can be sent, so the user hears a beep and the paths are dropped.
void TrdFileTransfer::SendFiles(const QStringList& paths) {
  if (!myUI.Module()) {
    QApplication::beep();
    return;
  }
  // The limit counts QString's UTF-16 units, before the conversion to UTF-8. A longer path is
  // passed over and the others still go.
  for (const QString& p : paths)
    if (p.size() <= 1024) myUI.Send(p.toStdString());
}

void TrdFileTransfer::closeEvent(QCloseEvent* e) {
  // Cancelling: the partnership ends and its jobs are dropped.
  myUI.Close();
  // Comes after Close, so that Close runs while any link to the module is still in place.
  myUI.SetModule(nullptr);
  e->accept();
}

// Any URL is accepted at this stage; dropEvent sorts out which ones are local files.
void TrdFileTransfer::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

// Web addresses and other remote URLs are left out, so a drop of only those sends nothing.
void TrdFileTransfer::dropEvent(QDropEvent* e) {
  QStringList paths;
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  SendFiles(paths);
  e->acceptProposedAction();
}
