/*
 * Runs the window of a remote-support host: it takes a login through a gateway, shows who has
 * joined and lets the local user answer connect requests, send files and end the session. The
 * constructor builds the widgets, sets up the client and its three modules, binds the callbacks
 * and only then loads settings, because the later steps use what the earlier ones made. Login
 * starts an attempt; the client's callbacks then carry the window to the hosting page, or back to
 * the setup page on logout or failure. loginPending_, keepTrying_ and the two timers tie these
 * paths together: one timer watches the session's end, the other starts a new attempt after a
 * failure.
 */
#include "remote_support/ui/TSupportHostMainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include <sys/resource.h>

#include "common/ui/ORUQtText.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"
#include "remote_support/RmtConvert.h"
#include "remote_support/gateway/RmtTransportLog.h"
#include "remote_support/host/RmtKeyring.h"
#include "remote_support/host/RmtWindowPosition.h"
#include "remote_support/portal/RmtHostSettings.h"
#include "remote_support/ui/TrdClientSettings.h"
#include "remote_support/ui/TrdHostSettings.h"
#include "remote_support/ui/TrdChatForm.h"

namespace {

const char StartText[] = "Click \"START\" to log in and start Hosting.";
const char NoGateway[] = "< Click to set up connection >";

// The three kinds that LoadHostSettings reads with AsString; a start password stored as another
// kind is ignored.
bool IsTextValue(TRmtValueKind k) {
  return k == TRmtValueKind::String || k == TRmtValueKind::Text || k == TRmtValueKind::WideString;
}

// A 14-pixel square with a corner radius of 7 is drawn as a circle. It stays silver until Light()
// first colours it.
QLabel* MakeLight(QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setFixedSize(14, 14);
  l->setStyleSheet("border-radius: 7px; background: silver; border: 1px solid black;");
  return l;
}

}  // namespace

TSupportHostMainForm::TSupportHostMainForm(const Options& options, QWidget* parent)
    : QWidget(parent), options_(options) {
  setWindowTitle("ORU Remote Support");
  setWindowFlags(Qt::FramelessWindowHint | Qt::Window);
  setAcceptDrops(false);
  // Must come before BindEvents, which connects the widgets made here and would otherwise be
  // handed null pointers.
  BuildWindow();

  client_.SetUserVisible(true);
  client_.GwStoreParams = true;
  client_.AutoSyncEvents = true;
  client_.SetDataEncrypt(16);
  client_.SetDataForceEncrypt(true);
  client_.RetryOtherCalls = 5;
  client_.MultiThreaded = true;
  files_.BeTheHost = true;
  files_.GwStoreParams = true;
  files_.FileInboxPath = options_.InboxPath;
  files_.SetClient(&client_);
  chat_.BeTheHost = true;
  chat_.GwStoreParams = true;
  chat_.SetClient(&client_);
  desktop_.GwStoreParams = true;
  desktop_.SetClient(&client_);
  desktop_.SetFileTransfer(&files_);
  BindEvents();

  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->geometry();
    // Centres the window on the primary screen: at 1920 by 1080 the 273 by 406 window goes to
    // (823, 337). LoadHostSettings runs later, so a saved position replaces this one.
    move((r.width() - width()) / 2, (r.height() - height()) / 2);
  }
  LoadHostSettings();
  // The client already holds the loaded name and password. Filling the fields fires textChanged,
  // whose handlers write the same text back to the client, trimmed.
  eUserName->setText(ToQ(client_.LoginUserName()));
  ePassword->setText(ToQ(client_.LoginPassword()));
  // The zero timer holds this back until the event loop runs, after the constructor is done.
  // keepTrying_ is set even when the login is already under way, so a later failure that is not
  // fatal is followed by a new attempt.
  if (options_.Unattended)
    QTimer::singleShot(0, this, [this] {
      autoMinimise_ = true;
      keepTrying_ = true;
      // Started with the address too, the login is under way already.
      if (!loginPending_) Login(true);
    });
}

TSupportHostMainForm::~TSupportHostMainForm() {
  // Questions and partner windows go while the client and the modules they work with still exist.
  // The partner windows have no parent, so nothing else deletes them; a window already closed has
  // left a null QPointer, and deleting null does nothing.
  DropQuestions();
  for (auto& form : chatForms_) delete form;
  for (auto& [user, form] : fileForms_) delete form;
  TimerCount->stop();
  retry_->stop();
  // These handlers capture this window and touch its widgets, so they are taken off before the
  // client is shut down below; a logout during destruction then no longer reaches them.
  client_.OnLogIn = nullptr;
  client_.OnLogOut = nullptr;
  client_.OnParams = nullptr;
  client_.OnStart = nullptr;
  client_.OnError = nullptr;
  client_.OnFatalError = nullptr;
  client_.OnStatusGet = nullptr;
  client_.OnStatusPut = nullptr;
  // Members are destroyed in reverse order of declaration: desktop_ goes first, then chat_, files_
  // and client_. The link to files_ is cut here, and the client is stopped while its modules are
  // all still there.
  desktop_.SetFileTransfer(nullptr);
  client_.SetActive(false);
  client_.DisconnectAndWait();
}

void TSupportHostMainForm::BuildWindow() {
  setFixedSize(273, 406);
  QFont small = font();  // the window is laid out for 8-point text
  small.setPointSize(8);
  setFont(small);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  auto* bar = new QWidget(this);
  bar->setObjectName("pTitlebar");
  bar->setFixedHeight(28);
  bar->setAutoFillBackground(true);
  bar->setStyleSheet("#pTitlebar { background: rgb(166, 202, 241); }");
  auto* barLayout = new QHBoxLayout(bar);
  barLayout->setContentsMargins(4, 2, 2, 2);
  barLayout->setSpacing(3);
  cTitleBar = new QLabel("ORU Remote Support", bar);
  cTitleBar->setStyleSheet("font-weight: bold;");
  auto* version = new QLabel("v1.00", bar);
  version->setStyleSheet("font-weight: bold; color: maroon;");
  btnMinimize = new QPushButton("Minimize", bar);
  btnClose = new QPushButton("X", bar);
  btnClose->setStyleSheet("font-weight: bold;");
  btnClose->setFixedWidth(22);
  btnClose->setToolTip("Close the host");
  btnMinimize->setToolTip("Hide the host in the system tray");
  btnMinimize->setStyleSheet("padding: 1px 3px;");
  // The word's own width plus 10 pixels, of which the style's padding takes 6 (3 on each side).
  btnMinimize->setFixedWidth(btnMinimize->fontMetrics().horizontalAdvance("Minimize") + 10);
  // The title gives way (elided) before it runs into the version.
  cTitleBar->setMinimumWidth(0);
  cTitleBar->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  barLayout->addWidget(cTitleBar, 1);
  barLayout->addWidget(version);
  barLayout->addWidget(btnMinimize);
  barLayout->addWidget(btnClose);
  outer->addWidget(bar);

  Pages = new QStackedWidget(this);
  tsSetup = new QWidget(Pages);
  auto* setup = new QVBoxLayout(tsSetup);
  setup->addWidget(new QLabel("Gateway", tsSetup));
  btnGateway = new QPushButton(NoGateway, tsSetup);
  btnGateway->setToolTip("Set the gateway to connect to");
  setup->addWidget(btnGateway);
  setup->addWidget(new QLabel("Username", tsSetup));
  eUserName = new QLineEdit(tsSetup);
  eUserName->setToolTip("Your user name on the gateway");
  setup->addWidget(eUserName);
  setup->addWidget(new QLabel("Password", tsSetup));
  auto* pwRow = new QHBoxLayout;
  ePassword = new QLineEdit(tsSetup);
  ePassword->setEchoMode(QLineEdit::Password);
  ePassword->setToolTip("Your password on the gateway; Return starts");
  xSavePassword = new QCheckBox("Save", tsSetup);
  xSavePassword->setToolTip("Check this box if you want your password to be saved for the next time");
  pwRow->addWidget(ePassword);
  pwRow->addWidget(xSavePassword);
  setup->addLayout(pwRow);
  xAdvanced = new QCheckBox("Change Settings", tsSetup);
  xAdvanced->setToolTip("Check this box if you want to change settings before you start hosting");
  xAutoConnect = new QCheckBox("Auto Re-Login", tsSetup);
  xAutoConnect->setToolTip(
      "Check thix box if you want to be logged in automatically after any kind of connection problems");
  setup->addWidget(xAdvanced);
  setup->addWidget(xAutoConnect);
  btnLogin = new QPushButton("START", tsSetup);
  btnLogin->setFixedSize(73, 41);
  btnLogin->setToolTip("Log in to the gateway and start hosting");
  btnLogin->setDefault(true);
  // Keyboard focus on START is drawn plainly, whatever the style.
  btnLogin->setStyleSheet("QPushButton:focus { border: 2px solid palette(highlight); border-radius: 3px; }");
  setup->addWidget(btnLogin, 0, Qt::AlignRight);
  setup->addStretch();
  Pages->addWidget(tsSetup);

  tsHosting = new QWidget(Pages);
  auto* hosting = new QVBoxLayout(tsHosting);
  auto* usersRow = new QHBoxLayout;
  usersRow->addWidget(new QLabel("Users connected to this Host:", tsHosting));
  sStatus1 = MakeLight(tsHosting);
  sStatus2 = MakeLight(tsHosting);
  usersRow->addWidget(sStatus1);
  usersRow->addWidget(sStatus2);
  hosting->addLayout(usersRow);
  eConnected = new QListWidget(tsHosting);
  hosting->addWidget(eConnected);
  auto* prioRow = new QHBoxLayout;
  prioRow->addWidget(new QLabel("Priority:", tsHosting));
  cPriority = new QComboBox(tsHosting);
  cPriority->addItems({"HIGH", "NORMAL", "LOW"});
  cPriority->setCurrentIndex(1);
  cPriority->setToolTip("How much processor time the host takes beside your programs");
  prioRow->addWidget(cPriority);
  hosting->addLayout(prioRow);
  auto* sendRow = new QHBoxLayout;
  pSendFiles = new QLabel("Drop files here from your file manager", tsHosting);
  pSendFiles->setWordWrap(true);
  pSendFiles->setStyleSheet("background: teal; color: white; padding: 3px;");
  pSendFiles->setToolTip("Files and folders dropped here go to the supporter who last used the mouse");
  // The drop panel and the button beside it stay hidden until the first desktop user joins; see
  // UserJoined.
  pSendFiles->setVisible(false);
  btnSendFile = new QPushButton("Send file\u2026", tsHosting);
  btnSendFile->setToolTip("Choose files to send to the supporter who last used the mouse");
  btnSendFile->setVisible(false);
  sendRow->addWidget(pSendFiles, 1);
  sendRow->addWidget(btnSendFile);
  hosting->addLayout(sendRow);
  auto* buttons = new QHBoxLayout;
  btnLogout = new QPushButton("LOG OUT", tsHosting);
  btnSettings = new QPushButton("Change Settings", tsHosting);
  btnSettings->setDefault(true);
  btnLogout->setToolTip("End the session and log out of the gateway");
  btnSettings->setToolTip("Who may connect and what they may do");
  buttons->addWidget(btnLogout);
  buttons->addWidget(btnSettings);
  hosting->addLayout(buttons);
  Pages->addWidget(tsHosting);
  Pages->setCurrentWidget(tsSetup);
  outer->addWidget(Pages, 1);

  lblStatus = new QLabel(StartText, this);
  lblStatus->setObjectName("lblStatus");
  lblStatus->setAlignment(Qt::AlignCenter);
  lblStatus->setWordWrap(true);
  lblStatus->setFixedHeight(33);
  lblStatus->setStyleSheet("#lblStatus { background: grey; color: white; }");
  outer->addWidget(lblStatus);

  TimerCount = new QTimer(this);
  // Each tick refreshes the title and checks the session's end, so the end is noticed up to about
  // 3 seconds late.
  TimerCount->setInterval(3000);
  retry_ = new QTimer(this);
  retry_->setSingleShot(true);
  tray_ = new QSystemTrayIcon(this);
  tray_->setToolTip("RMT Host");
  tray_->setIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
}

void TSupportHostMainForm::BindEvents() {
  connect(btnLogin, &QPushButton::clicked, this, [this] { Login(true); });
  connect(btnLogout, &QPushButton::clicked, this, [this] { Logout(); });
  connect(btnSettings, &QPushButton::clicked, this, [this] { ShowHostSettings(); });
  connect(btnGateway, &QPushButton::clicked, this, [this] {
    // The connection is brought down before the gateway dialog opens, so address and port are not
    // edited under a running session.
    CloseSettings();
    client_.DisconnectAndWait();
    if (TrdClientSettings::Execute(client_, this)) {
      UpdateGatewayCaption();
      // An address without a port, or a port without an address, is not written to the settings
      // file from here.
      if (!client_.GateAddr().empty() && !client_.GatePort().empty()) SaveHostSettings();
    }
  });
  connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
  connect(btnMinimize, &QPushButton::clicked, this, [this] {
    HideToTray();
    showMinimized();
  });
  connect(TimerCount, &QTimer::timeout, this, [this] { TimerTick(); });
  connect(retry_, &QTimer::timeout, this, [this] { TryAgain(); });
  // Looked up at each click, so a replacement set after construction takes effect. A cancelled
  // dialog gives an empty list, and no file is sent.
  ChooseFiles = [](QWidget* parent) { return QFileDialog::getOpenFileNames(parent, "Send file"); };
  connect(btnSendFile, &QPushButton::clicked, this, [this] {
    if (ChooseFiles) SendDroppedFiles(ChooseFiles(this));
  });
  // Return or Enter in the login fields starts, as START does.
  for (QLineEdit* e : {eUserName, ePassword})
    connect(e, &QLineEdit::returnPressed, this, [this] {
      if (btnLogin->isEnabled()) btnLogin->click();
    });
  connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger || r == QSystemTrayIcon::Context) {
      RestoreFromTray();
      raise();
      activateWindow();
    }
  });
  // The client's copy of name and password follows each edit, so Login and SaveHostSettings read
  // the client and not the fields. Blanks at either end are cut off.
  connect(eUserName, &QLineEdit::textChanged, this,
          [this](const QString& t) { client_.SetLoginUserName(t.trimmed().toStdString()); });
  connect(ePassword, &QLineEdit::textChanged, this,
          [this](const QString& t) { client_.SetLoginPassword(t.trimmed().toStdString()); });
  // Ticking the box starts the login at once. The signal is clicked, not toggled, so when OnParams
  // unticks the box in code this handler does not run again.
  connect(xAdvanced, &QCheckBox::clicked, this, [this](bool on) {
    if (on) {
      btnLogin->setText("Settings");
      Status("Click \"Settings\" to change Host settings.");
      Login(true);
    } else {
      btnLogin->setText("START");
      IdleStatus();
    }
  });
  // Maps the list to nice values, where a lower number means more processor time: HIGH is -5,
  // NORMAL 0, LOW 19. BuildWindow selects NORMAL before this is connected, so the priority is left
  // alone until the user picks another entry.
  connect(cPriority, &QComboBox::currentIndexChanged, this, [](int i) {
    // HIGH needs privileges a user session rarely has; the attempt is harmless.
    ::setpriority(PRIO_PROCESS, 0, i == 0 ? -5 : i == 2 ? 19 : 0);
  });

  // The user list, the desktop count and the drop panel are reset here because logout and failure
  // leave them as they were; a new session must not start with the rows of the last one.
  client_.OnLogIn = [this](TAbsPortalClient*) {
    loginPending_ = false;
    CloseSettings();
    desktopUsers_ = 0;
    eConnected->clear();
    btnLogout->setEnabled(true);
    setAcceptDrops(false);
    pSendFiles->setVisible(false);
    btnSendFile->setVisible(false);
    Status("Logged in as \"" + ToQ(client_.LoginUserName()) + "\".");
    // The timer lets this callback return before the window is hidden. The flag is cleared on
    // first use, so a later login in the same run does not hide a window the user has brought
    // back.
    if (autoMinimise_)
      QTimer::singleShot(0, this, [this] {
        if (autoMinimise_) {
          autoMinimise_ = false;
          btnMinimize->click();
        }
      });
  };
  // With "Change Settings" ticked, the attempt ends here: the settings window opens and the box is
  // cleared, so that the next START goes on to host. Otherwise a screen area of zero width (Right
  // equal to Left) counts as no choice, and the full screen is shared.
  client_.OnParams = [this](TAbsPortalClient*, TRmtValueObject*) {
    if (xAdvanced->isChecked()) {
      loginPending_ = false;
      xAdvanced->setChecked(false);
      btnLogin->setText("START");
      ShowHostSettings();
      btnLogin->setEnabled(true);
    } else if (!desktop_.GFullScreen() && desktop_.ScreenRect.Right == desktop_.ScreenRect.Left) {
      desktop_.SetGFullScreen(true);
    }
  };
  // The hosting page appears here and not at OnLogIn. A desktop problem is added as a second line,
  // so the connected message stays readable.
  client_.OnStart = [this](TAbsPortalClient*, TRmtValueObject*) {
    ShowPage(tsHosting);
    Status("Connected as Host \"" + ToQ(client_.LoginUserName()) + "\".");
    const std::string problem = desktop_.DesktopProblem();
    if (!problem.empty()) Status(lblStatus->text() + "\n" + ToQ(problem));
  };
  // The button's own caption is used in the message, so it names "Settings" while the box is
  // ticked and "START" otherwise.
  client_.OnLogOut = [this](TAbsPortalClient*) {
    CloseSettings();
    DropQuestions();
    ShowPage(tsSetup);
    btnLogin->setEnabled(true);
    loginPending_ = false;
    cTitleBar->setText("ORU Remote Support");
    Status("Logged out. Click \"" + btnLogin->text() + "\" to connect again.");
  };
  client_.OnFatalError = [this](TAbsPortalClient*, const std::string& m) { Failed(m, true); };
  client_.OnError = [this](TAbsPortalClient*, const std::string& m) { Failed(m, false); };
  client_.OnStatusPut = [this](TRmtHttpPortalClient*, TRmtPHttpConnStatus s) { Light(sStatus1, s, false); };
  client_.OnStatusGet = [this](TRmtHttpPortalClient*, TRmtPHttpConnStatus s) { Light(sStatus2, s, true); };

  // The kind is part of the row's text, so a user who joins with desktop, files and chat has three
  // rows. The join and leave handlers must pass the same word or the row is not found again.
  desktop_.OnUserJoined = [this](TRmtPModule*, const std::string& u) { UserJoined(u, "Desktop"); };
  desktop_.OnUserLeft = [this](TRmtPModule*, const std::string& u) { UserLeft(u, "Desktop"); };
  files_.OnUserJoined = [this](TRmtPModule*, const std::string& u) { UserJoined(u, "Files"); };
  files_.OnUserLeft = [this](TRmtPModule*, const std::string& u) { UserLeft(u, "Files"); };
  chat_.OnUserJoined = [this](TRmtPModule*, const std::string& u) { UserJoined(u, "Chat"); };
  chat_.OnUserLeft = [this](TRmtPModule*, const std::string& u) { UserLeft(u, "Chat"); };
  // One window per partner, and one for the host's chat room; each shows
  // what its partner object hears.
  files_.OnNewUI = [this](TRmtPFileTransfer*, const std::string& user) {
    // The form deletes itself when closed, which empties the QPointer kept in the map; FileForm
    // then returns null for that user.
    auto* form = new TrdFileTransfer();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->myUI.SetUserName(user);
    form->myUI.SetModule(&files_);
    fileForms_[RmtUpperCase(user)] = form;
    form->showMinimized();
  };
  chat_.OnNewUI = [this](TRmtPChat*, const std::string& room) {
    auto* form = new TrdChatForm();
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->myUI.SetUserName(room);
    form->myUI.SetModule(&chat_);
    chatForms_.emplace_back(form);
    form->show();
    if (!form->isMinimized()) form->raise();
  };
  // Supporters not on the access list need the local user's yes.
  client_.OnAskUser = [this](TAbsPortalClient*, const std::string& user) { AskUser(user); };
}

void TSupportHostMainForm::AskUser(const std::string& user) {
  const std::string key = RmtUpperCase(user);
  // One open question per user: a repeated request is dropped while the box is open. The key is in
  // capitals, so "anna" and "ANNA" share a question. The lookup adds an empty entry, which is
  // filled below.
  if (questions_[key]) return;
  // Asked without waiting: the session goes on while the question is open.
  auto* box = new QMessageBox(QMessageBox::Question, "ORU Remote Support",
                              "Allow \"" + ToQ(user) + "\" to connect to this computer?",
                              QMessageBox::Yes | QMessageBox::No, this);
  // Return and Escape both mean No, so a stray key press lets nobody in.
  box->setDefaultButton(QMessageBox::No);
  box->setEscapeButton(QMessageBox::No);
  box->setWindowModality(Qt::NonModal);
  box->setAttribute(Qt::WA_DeleteOnClose);
  // The timer is a child of the box and goes with it, so it cannot fire for a question already
  // answered.
  auto* timeout = new QTimer(box);
  timeout->setSingleShot(true);
  connect(timeout, &QTimer::timeout, box, [box] { box->done(QMessageBox::No); });
  connect(box, &QMessageBox::finished, this, [this, user, key, box] {
    // Only a click on Yes admits the user. On a timeout no button was clicked, clickedButton() is
    // null and the answer is No.
    const bool yes = box->clickedButton() && box->clickedButton() == box->button(QMessageBox::Yes);
    // The entry is removed before the answer is passed on, so from then on a new request from this
    // user can open a new box.
    questions_.erase(key);
    client_.AnswerUser(user, yes);
  });
  questions_[key] = box;
  timeout->start(ConfirmTimeoutMs);
  box->show();
  box->raise();
}

QMessageBox* TSupportHostMainForm::Question(const std::string& user) const {
  const auto it = questions_.find(RmtUpperCase(user));
  return it == questions_.end() ? nullptr : it->second.data();
}

void TSupportHostMainForm::DropQuestions() {
  // Answers after the session ended would be ignored; the boxes go with it.
  for (auto& [key, box] : questions_)
    if (box) {
      // Once disconnected, the box can neither send an answer nor erase its entry from questions_
      // while this loop is walking the map.
      box->disconnect(this);
      delete box;
    }
  questions_.clear();
}

void TSupportHostMainForm::ShowPage(QWidget* page) { Pages->setCurrentWidget(page); }

void TSupportHostMainForm::Status(const QString& text) {
  lblStatus->setText(text);
  // Paints at once instead of at the next pass of the event loop, so the text is visible while the
  // caller goes on with work that may block, such as disconnecting.
  lblStatus->repaint();
}

// The shared way back for both kinds of error. A fatal one also clears keepTrying_ and starts no
// retry, even with Auto Re-Login ticked. TimerCount is left running, so the session's end also
// puts an end to the retries.
void TSupportHostMainForm::Failed(const std::string& message, bool fatal) {
  CloseSettings();
  DropQuestions();
  client_.Disconnect();
  ShowPage(tsSetup);
  btnLogin->setEnabled(true);
  loginPending_ = false;
  cTitleBar->setText("ORU Remote Support");
  // The window shows the real state: a failed call may have left the gateway logged in.
  const bool again = !fatal && (xAutoConnect->isChecked() || keepTrying_);
  RmtTransportLog("HOST > " + message + (again ? " Trying again." : ""));
  // The wait is rounded up to whole seconds: 2000 ms gives 2999 / 1000 = 2, and 2500 ms gives 3499
  // / 1000 = 3.
  Status(ToQ(message) +
         (again ? QString("\nTrying again in %1 s ...").arg((RetryDelayMs + 999) / 1000) : ""));
  QApplication::beep();
  if (fatal) keepTrying_ = false;
  if (again) retry_->start(RetryDelayMs);
}

void TSupportHostMainForm::TryAgain() {
  // A login may have begun or succeeded while the timer was waiting; a second attempt on top of it
  // is not wanted.
  if (client_.Active() || loginPending_) return;
  // As after a dropped connection: the session's end stays where it was.
  loginPending_ = true;
  btnLogin->setEnabled(false);
  Status("Logging on to the Gateway ...");
  client_.SetActive(true);
}

void TSupportHostMainForm::IdleStatus() {
  if (!btnLogin->isEnabled() && loginPending_)
    Status("Logging on to the Gateway ...");
  else
    Status(StartText);
}

// Colours one light for the state of its connection. The flag tells the two apart: a closed
// receiving connection is red with a maroon edge, a closed sending one grey with a black edge.
void TSupportHostMainForm::Light(QLabel* light, TRmtPHttpConnStatus status, bool receiving) {
  QString fill, outline = "black";
  switch (status) {
    case TRmtPHttpConnStatus::rmtcClosed:
      fill = receiving ? "red" : "grey";
      if (receiving) outline = "maroon";
      break;
    case TRmtPHttpConnStatus::rmtcOpen:
      fill = "navy";
      break;
    case TRmtPHttpConnStatus::rmtcSending: {
      // Each light has its own counter, so their outlines pulse independently. The step runs from
      // 0 to 5 and wraps to 0, which keeps it within the six outlines: black up to white and back
      // down.
      int& step = receiving ? getStep_ : putStep_;
      static const char* const outlines[] = {"black", "grey", "silver", "white", "silver", "grey"};
      fill = "green";
      outline = outlines[step];
      step = step == 5 ? 0 : step + 1;
      break;
    }
    case TRmtPHttpConnStatus::rmtcReceiving:
      fill = "lime";
      break;
    default:
      // A status without a case of its own stands out in fuchsia instead of keeping the previous
      // colour.
      fill = "fuchsia";
      outline = "red";
  }
  light->setStyleSheet("border-radius: 7px; background: " + fill + "; border: 1px solid " + outline + ";");
  light->repaint();
}

void TSupportHostMainForm::UserJoined(const std::string& user, const char* kind) {
  eConnected->addItem(ToQ(user) + " - " + kind);
  // The count changes only for "Desktop", as the second test is skipped for other kinds. It is
  // compared before it rises, so the first user (0 to 1) opens the drop panel and a second (1 to
  // 2) changes nothing.
  if (std::string(kind) == "Desktop" && desktopUsers_++ == 0) {
    pSendFiles->setVisible(true);
    btnSendFile->setVisible(true);
    setAcceptDrops(true);
  }
}

void TSupportHostMainForm::UserLeft(const std::string& user, const char* kind) {
  // The mirror of UserJoined: going from 2 to 1 keeps the panel, going from 1 to 0 hides it. The
  // test for more than 0 keeps the count from turning negative when a leave arrives without a
  // counted join.
  if (std::string(kind) == "Desktop" && desktopUsers_ > 0 && desktopUsers_-- == 1) {
    setAcceptDrops(false);
    pSendFiles->setVisible(false);
    btnSendFile->setVisible(false);
  }
  const auto found = eConnected->findItems(ToQ(user) + " - " + kind, Qt::MatchExactly);
  // takeItem hands the row over to the caller, so it must be deleted here. Only the first match
  // goes: a user listed twice with the same kind keeps one row.
  if (!found.isEmpty()) delete eConnected->takeItem(eConnected->row(found.first()));
}

// Both ways in share the second half. With a sender the settings are saved and the required
// entries checked, and a missing one returns before the connection or the timers are touched; the
// start-up path skips the checks and turns on keepTrying_.
void TSupportHostMainForm::Login(bool withSender) {
  if (withSender) {
    SaveHostSettings();
    if (client_.GateAddr().empty()) {
      UserInteraction().ShowMessage("Please, enter your Gateway's Address.");
      btnGateway->setFocus();
      return;
    }
    if (client_.GatePort().empty()) {
      UserInteraction().ShowMessage("Please, enter your Gateway's Port.");
      btnGateway->setFocus();
      return;
    }
    if (client_.LoginUserName().empty()) {
      UserInteraction().ShowMessage("Please, enter your Username and Password.");
      eUserName->setFocus();
      return;
    }
    Status("Preparing the connection ...");
    btnLogin->setEnabled(false);
    client_.SetActive(false);
    Status("Logging on to the Gateway ...");
  } else {
    keepTrying_ = true;
    client_.Disconnect();
    btnLogin->setEnabled(false);
    Status(lblStatus->text() + "\nMaking a new Login attempt ...");
  }
  // An attempt by hand replaces a waiting one, so the two cannot follow each other.
  retry_->stop();
  loginPending_ = true;
  putStep_ = getStep_ = 0;
  // TDateTime counts in days, so 1/48 is 30 minutes: a login at 14:00 ends at 14:30. It is set
  // before the timer starts, as a tick compared with an old end would log out at once.
  sessionEnd_ = Now() + 1.0 / 48;
  TimerCount->start();
  // Replaces the 5 set in the constructor, which holds only until the first login.
  client_.RetryOtherCalls = xAutoConnect->isChecked() ? 10 : 3;
  // With "Change Settings" ticked the client is not made active here. OnParams clears the box, so
  // the next click takes the other branch.
  if (xAdvanced->isChecked())
    client_.SetGParamsLoaded(true);
  else
    client_.SetActive(true);
}

void TSupportHostMainForm::Logout() {
  // Logged out by hand or at the session's end: no more attempts of its own.
  keepTrying_ = false;
  loginPending_ = false;
  retry_->stop();
  CloseSettings();
  btnLogout->setEnabled(false);
  // For an active client the return to the setup page is left to OnLogOut. Without a session, as
  // while a retry is waiting, it is done here.
  if (client_.Active()) {
    client_.SetActive(false);
  } else {
    btnLogin->setEnabled(true);
    ShowPage(tsSetup);
  }
  TimerCount->stop();
  cTitleBar->setText("ORU Remote Support");
  client_.DisconnectAndWait();
}

void TSupportHostMainForm::TimerTick() {
  // The end shows only while the session runs.
  cTitleBar->setText(client_.Active() ? "Session ends: " +
                                            ToQ(FormatDateTime(FormatSettings().LongTimeFormat, sessionEnd_))
                                      : QString("ORU Remote Support"));
  // Checked whether or not the client is active, so a host that is only retrying stops at the end
  // too.
  if (Now() > sessionEnd_) Logout();
}

void TSupportHostMainForm::UpdateGatewayCaption() {
  if (!client_.GateAddr().empty() && !client_.GatePort().empty())
    btnGateway->setText(ToQ(client_.GateAddr() + ":" + client_.GatePort()));
  else
    btnGateway->setText(NoGateway);
}

void TSupportHostMainForm::LoadHostSettings() {
  bool moveToKeyring = false;
  if (auto settings = RmtLoadHostSettings(options_.SettingsFile)) {
    bool save = false, autoConnect = false;
    RmtApplyHostSettings(client_, *settings, save, autoConnect);
    xSavePassword->setChecked(save);
    xAutoConnect->setChecked(autoConnect);
    // A saved password lives in the desktop's keyring when one runs; one
    // still in the file moves there and leaves the file.
    if (save && RmtKeyringAvailable()) {
      if (!client_.LoginPassword().empty())
        moveToKeyring = true;
      else if (auto password = RmtKeyringLookup(options_.SettingsFile, client_.LoginUserName()))
        client_.SetLoginPassword(*password);
    }
    // The kind is tested before the value is read, so an entry of an unexpected kind counts as
    // unset. The value is kept in a member so that SaveHostSettings can write it back.
    if (IsTextValue(settings->IsType("StartPassword"))) startPassword_ = settings->AsString("StartPassword");
    // Either integer kind is accepted. The limit goes to the file module and is also remembered
    // for the next save.
    const TRmtValueKind size = settings->IsType("MaxFileSize");
    if (size == TRmtValueKind::Integer || size == TRmtValueKind::LargeInt)
      maxFileSize_ = files_.MaxReceiveSize = settings->AsLargeInt("MaxFileSize");
  }
  UpdateGatewayCaption();
  if (const auto pos = RmtLoadWindowPosition(options_.PositionFile, "MainForm", false))
    move(pos->Left, pos->Top);
  // Saving waits until the end because SaveHostSettings writes startPassword_ and maxFileSize_;
  // done earlier, it would write the file before these had been read from it.
  if (moveToKeyring) SaveHostSettings();
}

void TSupportHostMainForm::SaveHostSettings() {
  // The file keeps the password only where no keyring runs, or where the
  // keyring refused it.
  const bool save = xSavePassword->isChecked();
  // With a keyring, a ticked box and a successful store, this becomes false; a refused store
  // leaves it true. Without a keyring it simply follows the box.
  bool inFile = save;
  if (RmtKeyringAvailable()) {
    if (save)
      inFile = !RmtKeyringStore(options_.SettingsFile, client_.LoginUserName(), client_.LoginPassword());
    else
      RmtKeyringClear(options_.SettingsFile);
  }
  // The box's state is passed separately from inFile: LoadHostSettings looks in the keyring only
  // when the record says that the password was saved.
  auto record = RmtHostSettingsRecord(client_, save, xAutoConnect->isChecked(), inFile);
  // Settings edited in the file only are kept as they were.
  if (startPassword_) record->SetAsString("StartPassword", *startPassword_);
  if (maxFileSize_) record->SetAsLargeInt("MaxFileSize", *maxFileSize_);
  RmtSaveHostSettings(options_.SettingsFile, *record);
}

void TSupportHostMainForm::SavePosition() {
  // Only the position is given; the size of the window is fixed, so the other two values stay
  // empty.
  RmtSaveWindowPosition(options_.PositionFile, "MainForm", {y(), x(), {}, {}}, false);
}

void TSupportHostMainForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // The window is shown again each time it returns from the tray. Without this check each return
  // would start another login.
  if (shownOnce_) return;
  shownOnce_ = true;
  if (!options_.UserName.empty()) {
    // The gateway's accounts take the address form as the password unless
    // the settings name another; a saved password stays.
    eUserName->setText(ToQ(options_.UserName));
    // Setting the field also hands the password to the client, through textChanged, before Login
    // uses it. The order is a saved password, then the start password from the settings, then the
    // user name itself.
    if (ePassword->text().isEmpty()) ePassword->setText(ToQ(startPassword_.value_or(options_.UserName)));
    Login(false);
  }
}

void TSupportHostMainForm::closeEvent(QCloseEvent* e) {
  // The list keeps its rows after a logout, until the next login, so the page is tested as well;
  // otherwise the question could be about users of an ended session.
  if (Pages->currentWidget() == tsHosting && eConnected->count() > 0 &&
      UserInteraction().MessageDlg(
          "Are you sure you want to close the Host?\r\nThere are users connected to this "
          "Host.\r\nClosing the Host will disconnect them all.",
          TMsgDlgType::mtWarning, mbYesNo) != TModalResult::mrYes) {
    e->ignore();
    SavePosition();
    return;
  }
  // The program ends with its main window: the partners' windows go first,
  // so their partners hear that the windows closed.
  CloseOtherWindows();
  // Logout waits for the disconnection, so the connection is down before the program is told to
  // quit.
  Logout();
  RestoreFromTray();
  SavePosition();
  e->accept();
  // Ends the event loop explicitly instead of relying on this being the last open window.
  QCoreApplication::quit();
}

void TSupportHostMainForm::CloseOtherWindows() {
  DropQuestions();
  for (auto& form : chatForms_)
    if (form) form->close();
  for (auto& [user, form] : fileForms_)
    if (form) form->close();
}

TrdChatForm* TSupportHostMainForm::ChatForm() const {
  // Closed windows stay in the list as null pointers, so the search runs from the back and skips
  // them: with three opened and the third closed, the second is returned.
  for (auto it = chatForms_.rbegin(); it != chatForms_.rend(); ++it)
    if (*it) return it->data();
  return nullptr;
}

void TSupportHostMainForm::HideToTray() {
  if (inTray_) return;
  // The icon comes first, so there is a way back before the window disappears.
  tray_->show();
  hide();
  inTray_ = true;
}

void TSupportHostMainForm::RestoreFromTray() {
  if (!inTray_) return;
  tray_->hide();
  show();
  // The Minimize button leaves the window in the minimised state; showNormal clears that, which
  // show alone would not.
  showNormal();
  inTray_ = false;
}

void TSupportHostMainForm::SendDroppedFiles(const QStringList& paths) {
  const std::string user = desktop_.LastMouseUser();
  if (!client_.Active()) {
    QApplication::beep();
    return;
  }
  // Until a supporter has used the mouse there is nobody to send to, and the files are dropped
  // without a message.
  if (user.empty()) return;
  // A path of 1024 characters is still sent and one of 1025 is skipped; the rest of the batch goes
  // on.
  for (const QString& p : paths)
    if (p.size() <= 1024) files_.Send(user, p.toStdString());
}

void TSupportHostMainForm::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TSupportHostMainForm::dropEvent(QDropEvent* e) {
  QStringList paths;
  // Links that are not local files, such as a web address dragged from a browser, are left out.
  for (const QUrl& u : e->mimeData()->urls())
    if (u.isLocalFile()) paths << u.toLocalFile();
  SendDroppedFiles(paths);
  e->acceptProposedAction();
}

void TSupportHostMainForm::mousePressEvent(QMouseEvent* e) {
  // A frameless window has no title bar of the system to drag, so the window moves itself. This is
  // the pointer's distance from the window's corner: pressed at (130, 60) with the window at (100,
  // 50), it is (30, 10), and a move to (200, 90) puts the window at (170, 80).
  dragFrom_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
  QWidget::mousePressEvent(e);
}

void TSupportHostMainForm::mouseMoveEvent(QMouseEvent* e) {
  // buttons() gives the buttons held down; button() would report none during a move.
  if (e->buttons() & Qt::LeftButton) move(e->globalPosition().toPoint() - dragFrom_);
  QWidget::mouseMoveEvent(e);
}

TrdHostSettings* TSupportHostMainForm::ShowHostSettings() {
  // The form is a child of this window and is deleted with it. Should it go earlier, the QPointer
  // is null and a new one is made.
  if (!settings_) settings_ = new TrdHostSettings(this);
  settings_->ShowFor(&client_, &desktop_, &chat_, &files_);
  return settings_;
}

void TSupportHostMainForm::CloseSettings() {
  if (settings_ && settings_->isVisible()) settings_->close();
}

TrdFileTransfer* TSupportHostMainForm::FileForm(const std::string& user) const {
  // The name is put in capitals as it was when stored, so the spelling of its case does not
  // matter. An unknown user and a closed window both give null.
  const auto it = fileForms_.find(RmtUpperCase(user));
  return it == fileForms_.end() ? nullptr : it->second.data();
}
