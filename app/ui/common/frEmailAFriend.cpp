/*
 * Collects a recipient, a sender and an optional message, builds an HTML invitation from a
 * template and hands it to the mail client through a replaceable send function. A click on the
 * button runs the whole path: fill the client, send, then thank the user and store the sender's
 * details. Nothing is cleared or stored unless the send function answers true. The home directory
 * must be set before the first send, because the settings file is located from it.
 */
#include "app/ui/common/frEmailAFriend.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "common/ui/ORUQtText.h"
#include "common/ui/ORUSendEmailWS.h"
#include "platform/IniFile.h"
#include "platform/StringList.h"
#include "platform/UserInteraction.h"

namespace {

// The <#...> marks are placeholders that BuildMessage fills. A new mark needs an entry in its tag
// table too, or it stays in the mail as it stands.
constexpr const char* kTemplate = R"(<html><head><style>
p, td { font-family: Tahoma; font-size: 9pt; }
h1 { font-size: 14pt; } h2 { font-size: 13pt; } h3 { font-size: 12pt; }
font { color: red; font-style: italic; }
a { text-decoration: none; }
</style></head><body>
<p><#SenderName> (<#SenderEmail>) has invited you to try ORU Kestro.</p>
<p>ORU Kestro values commercial investment property by the traditional method, by discounted cash flow and by
internal rate of return. It turns a schedule of tenancies into valuations, cash flows and reports in minutes.</p>
<p>You can <a href="https://www.oru.co.uk/orukestro/download.html">download and install ORU Kestro</a> to try it.</p>
<p>With best wishes,<br>The ORU Team</p>
<p><#Message></p>
</body></html>)";

bool SendThroughService(TORUSendEmailWS& AClient) { return AClient.SendEmail(true); }

}  // namespace

// Static, so a replacement applies to all frames at once. An empty function counts as a failed
// send in SendClick.
std::function<bool(TORUSendEmailWS&)> TEmailAFriendFrame::OnSend = SendThroughService;

TEmailAFriendFrame::TEmailAFriendFrame(QWidget* AParent) : QFrame(AParent) {
  auto* layout = new QVBoxLayout(this);
  auto* intro = new QLabel(
      "Know a colleague who would find ORU Kestro useful? Send them a link to try the program.", this);
  intro->setWordWrap(true);
  layout->addWidget(intro);
  auto* form = new QFormLayout;
  // Parents each box to the frame, which then owns it, and gives it an object name by which it can
  // be found.
  auto line = [this](const char* name, const QString& placeholder) {
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(placeholder);
    return edit;
  };
  edRecipientName = line("edRecipientName", "Firstname Surname");
  edRecipientEmail = line("edRecipientEmail", "name@example.com");
  layout->addWidget(new QLabel("Yes, I'd like to recommend ORU Kestro to:", this));
  form->addRow("Name", edRecipientName);
  form->addRow("Email", edRecipientEmail);
  memMessage = new QPlainTextEdit(this);
  memMessage->setObjectName("memMessage");
  form->addRow("Your message:(optional)", memMessage);
  edSender = line("edSender", QString());
  edSenderEmail = line("edSenderEmail", QString());
  form->addRow("Your name", edSender);
  form->addRow("Your email", edSenderEmail);
  layout->addLayout(form);
  btnSend = new QPushButton("Send email!", this);
  btnSend->setObjectName("btnSend");
  layout->addWidget(btnSend, 0, Qt::AlignRight);
  connect(btnSend, &QPushButton::clicked, this, &TEmailAFriendFrame::SendClick);
}

QString TEmailAFriendFrame::BuildMessage(const QString& ASenderName, const QString& ASenderEmail,
                                         const QString& AMessage) {
  // With sender Ann, the text "Hi <b>" becomes "PS. Ann says: Hi &lt;b&gt;". A message of blanks
  // gives an empty string, so its mark vanishes from the page.
  const QString message = AMessage.trimmed().isEmpty()
                              ? QString()
                              : "PS. " + ASenderName.toHtmlEscaped() + " says: " + AMessage.toHtmlEscaped();
  QString html = QString::fromUtf8(kTemplate);
  // Each value is escaped before it goes in. A typed "<#Message>" turns into "&lt;#Message&gt;",
  // which no longer matches the pattern of a later pass.
  const std::pair<const char*, QString> tags[] = {{"SenderName", ASenderName.toHtmlEscaped()},
                                                  {"SenderEmail", ASenderEmail.toHtmlEscaped()},
                                                  {"Message", message}};
  // The pattern includes the closing bracket, so SenderName and SenderEmail cannot match each
  // other's marks. Case is ignored, so <#sendername> would be filled as well.
  for (const auto& [tag, value] : tags)
    html.replace(QRegularExpression(QString("<#%1>").arg(tag), QRegularExpression::CaseInsensitiveOption),
                 value);
  return html;
}

void TEmailAFriendFrame::SendClick() {
  TORUSendEmailWS client;
  client.EmailFormat = mfHTML;
  client.SaveToIniFile = false;
  client.EmailFromAddress = ToStd(edSenderEmail->text());
  client.EmailFromName = ToStd(edSender->text());
  TStringList to;
  to.Add(ToStd(edRecipientEmail->text()));
  client.SetEmailTo(to);
  // A sender called Ann gives the subject "Ann would like you to try ORU Kestro".
  client.EmailSubject = ToStd(edSender->text()) + " would like you to try ORU Kestro";
  TStringList body;
  body.SetText(ToStd(BuildMessage(edSender->text(), edSenderEmail->text(), memMessage->toPlainText())));
  client.SetEmailMessageHTML(body);
  // A failed send was reported by the client; the boxes stay for another try.
  if (!OnSend || !OnSend(client)) return;
  UserInteraction().ShowMessage("Thank you very much!");
  // The recipient's boxes are emptied for the next invitation, while the message and the sender's
  // details stay.
  edRecipientEmail->clear();
  edRecipientName->clear();
  // The file name is joined on directly, so the home directory must end with a separator.
  TMemIniFile ini(ToStd(fHomeDirectory) + "ORUKestro.ini");
  ini.WriteString("Recommend", "SenderName", ToStd(edSender->text()));
  ini.WriteString("Recommend", "SenderEmail", ToStd(edSenderEmail->text()));
  ini.UpdateFile();
}
