#pragma once
// TEmailAFriendFrame: invites a colleague to try the program through the
// maker's mail web service. What the user typed is escaped before it goes
// into the HTML message.

#include <QFrame>
#include <QString>
#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TORUSendEmailWS;

class TEmailAFriendFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TEmailAFriendFrame(QWidget* AParent = nullptr);

  void SetHomeDirectory(const QString& AValue) { fHomeDirectory = AValue; }

  // The HTML body: the template with the sender, the address and the
  // optional message (nothing when the message holds only blanks).
  static QString BuildMessage(const QString& ASenderName, const QString& ASenderEmail,
                              const QString& AMessage);

  // "Send email!".
  void SendClick();

  // Sends the prepared message; tests install their own. Answers success.
  static std::function<bool(TORUSendEmailWS&)> OnSend;

  QLineEdit* edRecipientName = nullptr;
  QLineEdit* edRecipientEmail = nullptr;
  QPlainTextEdit* memMessage = nullptr;
  QLineEdit* edSender = nullptr;
  QLineEdit* edSenderEmail = nullptr;
  QPushButton* btnSend = nullptr;

 private:
  QString fHomeDirectory;
};
