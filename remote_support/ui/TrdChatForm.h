#pragma once
// The chat window of the host's room: a history kept as HTML, the user's own
// box at the top and one live box per participant that shows text while it
// is typed.

#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "remote_support/chat/TRmtPChatUI.h"

// One participant's box: a header with the name, the previous line and the
// line in progress.
class TRdUserChatField : public QWidget {
  Q_OBJECT
 public:
  TRdUserChatField(const QString& name, const QColor& header, const QColor& body, QWidget* parent);
  QString Text() const { return text_; }
  void SetText(const QString& t);
  void SetSuffix(const QString& s);
  QString Suffix() const { return suffix_; }
  void Commit();
  QString Shown() const;  // prefix + text + suffix as displayed
  QColor Header() const { return header_; }
  void SetName(const QString& name) { name_->setText(name); }

 private:
  void Relayout();
  QString text_, previous_, suffix_;
  QColor header_;
  QLabel* name_;
  QLabel* previousLine_;
  QLabel* currentLine_;
};

// The window shows what its room object (myUI) hears and sends through it;
// the host window links myUI to the chat module under the room's name.
class TrdChatForm : public QWidget {
  Q_OBJECT
 public:
  explicit TrdChatForm(QWidget* parent = nullptr);

  TRmtPChatUI myUI;

  // What the room object reports.
  void Init();
  void Open();
  void Close(const QString& prefix = "(Closed) ");
  void UserJoined(const std::string& user);
  void UserLeft(const std::string& user);
  void Message(const std::string& user, const std::string& msg);

  QTextEdit* History = nullptr;
  QLabel* lblTitle = nullptr;
  QPushButton* btnTyping = nullptr;
  QPushButton* btnClearHistory = nullptr;
  QPushButton* btnHideHistory = nullptr;
  QPushButton* btnLock = nullptr;
  QPushButton* btnToTop = nullptr;
  QPushButton* btnMinimise = nullptr;
  QPushButton* btnClose = nullptr;
  TRdUserChatField* Own() const { return own_; }
  TRdUserChatField* Box(const std::string& user) const;
  bool TypingHidden() const { return typingHidden_; }
  void SaveHistory(const QString& fileName) const;
  void LoadHistory(const QString& fileName);

 protected:
  // The window itself is the typing box: it keeps every key but Ctrl+Tab
  // and Esc, which leave it for the next control.
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  enum class Kind { Own, Other, Joined, Left };
  void Write(const QString& speaker, const QString& text, const QColor& colour, Kind kind);
  TRdUserChatField* Ensure(const std::string& user);
  void MoveUp(TRdUserChatField* box);
  void Send(const std::string& text);
  void OwnLineDone(bool sendWhole);
  void Paste(const QString& text);

  void TakeNames();  // the room's and the local user's names, from myUI
  std::string room_, me_;
  TRdUserChatField* own_ = nullptr;
  QWidget* boxArea_ = nullptr;
  QVBoxLayout* boxes_ = nullptr;
  std::map<std::string, TRdUserChatField*> others_;
  QString lastSpeaker_;
  int colour_ = 0;
  bool opened_ = false, locked_ = false, typingHidden_ = false;
  QTimer* blink_ = nullptr;
};
