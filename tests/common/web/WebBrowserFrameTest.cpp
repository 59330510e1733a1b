#include <QApplication>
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
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}

using kestro_test::TempFolder;

TEST(WebBrowserFrame, LoadsAFileAndOpensOnlyAllowedAddresses)
{
    TempFolder tmp("kestro_web");
    const std::string page = (tmp.Path() / "page.html").string();
    std::ofstream(page) << "<html><head><title>Kestro help</title></head><body>Hello</body></html>";

    UserInteractionGuard guard;
    TWebBrowserFrame frame;
    frame.resize(800, 600);
    frame.show();
    QSignalSpy loaded(frame.WebBrowser, &QWebEngineView::loadFinished);
    frame.SetURL(QString::fromStdString("file://" + page));
    EXPECT_EQ(frame.URL().toStdString(), "file://" + page);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_EQ(frame.WebBrowser->title(), "Kestro help");
    EXPECT_EQ(frame.edURL->text().toStdString(), "file://" + page);

    std::vector<std::string> opened;
    ShellLauncherGuard launcher([&](const std::string& target, const std::string&, const std::string&) {
        opened.push_back(target);
        return true;
    });
    frame.OpenInBrowserButton->click();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], page);

    frame.edURL->setText("ftp://example.com/file");
    frame.OpenInBrowserButton->click();
    QTest::keyClick(frame.edURL, Qt::Key_Return);
    EXPECT_EQ(opened.size(), 1u);
    ASSERT_EQ(guard.Scripted()->Errors().size(), 2u);
    EXPECT_EQ(guard.Scripted()->Errors()[0], TWebBrowserFrame::NotAllowedMessage());

    ShellLauncherGuard failing([](const std::string&, const std::string&, const std::string&) { return false; });
    frame.edURL->setText("https://example.com/");
    frame.OpenInBrowserButton->click();
    ASSERT_EQ(guard.Scripted()->Errors().size(), 3u);
    EXPECT_EQ(guard.Scripted()->Errors()[2], "Cannot launch ");
}
