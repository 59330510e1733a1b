/*
 * Drives the browser frame with small pages written to a temporary folder and checks which
 * addresses may leave it. Loading runs in the background, so each test sets up a signal spy, asks
 * for the page and then waits. Launches are caught by a replacement launcher, error messages by a
 * scripted user interface and addresses passed to the desktop by a recording handler. The first
 * test goes through the address box and its button, the second through clicks on links in a page.
 */
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "common/ORULib.h"
#include "common/ui/TORUrzEdit.h"
#include "common/ui/frBrowser.h"
#include "platform/UserInteraction.h"
#include "tests/support/TempFolder.h"

// The web engine library frees one of its own objects with a mismatched
// size; that is not ours to find here.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

using kestro_test::TempFolder;

TEST(WebBrowserFrame, LoadsAFileAndOpensOnlyAllowedAddresses) {
  TempFolder tmp("kestro_web");
  const std::string page = (tmp.Path() / "page.html").string();
  // The unnamed stream closes at the end of this statement, so the page is completely on disk
  // before it is loaded.
  std::ofstream(page) << "<html><head><title>Kestro help</title></head><body>Hello</body></html>";

  UserInteractionGuard guard;
  TWebBrowserFrame frame;
  frame.resize(800, 600);
  frame.show();
  // The spy must exist before SetURL(), or a quick load could finish unseen and the wait would run
  // out.
  QSignalSpy loaded(frame.WebBrowser, &QWebEngineView::loadFinished);
  frame.SetURL(QString::fromStdString("file://" + page));
  EXPECT_EQ(frame.URL().toStdString(), "file://" + page);
  ASSERT_TRUE(loaded.wait(30000));
  EXPECT_TRUE(loaded.first().first().toBool());
  EXPECT_EQ(frame.WebBrowser->title(), "Kestro help");
  EXPECT_EQ(frame.edURL->text().toStdString(), "file://" + page);

  std::vector<std::string> opened;
  // Takes the place of the real launcher: it records the target and returns true to report
  // success.
  ShellLauncherGuard launcher([&](const std::string& target, const std::string&, const std::string&) {
    opened.push_back(target);
    return true;
  });
  frame.OpenInBrowserButton->click();
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], page);

  frame.edURL->setText("ftp://example.com/file");
  frame.OpenInBrowserButton->click();
  // Return in the address box is held to the same rule as the button: two tries give two errors
  // and no new launch.
  QTest::keyClick(frame.edURL, Qt::Key_Return);
  EXPECT_EQ(opened.size(), 1u);
  ASSERT_EQ(guard.Scripted()->Errors().size(), 2u);
  EXPECT_EQ(guard.Scripted()->Errors()[0], TWebBrowserFrame::NotAllowedMessage());

  // While this second guard is in place launches fail, so an allowed address now gives the third
  // error, at index 2 after the two refusals.
  ShellLauncherGuard failing(
      [](const std::string&, const std::string&, const std::string&) { return false; });
  frame.edURL->setText("https://example.com/");
  frame.OpenInBrowserButton->click();
  ASSERT_EQ(guard.Scripted()->Errors().size(), 3u);
  EXPECT_EQ(guard.Scripted()->Errors()[2], "Cannot launch ");
}

// Records the addresses handed to the desktop's URL handler.
class DesktopHandler : public QObject {
  Q_OBJECT

 public:
  std::vector<QUrl> opened;

 public slots:
  // Has to be a slot, because setUrlHandler() is given its name as text and Qt calls it through
  // the meta-object.
  void Open(const QUrl& url) { opened.push_back(url); }
};

TEST(WebBrowserFrame, LinksInThePagePassTheSameFilter) {
  TempFolder tmp("kestro_web");
  const std::string second = (tmp.Path() / "second.html").string();
  std::ofstream(second) << "<html><head><title>Second</title></head><body>Two</body></html>";
  const std::vector<std::string> refused = {"kestrotest://item/1", "ftp://example.com/file",
                                            "smb://server/share"};
  DesktopHandler handler;
  // With these handlers in place, an address of these schemes that slips through to
  // QDesktopServices is recorded here instead of starting another program.
  for (const char* scheme : {"kestrotest", "ftp", "smb"})
    QDesktopServices::setUrlHandler(scheme, &handler, "Open");

  TWebBrowserFrame frame;
  frame.resize(400, 300);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  for (const std::string& link : refused) {
    // One link filling the page, clicked as a user would.
    const std::string page = (tmp.Path() / "links.html").string();
    // The same file is written anew for each link. Its link is a block 300 pixels high across the
    // whole width, so a click at (100, 100) lands on it.
    std::ofstream(page) << "<html><body style='margin:0'><a href='" << link
                        << "' style='display:block;width:100%;height:300px'>link</a></body></html>";
    QSignalSpy loaded(frame.WebBrowser, &QWebEngineView::loadFinished);
    frame.SetURL(QString::fromStdString("file://" + page));
    ASSERT_TRUE(loaded.wait(30000));
    // The web view draws its page in a child widget that takes the input, so the click goes to
    // that one when it exists.
    QWidget* target = frame.WebBrowser->focusProxy() ? frame.WebBrowser->focusProxy() : frame.WebBrowser;
    QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100));
    // A refused link gives no signal to wait for, so the test allows a fixed time in which a wrong
    // navigation could show itself.
    QTest::qWait(1500);
    EXPECT_EQ(frame.WebBrowser->url().toString().toStdString(), "file://" + page) << link;
  }
  // The message is built only when the check fails, which means the list has an entry, so front()
  // is valid there.
  EXPECT_TRUE(handler.opened.empty()) << handler.opened.front().toString().toStdString();

  // An allowed link still opens.
  const std::string page = (tmp.Path() / "links.html").string();
  std::ofstream(page) << "<html><body style='margin:0'><a href='second.html' "
                         "style='display:block;width:100%;height:300px'>link</a></body></html>";
  // One spy serves both waits: the first for this page, the second for the page that the click
  // opens.
  QSignalSpy loaded(frame.WebBrowser, &QWebEngineView::loadFinished);
  frame.SetURL(QString::fromStdString("file://" + page));
  ASSERT_TRUE(loaded.wait(30000));
  QWidget* target = frame.WebBrowser->focusProxy() ? frame.WebBrowser->focusProxy() : frame.WebBrowser;
  QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(100, 100));
  ASSERT_TRUE(loaded.wait(30000));
  EXPECT_EQ(frame.WebBrowser->title(), "Second");

  // The handler is a local object, so Qt must forget it before it is destroyed.
  for (const char* scheme : {"kestrotest", "ftp", "smb"}) QDesktopServices::unsetUrlHandler(scheme);
}

#include "WebBrowserFrameTest.moc"
