/*
 * Runs the chat window: keys typed here collect in own_ and go out through Send, while the
 * callbacks set on myUI bring in what other participants do. With typing shown, each key is sent
 * at once; with typing hidden, only whole lines go out, plus one-byte marks for started and
 * emptied. Message decodes the same conventions into a live box per user, held in others_ from
 * Ensure to UserLeft. Finished lines pass through Write into History, and Commit then moves them
 * to a box's previous line.
 */
#include "remote_support/ui/TrdChatForm.h"

#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/portal/TAbsPortalClient.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QCloseEvent>

#include "common/ui/ORUQtText.h"

namespace {

// Limits only what a box displays; the history and the sent message get the full text.
constexpr int MaxShown = 2048;
const QColor Gray(0x80, 0x80, 0x80);
const QColor Maroon(0x80, 0, 0);
// Header colours of the participants' boxes, in turn.
const QColor HeaderColours[] = {QColor(0x80, 0, 0), QColor(0, 0, 0x80), QColor(0, 0x80, 0),
                                QColor(0x80, 0, 0x80), QColor(0, 0x80, 0x80)};

}  // namespace

TRdUserChatField::TRdUserChatField(const QString& name, const QColor& header, const QColor& body,
                                   QWidget* parent)
    : QWidget(parent), header_(header) {
  auto* l = new QVBoxLayout(this);
  l->setContentsMargins(0, 0, 0, 0);
  l->setSpacing(0);
  name_ = new QLabel(name, this);
  name_->setStyleSheet(
      QString("background: %1; color: white; font-size: 10pt; padding: 2px;").arg(header.name()));
  previousLine_ = new QLabel(this);
  previousLine_->setWordWrap(true);
  previousLine_->setStyleSheet(
      QString("background: %1; color: %2; padding: 4px;").arg(body.name(), header.name()));
  previousLine_->setVisible(false);
  currentLine_ = new QLabel(this);
  currentLine_->setWordWrap(true);
  // Plain text keeps tags in a chat line from being rendered as markup.
  currentLine_->setTextFormat(Qt::PlainText);
  previousLine_->setTextFormat(Qt::PlainText);
  currentLine_->setStyleSheet(QString("background: %1; color: black; padding: 4px;").arg(body.name()));
  l->addWidget(name_);
  l->addWidget(previousLine_);
  l->addWidget(currentLine_);
  Relayout();
}

void TRdUserChatField::SetText(const QString& t) {
  text_ = t;
  Relayout();
}

void TRdUserChatField::SetSuffix(const QString& s) {
  suffix_ = s;
  Relayout();
}

// Moves the line in progress to the previous line and starts an empty one. Committing an empty
// line hides the previous line; the suffix stays as it was.
void TRdUserChatField::Commit() {
  previous_ = text_;
  text_.clear();
  previousLine_->setText(previous_);
  previousLine_->setVisible(!previous_.isEmpty());
  Relayout();
}

QString TRdUserChatField::Shown() const { return text_ + suffix_; }

void TRdUserChatField::Relayout() { currentLine_->setText(Shown()); }

TrdChatForm::TrdChatForm(QWidget* parent) : QWidget(parent) {
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  resize(427, 414);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(3, 3, 3, 3);
  auto* bar = new QWidget(this);
  bar->setObjectName("chatTitle");
  bar->setStyleSheet("#chatTitle { background: #C0DCC1; }");
  bar->setFixedHeight(29);
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 2, 2);
  lblTitle = new QLabel(bar);
  btnToTop = new QPushButton("To Top", bar);
  btnMinimise = new QPushButton("_", bar);
  btnClose = new QPushButton("X", bar);
  btnMinimise->setFixedWidth(24);
  btnClose->setFixedWidth(24);
  btnMinimise->setToolTip("Minimise the chat window");
  btnMinimise->setFocusPolicy(Qt::TabFocus);
  btnClose->setFocusPolicy(Qt::TabFocus);
  btnClose->setToolTip("Leave the chat and close its window");
  barLayout->addWidget(lblTitle, 1);
  barLayout->addWidget(btnToTop);
  barLayout->addWidget(btnMinimise);
  barLayout->addWidget(btnClose);
  layout->addWidget(bar);

  History = new QTextEdit(this);
  History->setReadOnly(true);
  History->setFocusPolicy(Qt::StrongFocus);
  History->setToolTip("What was said; the menu key saves, loads or copies it");
  // Typing while the history has the focus goes to the typing box.
  History->installEventFilter(this);
  History->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(History, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu(this);
    menu.addAction("Save History", this, [this] {
      QFileDialog d(this, "Save History", QString(), "History(*.hst)");
      d.setAcceptMode(QFileDialog::AcceptSave);
      d.setDefaultSuffix("hst");
      if (d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty())
        SaveHistory(d.selectedFiles().first());
    });
    menu.addAction("Load History", this, [this] {
      const QString f = QFileDialog::getOpenFileName(this, "Load History", QString(), "History(*.hst)");
      if (!f.isEmpty()) LoadHistory(f);
    });
    menu.addAction("Copy to Clipboard", this,
                   [this] { QGuiApplication::clipboard()->setText(History->toPlainText()); });
    menu.exec(History->mapToGlobal(at));
  });
  layout->addWidget(History, 2);
  own_ = new TRdUserChatField(QString(), Gray, Qt::white, this);
  layout->addWidget(own_);

  auto* row = new QHBoxLayout;
  btnLock = new QPushButton("Lock Chat Boxes", this);
  btnHideHistory = new QPushButton("Hide History", this);
  btnClearHistory = new QPushButton("Clear History", this);
  btnTyping = new QPushButton("Hide my Typing", this);
  for (QPushButton* b : {btnLock, btnHideHistory, btnClearHistory, btnTyping}) row->addWidget(b);
  // Each command has a key of its own, which the typing box lets through.
  const struct {
    QPushButton* button;
    const char* keys;
    const char* tip;
  } commands[] = {{btnLock, "Alt+L", "Keep the participants' boxes where they are"},
                  {btnHideHistory, "Alt+H", "Hide or show the history"},
                  {btnClearHistory, "Alt+C", "Clear the history in this window"},
                  {btnTyping, "Alt+T", "Send each key as it is typed, or only whole lines"},
                  {btnToTop, "Alt+O", "Keep the chat window above the others, or not"}};
  for (const auto& c : commands) {
    // Reached by Tab, never taking the focus from the typing box by a click.
    c.button->setFocusPolicy(Qt::TabFocus);
    auto* shortcut = new QShortcut(QKeySequence(c.keys), this);
    QPushButton* button = c.button;
    // Going through click() lets the key run the same clicked handler as the mouse.
    connect(shortcut, &QShortcut::activated, button, [button] { button->click(); });
    button->setToolTip(QString("%1 (%2)").arg(c.tip, c.keys));
  }
  layout->addLayout(row);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  boxArea_ = new QWidget(scroll);
  boxes_ = new QVBoxLayout(boxArea_);
  // The stretch stays the last item and pushes the boxes to the top; Ensure inserts new ones just
  // before it.
  boxes_->addStretch();
  scroll->setWidget(boxArea_);
  layout->addWidget(scroll, 1);
  setFocusPolicy(Qt::StrongFocus);

  blink_ = new QTimer(this);
  blink_->setInterval(500);
  // Two blanks turn into a bar and a bar into two blanks, so the cursor blinks every 500 ms. In an
  // inactive window the test fails each time and the cursor stays blank.
  connect(blink_, &QTimer::timeout, this,
          [this] { own_->SetSuffix(isActiveWindow() && own_->Suffix() == "  " ? "|" : "  "); });
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnMinimise, &QPushButton::clicked, this, &QWidget::showMinimized);
  myUI.OnInit = [this](TRmtPChatUI*) { Init(); };
  myUI.OnOpen = [this](TRmtPChatUI*) { Open(); };
  myUI.OnClose = [this](TRmtPChatUI*) { Close("(Closed) "); };
  myUI.OnError = [this](TRmtPChatUI* ui) {
    // The link is cleared first because keyPressEvent refuses keys, with a beep, while Module() is
    // null.
    ui->SetModule(nullptr);
    Close("(DISCONNECTED) ");
  };
  myUI.OnLogOut = [this](TRmtPChatUI* ui) {
    ui->SetModule(nullptr);
    // This is QWidget's close(), which shuts the window through closeEvent; the capitalised Close
    // only marks the room as closed and empties the boxes.
    this->close();
  };
  myUI.OnUserJoined = [this](TRmtPChatUI* ui) { UserJoined(ui->Recv_User()); };
  myUI.OnUserLeft = [this](TRmtPChatUI* ui) { UserLeft(ui->Recv_User()); };
  myUI.OnMessage = [this](TRmtPChatUI* ui) { Message(ui->Recv_User(), ui->Recv_Message()); };
  connect(btnToTop, &QPushButton::clicked, this, [this] {
    const bool top = !(windowFlags() & Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowStaysOnTopHint, top);
    btnToTop->setText(top ? "Normal" : "To Top");
    // Changing window flags hides a visible widget in Qt, so it has to be shown again.
    show();
  });
  connect(btnLock, &QPushButton::clicked, this, [this] {
    locked_ = !locked_;
    btnLock->setText(locked_ ? "Unlock Boxes" : "Lock Chat Boxes");
  });
  connect(btnHideHistory, &QPushButton::clicked, this, [this] {
    History->setVisible(!History->isVisible());
    btnHideHistory->setText(History->isVisible() ? "Hide History" : "Show History");
  });
  connect(btnClearHistory, &QPushButton::clicked, this, [this] {
    History->clear();
    lastSpeaker_.clear();
  });
  // A line in progress must be finished before the mode changes, as the two modes have told the
  // others different things. If "hel" was typed openly, they already hold the letters and need
  // only "\r". If it was typed hidden, they have seen no text, so the whole "hel" is sent.
  connect(btnTyping, &QPushButton::clicked, this, [this] {
    const QString text = own_->Text();
    if (!typingHidden_) {
      if (!text.isEmpty()) {
        Write(ToQ(me_), text, Qt::black, Kind::Own);
        own_->Commit();
        Send("\r");
      }
    } else if (!text.isEmpty()) {
      Write(ToQ(me_), text, Qt::black, Kind::Own);
      Send(text.toStdString());
      own_->Commit();
    }
    typingHidden_ = !typingHidden_;
    btnTyping->setText(typingHidden_ ? "Show my Typing" : "Hide my Typing");
  });
}

// Appends to the end of the history through a cursor of its own, so the user's selection is not
// used. The speaker's name gets a line only when the speaker changes: two lines in a row from one
// user share one heading. Joined and left notices clear lastSpeaker_, so the next line spoken
// names its speaker again.
void TrdChatForm::Write(const QString& speaker, const QString& text, const QColor& colour, Kind kind) {
  QTextCursor c(History->document());
  c.movePosition(QTextCursor::End);
  auto line = [&](const QString& t, const QColor& col, bool bold) {
    QTextCharFormat f;
    f.setForeground(col);
    f.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    // A new block is opened only when something is there already, which avoids a blank first line.
    if (!History->document()->isEmpty()) c.insertBlock();
    c.insertText(t, f);
  };
  if (kind == Kind::Own || kind == Kind::Other) {
    if (speaker != lastSpeaker_) {
      lastSpeaker_ = speaker;
      line(speaker + ":", Gray, false);
    }
    line("   " + text, colour, kind == Kind::Other);
  } else {
    lastSpeaker_.clear();
    line(speaker + " " + text, colour, false);
  }
  History->ensureCursorVisible();
}

// Without a module or client, me_ keeps its earlier value. Message compares against me_ to drop
// the user's own messages, so it must be filled before any arrive.
void TrdChatForm::TakeNames() {
  room_ = myUI.UserName();
  if (TRmtPChat* m = myUI.Module())
    if (m->Client()) me_ = m->Client()->LoginUserName();
  own_->SetName(ToQ(me_));
}

void TrdChatForm::Init() {
  // A late Init must not put "(Init)" back into the title of an open room.
  if (opened_) return;
  TakeNames();
  setWindowTitle(QString("(Init) %1 - Chat").arg(ToQ(room_)));
  lblTitle->setText(QString("(Init) Chat - %1").arg(ToQ(room_)));
}

void TrdChatForm::Open() {
  TakeNames();
  if (QScreen* s = QGuiApplication::primaryScreen()) {
    const QRect r = s->geometry();
    // QRect::right() and bottom() are the last pixels, hence the +1. The window sits in the lower
    // right corner with 40 pixels free below: on a 1920 by 1080 screen, a 427 by 414 window goes
    // to (1493, 626).
    move(r.right() - width() + 1, r.bottom() - 40 - height() + 1);
  }
  setWindowTitle(QString("%1 - Chat").arg(ToQ(room_)));
  lblTitle->setText(QString("Chat - %1").arg(ToQ(room_)));
  lastSpeaker_.clear();
  colour_ = 0;
  // Keys typed before the room said it was open were sent: they stay.
  own_->SetSuffix("|");
  blink_->start();
  opened_ = true;
}

// Each UserLeft call removes its entry from others_, which ends the loop, and saves that user's
// unfinished text to the history. The local user's unfinished text is discarded. A minimised
// window is closed as well, while a visible one stays open for reading.
void TrdChatForm::Close(const QString& prefix) {
  setWindowTitle(prefix + ToQ(room_) + " - Chat");
  lblTitle->setText(prefix + "Chat - " + ToQ(room_));
  while (!others_.empty()) UserLeft(others_.begin()->first);
  own_->SetText("");
  own_->SetSuffix("  ");
  blink_->stop();
  opened_ = false;
  if (isMinimized()) close();
}

TRdUserChatField* TrdChatForm::Box(const std::string& user) const {
  const auto it = others_.find(user);
  return it == others_.end() ? nullptr : it->second;
}

// Moves a box up to the first box without text, never down. With A "hi", B empty and C empty, a
// message from C gives min(2, 1) = 1, so C lands above B. As the target is never below the box's
// own place, taking the box out first does not shift it.
void TrdChatForm::MoveUp(TRdUserChatField* box) {
  if (locked_) return;
  // Boxes with text in progress come first.
  int target = boxes_->indexOf(box);
  for (int i = 0; i < boxes_->count(); ++i) {
    auto* b = qobject_cast<TRdUserChatField*>(boxes_->itemAt(i)->widget());
    // The stretch item has no widget, so b is null there and is passed over.
    if (b && b->Text().isEmpty()) {
      target = std::min(target, i);
      break;
    }
  }
  boxes_->removeWidget(box);
  boxes_->insertWidget(target, box);
}

// Gives the user's box, creating it when needed, so a message from someone not yet announced also
// produces the JOINED line. That line is written once per box, not on later calls.
TRdUserChatField* TrdChatForm::Ensure(const std::string& user) {
  if (TRdUserChatField* b = Box(user)) {
    MoveUp(b);
    return b;
  }
  const QColor header = HeaderColours[colour_];
  // The 5 must match the number of entries in HeaderColours, or the index runs past the array or
  // skips colours.
  colour_ = (colour_ + 1) % 5;
  auto* b = new TRdUserChatField(ToQ(user), header, QColor(0xE0, 0xE0, 0xE0), boxArea_);
  b->SetSuffix("~");
  boxes_->insertWidget(boxes_->count() - 1, b);
  others_[user] = b;
  MoveUp(b);
  Write(ToQ(user), "has JOINED the Chat.", header, Kind::Joined);
  return b;
}

void TrdChatForm::UserJoined(const std::string& user) { Ensure(user); }

void TrdChatForm::UserLeft(const std::string& user) {
  TRdUserChatField* b = Box(user);
  if (!b) return;
  if (!b->Text().isEmpty()) Write(ToQ(user), b->Text(), b->Header(), Kind::Other);
  Write(ToQ(user), "has LEFT the Chat.", Maroon, Kind::Left);
  // Close passes a reference to the map's own key, so user must not be read after this erase.
  others_.erase(user);
  delete b;
}

// Decodes one message. A single byte 1 means typing has begun, a single byte 0 that it was given
// up, "\b" removes the last character, "\r" ends the line, one character is a key and anything
// longer is a whole line. So "h", "i", "\r" and a single "hi" both put "hi" in the history.
void TrdChatForm::Message(const std::string& user, const std::string& msg) {
  // The user's own lines were written to the history when typed; handling them again would show
  // them twice.
  if (user == me_) return;
  TRdUserChatField* b = Ensure(user);
  if (!isActiveWindow()) {
    if (isMinimized()) showNormal();
    raise();
    QApplication::beep();
  }
  const QString text = ToQ(msg);
  if (msg.size() == 1 && msg[0] == 1) {
    b->SetSuffix("Typing ...");
  } else if (msg.size() == 1 && msg[0] == 0) {
    b->SetSuffix("~");
  } else if (msg == "\b") {
    // On an empty text this is left(-1), which returns the whole string, still empty.
    b->SetText(b->Text().left(b->Text().size() - 1));
  } else if (msg == "\r") {
    if (!b->Text().isEmpty()) Write(ToQ(user), b->Text(), b->Header(), Kind::Other);
    b->Commit();
  } else if (text.size() == 1) {
    b->SetText(b->Text() + text);
  } else {
    b->SetSuffix("~");
    // Text typed openly before a whole line arrives becomes a line of its own. Paste relies on
    // this, as it sends no "\r" for the sender's unfinished text.
    if (!b->Text().isEmpty()) {
      Write(ToQ(user), b->Text(), b->Header(), Kind::Other);
      b->Commit();
    }
    b->SetText(text.size() > MaxShown ? text.left(MaxShown) + "..." : text);
    Write(ToQ(user), text, b->Header(), Kind::Other);
    b->Commit();
  }
}

void TrdChatForm::Send(const std::string& text) { myUI.Send(text); }

void TrdChatForm::closeEvent(QCloseEvent* e) {
  myUI.Close();
  QWidget::closeEvent(e);
}

// Leaves the box unchanged, so the caller must Commit afterwards and not before. sendWhole is for
// hidden typing; otherwise the letters have already gone out one by one.
void TrdChatForm::OwnLineDone(bool sendWhole) {
  if (own_->Text().isEmpty()) return;
  Write(ToQ(me_), own_->Text(), Qt::black, Kind::Own);
  if (sendWhole) Send(own_->Text().toStdString());
}

void TrdChatForm::Paste(const QString& clip) {
  QString text = clip;
  // One line end is dropped, either "\n" or "\r\n"; removing "\n" first exposes the "\r".
  if (text.endsWith('\n')) text.chop(1);
  if (text.endsWith('\r')) text.chop(1);
  if (text.isEmpty()) return;
  OwnLineDone(typingHidden_);
  own_->Commit();
  // A lone character would be taken by the receiver as a key and wait for "\r"; "a" becomes "a "
  // and counts as a whole line.
  if (text.size() == 1) text += ' ';
  own_->SetText(text.size() > MaxShown ? text.left(MaxShown) + " ..." : text);
  own_->Commit();
  Write(ToQ(me_), text, Qt::black, Kind::Own);
  Send(text.toStdString());
}

// Tab has to be caught here because QWidget::event uses it to change focus before keyPressEvent
// would see it. Esc and Ctrl+Tab move the focus forward, Ctrl+Shift+Tab backward.
bool TrdChatForm::event(QEvent* e) {
  if (e->type() == QEvent::KeyPress && hasFocus()) {
    auto* k = static_cast<QKeyEvent*>(e);
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (k->key() == Qt::Key_Escape || (ctrl && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab))) {
      focusNextPrevChild(k->key() != Qt::Key_Backtab && !(k->modifiers() & Qt::ShiftModifier));
      return true;
    }
    if (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) return true;  // kept by the box
  }
  return QWidget::event(e);
}

bool TrdChatForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == History && e->type() == QEvent::KeyPress) {
    auto* k = static_cast<QKeyEvent*>(e);
    // Only keys that edit or enter text are taken over. Arrows, paging and Ctrl+C fail the test
    // and keep working in the history.
    const bool typing = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter ||
                        k->key() == Qt::Key_Backspace || k->matches(QKeySequence::Paste) ||
                        (!(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) &&
                         !k->text().isEmpty() && k->text().at(0).unicode() >= 32);
    if (typing) {
      setFocus();
      // The event was addressed to the history, so it is handed on directly; returning true then
      // keeps the history from handling it too.
      keyPressEvent(k);
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TrdChatForm::keyPressEvent(QKeyEvent* e) {
  e->accept();
  if (!myUI.Module()) {
    QApplication::beep();
    return;
  }
  if (History->hasFocus()) setFocus();
  if (e->matches(QKeySequence::Paste)) {
    Paste(QGuiApplication::clipboard()->text());
    return;
  }
  if (e->key() == Qt::Key_Backspace) {
    if (own_->Text().isEmpty()) return;
    own_->SetText(own_->Text().left(own_->Text().size() - 1));
    if (!typingHidden_)
      Send("\b");
    else if (own_->Text().isEmpty())
      Send(std::string(1, '\0'));
    return;
  }
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // The order matters: OwnLineDone reads the text that Commit clears. With typing shown, "\r"
    // goes out even for an empty line.
    OwnLineDone(typingHidden_);
    own_->Commit();
    if (!typingHidden_) Send("\r");
    return;
  }
  const QString t = e->text();
  // Control codes are dropped, so a key such as Ctrl+A, whose text is character 1, cannot be sent
  // as the typing mark.
  if (t.isEmpty() || t.at(0).unicode() < 32) return;
  // Read before the key is added: with typing hidden, only the first key of a line sends the mark.
  // After backspacing to nothing, the next key counts as first again.
  const bool first = own_->Text().isEmpty();
  own_->SetText(own_->Text() + t);
  if (!typingHidden_)
    Send(t.toStdString());
  else if (first)
    Send(std::string(1, '\1'));
}

void TrdChatForm::SaveHistory(const QString& fileName) const {
  QFile f(fileName);
  if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(History->toHtml().toUtf8());
}

// Replaces the whole history rather than adding to it; a file that cannot be opened leaves the
// history as it is.
void TrdChatForm::LoadHistory(const QString& fileName) {
  QFile f(fileName);
  if (f.open(QIODevice::ReadOnly)) History->setHtml(QString::fromUtf8(f.readAll()));
}
