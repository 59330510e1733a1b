/*
 * Lets the host's owner edit access lists, rights and screen capture settings in one dialog.
 * ShowFor copies the components' values into the controls and remembers the components; accept
 * writes the controls back, while Cancel leaves the components untouched. Two flags carry state
 * between them: DesktopChanged decides whether capture settings are written at all, and
 * RegionKnown whether a screen region still has to be settled. The kept pointers are not owned, so
 * the components must outlive the time the dialog is open.
 */
#include "remote_support/ui/TrdHostSettings.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/UserInteraction.h"
#include "remote_support/chat/TRmtPChat.h"
#include "remote_support/host/TRmtPDesktopHost.h"
#include "remote_support/portal/TRmtHttpPortalClient.h"
#include "remote_support/transfer/TRmtPFileTransfer.h"
#include "remote_support/ui/TdmSelectRegion.h"

namespace {

QLabel* Bold(const char* text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet("font-weight: bold;");
  l->setWordWrap(true);
  return l;
}

// Reads the names in list order; together with Fill it makes the round trip between a component's
// vector and the widget.
std::vector<std::string> Names(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
  return out;
}

// Clears first, so showing the dialog again does not double the names.
void Fill(QListWidget* list, const std::vector<std::string>& names) {
  list->clear();
  for (const auto& n : names) list->addItem(QString::fromStdString(n));
}

// Surrounding spaces are trimmed, and a blank answer adds nothing. MatchFixedString compares whole
// names without regard to case, so "anna" is refused when "Anna" is already listed.
void AddName(QListWidget* list, const char* caption, const char* prompt) {
  const QString name = QString::fromStdString(UserInteraction().AskForText(caption, prompt, "")).trimmed();
  if (!name.isEmpty() && list->findItems(name, Qt::MatchFixedString).isEmpty()) list->addItem(name);
}

}  // namespace

TrdHostSettings::TrdHostSettings(QWidget* parent) : QDialog(parent) {
  setWindowTitle("Host Settings");
  // CustomizeWindowHint with only the title hint asks for a title bar without a close button,
  // which leaves OK, Cancel and the Escape key as the ways out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setMinimumSize(262, 299);
  QFont small = font();  // the window is laid out for 8-point text
  small.setPointSize(8);
  setFont(small);
  auto* layout = new QVBoxLayout(this);
  auto* tabs = new QTabWidget(this);
  // Both pages must be built before the connections below, because UsersPage creates the lists,
  // buttons and check box they refer to.
  tabs->addTab(UsersPage(false), "Users");
  tabs->addTab(UsersPage(true), "Super Users");

  auto* desk = new QWidget(tabs);
  auto* d = new QVBoxLayout(desk);
  d->addWidget(Bold("Screen Capture Optimization ...", desk));
  xFullFrames = new QCheckBox("Send complete Frames (do not split in blocks)", desk);
  xLayered = new QCheckBox("Capture layered and transparend windows", desk);
  xMirror = new QCheckBox("Use Video Mirror Driver (lower CPU usage)", desk);
  d->addWidget(xFullFrames);
  d->addWidget(xLayered);
  d->addWidget(xMirror);
  auto* hint = new QLabel(
      "Before you can use the video mirror driver, you need to download and install it on your Host PC.",
      desk);
  hint->setWordWrap(true);
  d->addWidget(hint);
  auto* where = new QLabel("On Linux the X server's damage extension takes the mirror driver's place.", desk);
  where->setWordWrap(true);
  where->setCursor(Qt::PointingHandCursor);
  d->addWidget(where);
  d->addWidget(new QLabel("Color Limit", desk));
  cbColorLimit = new QComboBox(desk);
  // The position of an entry is its stored value: ShowFor casts TrdColorLimit to an index and
  // accept casts the index back. The entries must therefore keep the order of the enum, even
  // though it is not sorted by depth.
  cbColorLimit->addItems({"8 bit = 256", "16 bit = 65.536", "4 bit = 16", "6 bit = 64", "9 bit = 512",
                          "12 bit = 4.096", "15 bit = 32.768", "18 bit = 262.144", "21 bit = 2 Million",
                          "32 bit = True Color"});
  d->addWidget(cbColorLimit);
  d->addWidget(new QLabel("Frame Rate", desk));
  cbFrameRate = new QComboBox(desk);
  // Tied to TrdFrameRate by position in the same way, so a new rate needs its place in both.
  cbFrameRate->addItems({"Automatic", "50 FPS", "40 FPS", "25 FPS", "20 FPS", "10 FPS", "8 FPS", "5 FPS",
                         "4 FPS", "2 FPS", "1 FPS"});
  d->addWidget(cbFrameRate);
  d->addWidget(Bold("Limit Visible Screen Region?", desk));
  xFullScreen = new QCheckBox("Send Full Screen (show everything I see)", desk);
  d->addWidget(xFullScreen);
  d->addStretch();
  tabs->addTab(desk, "Desktop");
  layout->addWidget(tabs);

  auto* buttons = new QHBoxLayout;
  btnOK = new QPushButton("OK", this);
  btnOK->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  btnCancel = new QPushButton("Cancel", this);
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  layout->addLayout(buttons);

  // The clicked signal comes from the user only, not from setChecked. ShowFor can therefore fill
  // the boxes without marking the desktop settings as changed.
  for (QCheckBox* box : {xFullFrames, xMirror, xLayered})
    connect(box, &QCheckBox::clicked, this, [this] { DesktopChanged = true; });
  // Like clicked, activated is not sent when setCurrentIndex is called from code.
  for (QComboBox* box : {cbColorLimit, cbFrameRate})
    connect(box, &QComboBox::activated, this, [this] { DesktopChanged = true; });
  // Touching this box makes any earlier region out of date, so accept works out a new one, by
  // question or as the full screen.
  connect(xFullScreen, &QCheckBox::clicked, this, [this] {
    DesktopChanged = true;
    RegionKnown = false;
  });
  connect(xAllowUsersList, &QCheckBox::clicked, this, [this] { RestrictChanged(); });
  connect(btnAddUser, &QPushButton::clicked, this,
          [this] { AddName(eUsers, "Allow Access for User", "Username"); });
  connect(btnAddSuperUser, &QPushButton::clicked, this,
          [this] { AddName(eSuperUsers, "Add new Super User to the list", "Username"); });
  // Deleting a list item also takes it out of its list. With no current item the pointer is null,
  // and deleting null does nothing.
  connect(btnRemoveUser, &QPushButton::clicked, this, [this] { delete eUsers->currentItem(); });
  connect(btnRemoveSuperUser, &QPushButton::clicked, this, [this] { delete eSuperUsers->currentItem(); });
  // Remove becomes available once an entry with text has been clicked.
  connect(eUsers, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* i) { btnRemoveUser->setEnabled(i && !i->text().isEmpty()); });
  connect(eSuperUsers, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* i) { btnRemoveSuperUser->setEnabled(i && !i->text().isEmpty()); });
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Builds either user page from the same parts and stores the widgets in the members for that kind
// of user. It has to run once for each kind, or half the pointers stay null.
QWidget* TrdHostSettings::UsersPage(bool super) {
  auto* page = new QWidget(this);
  auto* l = new QVBoxLayout(page);
  QListWidget* list = new QListWidget(page);
  auto* add = new QPushButton("Add User", page);
  auto* remove = new QPushButton("Remove User", page);
  // Both buttons start disabled; ShowFor or RestrictChanged enables them when their list may be
  // edited.
  add->setEnabled(false);
  remove->setEnabled(false);
  if (super) {
    l->addWidget(Bold("Super Users (more access rights) ...", page));
    eSuperUsers = list;
    btnAddSuperUser = add;
    btnRemoveSuperUser = remove;
  } else {
    xAllowUsersList = new QCheckBox("Make the Host accessible only to (userlist) ...", page);
    l->addWidget(xAllowUsersList);
    list->setEnabled(false);
    eUsers = list;
    btnAddUser = add;
    btnRemoveUser = remove;
  }
  l->addWidget(list);
  auto* row = new QHBoxLayout;
  row->addWidget(add);
  row->addWidget(remove);
  l->addLayout(row);
  l->addWidget(super ? Bold("Super Users will also be allowed to ...", page)
                     : new QLabel("All connected users will be allowed to ...", page));
  // A reference, so the boxes created below land directly in the chosen member.
  Rights& r = super ? superUsers : users;
  r.View = new QCheckBox("View my Desktop", page);
  r.Control = new QCheckBox("Control my Desktop", page);
  r.Download = new QCheckBox("Download my Files", page);
  r.Upload = new QCheckBox("Upload their Files", page);
  r.Browse = new QCheckBox("Browse my Files", page);
  r.Chat = new QCheckBox("Enter my Chatroom", page);
  for (QCheckBox* b : {r.View, r.Control, r.Download, r.Upload, r.Browse, r.Chat}) l->addWidget(b);
  return page;
}

// Follows the user's click on the restriction box. Switching it off only disables the list; the
// names stay and are still saved by accept.
void TrdHostSettings::RestrictChanged() {
  const bool on = xAllowUsersList->isChecked();
  eUsers->setEnabled(on);
  btnAddUser->setEnabled(on);
  btnRemoveUser->setEnabled(false);
  // Selecting the first row gives Remove a target straight away. An empty list leaves the button
  // disabled.
  if (on && eUsers->count() > 0) {
    eUsers->setCurrentRow(0);
    btnRemoveUser->setEnabled(true);
  }
}

void TrdHostSettings::ShowFor(TRmtHttpPortalClient* client, TRmtPDesktopHost* desktop, TRmtPChat* chat,
                              TRmtPFileTransfer* files) {
  client_ = client;
  desktop_ = desktop;
  chat_ = chat;
  files_ = files;
  // A missing client counts as not hosting.
  const bool hosting = client && client->Active();
  // For a component that is null, its controls keep whatever they showed before.
  if (client) {
    xAllowUsersList->setChecked(client->GRestrictAccess());
    Fill(eUsers, client->GUsers());
    Fill(eSuperUsers, client->GSuperUsers());
  }
  if (desktop) {
    users.View->setChecked(desktop->GAllowView());
    users.Control->setChecked(desktop->GAllowControl());
    superUsers.View->setChecked(desktop->GAllowView_Super());
    superUsers.Control->setChecked(desktop->GAllowControl_Super());
    // The box says the opposite of the setting: ticked means complete frames, so blocks are off.
    // accept turns it round again.
    xFullFrames->setChecked(!desktop->GSendImageInBlocks());
    xMirror->setChecked(desktop->GUseMirrorDriver());
    xLayered->setChecked(desktop->GCaptureLayeredWindows());
    xFullScreen->setChecked(desktop->GFullScreen());
    cbColorLimit->setCurrentIndex(static_cast<int>(desktop->GColorLimit()));
    cbFrameRate->setCurrentIndex(static_cast<int>(desktop->GFrameRate()));
    // A region counts as known while hosting, or when the stored rectangle has a positive width. A
    // rectangle with Left 0 and Right 0 fails the test.
    RegionKnown = hosting || desktop->ScreenRect.Left < desktop->ScreenRect.Right;
    // With no region yet, the settings are marked as changed from the start, so OK deals with the
    // region even if the user touches nothing.
    DesktopChanged = !RegionKnown;
  } else {
    // Without a desktop component there is nothing to store, so OK asks no question unless the
    // user changes a desktop control.
    DesktopChanged = false;
    RegionKnown = true;
  }
  if (chat) {
    users.Chat->setChecked(chat->GAllowJoin());
    superUsers.Chat->setChecked(chat->GAllowJoin_Super());
  }
  if (files) {
    users.Download->setChecked(files->GAllowDownload());
    users.Upload->setChecked(files->GAllowUpload());
    superUsers.Download->setChecked(files->GAllowDownload_Super());
    superUsers.Upload->setChecked(files->GAllowUpload_Super());
  }
  if (hosting) {
    // The allowed users cannot change while hosting.
    xAllowUsersList->setEnabled(false);
    eUsers->setEnabled(false);
    btnAddUser->setEnabled(false);
    btnRemoveUser->setEnabled(false);
  } else {
    xAllowUsersList->setEnabled(true);
    eUsers->setEnabled(xAllowUsersList->isChecked());
    btnAddUser->setEnabled(eUsers->isEnabled());
    // Stays off until an entry is clicked, since no row has been chosen yet.
    btnRemoveUser->setEnabled(false);
  }
  // Super users may be added even while hosting, unlike the ordinary users above.
  btnAddSuperUser->setEnabled(true);
  show();
}

// Settles the region first, as that may need the user, then writes to each component that is
// present.
void TrdHostSettings::accept() {
  TRmtRect region{};
  if (DesktopChanged) {
    QRect whole;
    // Only the screen's size is used, with the origin at 0, 0. Without a primary screen the
    // rectangle stays empty and the region becomes all zeros.
    if (QScreen* s = QGuiApplication::primaryScreen())
      whole = QRect(0, 0, s->geometry().width(), s->geometry().height());
    QRect chosen = whole;
    // The question appears only if the full screen is not wanted and no region is known. Any
    // answer but Yes keeps the whole screen.
    if (!xFullScreen->isChecked() && !RegionKnown &&
        UserInteraction().MessageDlg(
            "Limit Visible Screen Region?\r\n\r\nClick \"YES\" and select a region with "
            "your mouse, or\r\nClick \"NO\" to show your FULL SCREEN to remote users.",
            TMsgDlgType::mtConfirmation, mbYesNo) == TModalResult::mrYes) {
      showMinimized();
      // A local event loop runs for 500 ms so that the minimising is really carried out and
      // painted; a plain sleep would block that. Events are handled meanwhile.
      QEventLoop wait;  // let the window get out of the way
      QTimer::singleShot(500, &wait, &QEventLoop::quit);
      wait.exec();
      const QRect drawn = SelectRegion();
      showNormal();
      // An empty selection falls back to the whole screen, so the stored region does not end up
      // with no area.
      if (!drawn.isEmpty()) chosen = drawn;
    }
    // The far edges are computed from the size because QRect's right() and bottom() are one less.
    // A selection at 100, 50 of 800 by 600 becomes 100, 50, 900, 650.
    region = {chosen.left(), chosen.top(), chosen.left() + chosen.width(), chosen.top() + chosen.height()};
  }
  if (client_) {
    // ShowFor disables this box while hosting, so its state doubles as the sign that the user list
    // may be written. The super users below are written either way.
    if (xAllowUsersList->isEnabled()) {
      client_->SetGRestrictAccess(xAllowUsersList->isChecked());
      client_->SetGUsers(Names(eUsers));
    }
    client_->SetGSuperUsers(Names(eSuperUsers));
  }
  if (chat_) {
    chat_->SetGAllowJoin(users.Chat->isChecked());
    chat_->SetGAllowJoin_Super(superUsers.Chat->isChecked());
  }
  if (files_) {
    files_->SetGAllowDownload(users.Download->isChecked());
    files_->SetGAllowUpload(users.Upload->isChecked());
    files_->SetGAllowDownload_Super(superUsers.Download->isChecked());
    files_->SetGAllowUpload_Super(superUsers.Upload->isChecked());
  }
  if (desktop_) {
    desktop_->SetGAllowView(users.View->isChecked());
    desktop_->SetGAllowControl(users.Control->isChecked());
    desktop_->SetGAllowView_Super(superUsers.View->isChecked());
    desktop_->SetGAllowControl_Super(superUsers.Control->isChecked());
    // Rights are written every time, but capture settings only after a change, which spares a
    // running session a needless restart.
    if (DesktopChanged) {
      desktop_->SetGSendImageInBlocks(!xFullFrames->isChecked());
      desktop_->SetGUseMirrorDriver(xMirror->isChecked());
      desktop_->SetGCaptureLayeredWindows(xLayered->isChecked());
      desktop_->SetGColorLimit(static_cast<TrdColorLimit>(cbColorLimit->currentIndex()));
      desktop_->SetGFrameRate(static_cast<TrdFrameRate>(cbFrameRate->currentIndex()));
      desktop_->SetGFullScreen(xFullScreen->isChecked());
      // A region already known is left alone. With the full screen box ticked, the value stored
      // here is the whole screen.
      if (!RegionKnown) desktop_->ScreenRect = region;
      // Comes after all the settings, so that the restarted capture finds the new values. Without
      // an active client there is no restart.
      if (client_ && client_->Active()) desktop_->RestartCapture();
    }
  }
  // Closes the dialog with the accepted result, once everything has been stored.
  QDialog::accept();
}
