/*
 * Shows web pages under an address box, with one filter on the addresses it opens. Typed addresses
 * and SetURL go through Navigate, the page's own moves through acceptNavigationRequest, and
 * OpenInBrowser through AllowedUrl; all of them rely on IsAllowedUrl. When the view reports a new
 * address the box is updated to match, and OpenInBrowser works from the box, so it also takes an
 * address typed but not yet loaded.
 */
#include "common/ui/frBrowser.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "common/ORULib.h"
#include "common/ui/TORUrzEdit.h"
#include "platform/Exceptions.h"
#include "platform/UserInteraction.h"

namespace {

// A page whose own navigation (links, scripts, redirects) passes the same
// filter as the address box.
class TFilteredPage : public QWebEnginePage {
 public:
  explicit TFilteredPage(QObject* parent) : QWebEnginePage(parent) {
    // Schemes the engine does not know are refused instead of being passed on to the system.
    settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
    return TWebBrowserFrame::IsAllowedUrl(url);
  }
};

}  // namespace

TWebBrowserFrame::TWebBrowserFrame(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);

  auto* top = new QWidget(this);
  auto* topLayout = new QHBoxLayout(top);
  topLayout->setContentsMargins(6, 4, 6, 4);
  URLLabel = new QLabel(tr("URL"), top);
  edURL = new TORUrzEdit(top);
  edURL->SetDataType(dtText);
  URLLabel->setBuddy(edURL);
  BackButton = new QPushButton(tr("Back"), top);
  RefreshButton = new QPushButton(tr("Refresh"), top);
  OpenInBrowserButton = new QPushButton(tr("Open in Browser"), top);
  topLayout->addWidget(URLLabel);
  topLayout->addWidget(edURL, 1);
  topLayout->addWidget(BackButton);
  topLayout->addWidget(RefreshButton);
  topLayout->addWidget(OpenInBrowserButton);
  layout->addWidget(top);

  WebBrowser = new QWebEngineView(this);
  // Set the page before the linkHovered connection below, which is made to the page and not to the
  // view.
  WebBrowser->setPage(new TFilteredPage(WebBrowser));
  layout->addWidget(WebBrowser, 1);
  StatusLabel = new QLabel(this);
  StatusLabel->setContentsMargins(6, 0, 6, 2);
  layout->addWidget(StatusLabel);

  connect(edURL, &QLineEdit::returnPressed, this, [this] { Navigate(edURL->text()); });
  connect(BackButton, &QPushButton::clicked, WebBrowser, &QWebEngineView::back);
  connect(RefreshButton, &QPushButton::clicked, WebBrowser, &QWebEngineView::reload);
  connect(OpenInBrowserButton, &QPushButton::clicked, this, &TWebBrowserFrame::OpenInBrowser);
  connect(WebBrowser, &QWebEngineView::urlChanged, this, [this](const QUrl& u) {
    // An empty address would wipe what the user typed.
    if (!u.isEmpty()) edURL->setText(u.toDisplayString());
  });
  connect(WebBrowser->page(), &QWebEnginePage::linkHovered, StatusLabel, &QLabel::setText);
}

const char* TWebBrowserFrame::NotAllowedMessage() {
  return "Only web (http, https) and file addresses can be opened.";
}

QUrl TWebBrowserFrame::AllowedUrl(const QString& address) {
  const QString text = address.trimmed();
  if (text.isEmpty()) return QUrl();
  // fromUserInput completes what people type: a bare host name gets http, and an absolute path
  // becomes a file address. An empty QUrl is the answer for anything refused, which callers detect
  // with isValid.
  const QUrl url = QUrl::fromUserInput(text);
  return IsAllowedUrl(url) ? url : QUrl();
}

bool TWebBrowserFrame::IsAllowedUrl(const QUrl& url) {
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == "http" || scheme == "https" || scheme == "file";
}

void TWebBrowserFrame::SetURL(const QString& url) {
  // url_ keeps the address as given, even when Navigate refuses it.
  url_ = url;
  edURL->setText(url);
  Navigate(url);
}

void TWebBrowserFrame::Navigate(const QString& address) {
  const QUrl url = AllowedUrl(address);
  if (!url.isValid()) {
    // Enter in an empty box is ignored without a message, whereas OpenInBrowser reports it.
    if (!address.trimmed().isEmpty()) UserInteraction().ShowError(NotAllowedMessage());
    return;
  }
  WebBrowser->setUrl(url);
}

void TWebBrowserFrame::OpenInBrowser() {
  const QUrl url = AllowedUrl(edURL->text());
  if (!url.isValid()) {
    UserInteraction().ShowError(NotAllowedMessage());
    return;
  }
  try {
    // A file address is passed as a plain path, a web address percent-encoded.
    ShellOpenFile(url.isLocalFile() ? url.toLocalFile().toStdString()
                                    : url.toString(QUrl::FullyEncoded).toStdString());
  } catch (const Exception& e) {
    UserInteraction().ShowError(e.Message());
  }
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_frBrowser.cpp"
