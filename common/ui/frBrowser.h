#pragma once

// A web page with an address box, Back, Refresh and "Open in Browser".
// Only http, https and file addresses are opened, typed or followed from
// the page.

#include <QString>
#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;
class QWebEngineView;
class TORUrzEdit;

class TWebBrowserFrame : public QWidget {
  Q_OBJECT

 public:
  explicit TWebBrowserFrame(QWidget* parent = nullptr);

  QLabel* URLLabel;
  TORUrzEdit* edURL;
  QPushButton* BackButton;
  QPushButton* RefreshButton;
  QPushButton* OpenInBrowserButton;
  QWebEngineView* WebBrowser;
  QLabel* StatusLabel;

  QString URL() const { return url_; }
  // Stores the address, shows it in the address box and opens it.
  void SetURL(const QString& url);

  // The address as a URL when it is an http, https or file address, else an invalid URL.
  static QUrl AllowedUrl(const QString& address);
  // True for a valid http, https or file URL; the page's own links pass
  // this filter too.
  static bool IsAllowedUrl(const QUrl& url);
  static const char* NotAllowedMessage();

 private:
  void Navigate(const QString& address);
  void OpenInBrowser();

  QString url_;
};
