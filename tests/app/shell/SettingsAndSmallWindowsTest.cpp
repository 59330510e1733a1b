// The preferences dialog, the valuation library and the small windows:
// lookup-list editor and the invitation mail.
#include <gtest/gtest.h>

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/dmKestro.h"
#include "app/ui/common/fmEditLookUpList.h"
#include "app/ui/common/frEmailAFriend.h"
#include "app/ui/library/frValuationLibrary.h"
#include "app/ui/settings/fmGeneralSettings.h"
#include "common/ui/ORUSendEmailWS.h"
#include "common/ui/TORUdit.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/settings/ORUDefaultSettings.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "platform/IniFile.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/app/KestroTestHome.h"

namespace fs = std::filesystem;

namespace {

// Works the preferences dialog, the file library, the lookup-list editor and the invitation mail
// from code, without a modal loop: controls are set or clicked, handlers are called directly, and
// the result is read where it lands. That is an ini file, the data module, a folder on disk, the
// recorded messages or a replaced send hook. The data module outlives the windows, so some tests
// close a window in an inner block and look at the effect afterwards.
class SettingsAndSmallWindowsTest : public kestro_test::KestroTestHome {};

TEST_F(SettingsAndSmallWindowsTest, PreferencesShowTheDefaultsAndOkWritesBothTabs) {
  TGeneralSettings dialog;
  // No default-settings file: the built-in defaults.
  EXPECT_EQ(dialog.edPurchaseCosts->text(), "6.8000%");
  EXPECT_EQ(dialog.edSaleCosts->text(), "1.8000%");
  EXPECT_EQ(dialog.edHoldPeriod->text(), "120 Months");
  EXPECT_EQ(dialog.edLeaseLength->text(), "25 Years");
  EXPECT_EQ(dialog.rgCalcType->checkedId(), 1) << "Traditional";
  EXPECT_EQ(dialog.lblHardcore->text(), "Capitalise at:");
  EXPECT_FALSE(dialog.edTopSliceRate->isEnabled());

  // The fraction .9 tells cutting off from rounding, which would give 61. The value is typed
  // without its "Months" suffix, so the dialog has to accept a bare number.
  dialog.edHoldPeriod->setText("60.9");
  dialog.rgCalcType->button(0)->setChecked(true);
  // This choice goes to the settings of the open portfolio file and not to the defaults, so the
  // two are checked separately below: the ini file still says "From Initial Rent" while the
  // portfolio manager reports iymContractedRent.
  dialog.cmbInitialYieldBasis->setCurrentIndex(1);
  dialog.bbOkClick();

  // The ini file is opened only after OK has run, so the values read are the ones the dialog
  // stored.
  TMemIniFile ini(TORUDefaultSettings().DefaultSettingsFileName());
  EXPECT_EQ(ini.ReadString("Main", "Hold Period", ""), "60") << "the fraction is cut off";
  EXPECT_EQ(ini.ReadString("Main", "CalcType", ""), "vtDCF");
  EXPECT_EQ(ini.ReadString("Main", "Init Yield Method", ""), "From Initial Rent")
      << "the default keeps its own";
  EXPECT_EQ(dm->PortfolioManager()->GlobalValuationSettings()->InitYieldMethod(), iymContractedRent);
}

TEST_F(SettingsAndSmallWindowsTest, DatabaseSwitchActsAtOnceEvenWhenCancelled) {
  {
    TGeneralSettings dialog;
    // click() toggles the box, so the test relies on the database being switched off at the start.
    dialog.cbDBEnabled->click();
    dialog.rbSaveToDB->click();
    // Closes the dialog the way Cancel does. The settings checked below can therefore only come
    // from the clicks themselves, not from an OK step.
    dialog.reject();
  }
  EXPECT_TRUE(dm->DBEnabled());
  EXPECT_TRUE(dm->ActionList1.Action("anDatabaseBrowser").Enabled);
  EXPECT_EQ(dm->SavingMethod(), smToDB);
  EXPECT_TRUE(TMemIniFile(dm->IniFileName()).ReadBool("DB", "Enabled", false));
}

TEST_F(SettingsAndSmallWindowsTest, LibraryCopiesByteForByteAndComparesOnlyValuationFiles) {
  const fs::path folder = fs::path(root.Str()) / "files";
  const fs::path target = fs::path(root.Str()) / "copies";
  fs::create_directories(folder / "sub");
  fs::create_directories(target);
  // A byte order mark, CRLF line ends, a two-byte UTF-8 letter and a trailing control byte: a copy
  // that went through text conversion could change one of them.
  const std::string bytes = "\xEF\xBB\xBF[Section]\r\nName=Caf\xC3\xA9\r\n\x01";
  // The stream is a temporary that closes at the end of the statement, so the file is complete on
  // disk before the library lists the folder.
  std::ofstream(folder / "a.okf", std::ios::binary) << bytes;
  std::ofstream(folder / "b.xml", std::ios::binary) << "<x/>";

  TValuationLibraryFrame library;
  // After C++ escaping the path passed in holds two backslashes at each separator, and the
  // expected one holds a single backslash.
  library.SetHomePath("C:\\\\Data\\\\Files");
  EXPECT_EQ(library.HomePath(), "C:\\Data\\Files") << "doubled backslashes become single";
  library.SetHomePath(QString::fromStdString(folder.string()));
  // The three rows are a.okf, b.xml and the folder sub. The list may fill after SetHomePath
  // returns, so the count is polled for up to five seconds.
  QTRY_COMPARE_WITH_TIMEOUT(library.edShellList->model()->rowCount(library.edShellList->rootIndex()), 3,
                            5000);

  library.ShowPanel(TValuationLibraryFrame::TPanel::Move);
  EXPECT_EQ(library.clbFileList->count(), 2) << "folders are left out";
  // The test ticks nothing itself: the copy works because the files come up ticked when the Move
  // panel is shown.
  library.CopyTickedFilesTo(QString::fromStdString(target.string()));
  std::ifstream copied(target / "a.okf", std::ios::binary);
  std::stringstream read;
  read << copied.rdbuf();
  EXPECT_EQ(read.str(), bytes);
  EXPECT_EQ(Ui().Messages().back(), "File moving complete!");
  EXPECT_EQ(library.ShownPanel(), TValuationLibraryFrame::TPanel::Hidden);

  library.SelectForComparison(0, "b.xml");
  EXPECT_TRUE(library.lbFirstComparisonFile->text().endsWith("b.xml"));
  EXPECT_FALSE(library.actDoComparison->isEnabled());
}

TEST_F(SettingsAndSmallWindowsTest, LookupListEditorNumbersNewRowsAndDropsEmptyOnes) {
  TClientDataSet& regions = dm->cdRegionList();
  const int before = regions.RecordCount();
  {
    TEditLookUpListForm editor(regions, "Region List");
    // The row is inserted and left blank, so OK must remove it again and the record count stays as
    // it was.
    editor.InsertRow();
    editor.OkClick();
  }
  EXPECT_EQ(regions.RecordCount(), before) << "an empty new row is dropped";
  {
    TEditLookUpListForm editor(regions, "Region List");
    editor.InsertRow();
    // The editor works on the dataset itself: after InsertRow the new row is the current record,
    // so this write lands in it.
    regions.Fields()[1].SetAsString("Channel Islands");
    editor.OkClick();
  }
  ASSERT_EQ(regions.RecordCount(), before + 1);
  regions.Last();
  // The test sets only the name, so the number comes from the editor: with 10 regions before, the
  // added row is last and gets 11.
  EXPECT_EQ(regions.Fields()[0].AsInteger(), before + 1);
}

TEST_F(SettingsAndSmallWindowsTest, InvitationEscapesTypedTextAndKeepsBoxesWhenSendingFails) {
  const QString html = TEmailAFriendFrame::BuildMessage("Ann <b>", "ann@example.com", "   ");
  EXPECT_TRUE(html.contains("Ann &lt;b&gt; (ann@example.com) has invited")) << html.toStdString();
  EXPECT_FALSE(html.contains("PS.")) << "a message of blanks adds nothing";
  EXPECT_TRUE(TEmailAFriendFrame::BuildMessage("Ann", "a@b.c", "Try it & see")
                  .contains("PS. Ann says: Try it &amp; see"));

  std::string subject;
  bool succeed = false;
  // The hook is static and outlives this test, while the replacement holds references to two
  // locals. The old one must be put back before they go out of scope, and using only EXPECT checks
  // in between keeps a failed check from returning early.
  const auto saved = TEmailAFriendFrame::OnSend;
  TEmailAFriendFrame::OnSend = [&](TORUSendEmailWS& AClient) {
    subject = AClient.EmailSubject;
    return succeed;
  };
  TEmailAFriendFrame frame;
  frame.SetHomeDirectory(QString::fromStdString(Home()));
  frame.edSender->setText("Ann");
  frame.edRecipientEmail->setText("bob@example.com");
  // The hook answers false here, so the address stays in its box and no thanks are shown. Because
  // succeed is captured by reference, setting it to true makes the second click on the same frame
  // succeed, which empties the box.
  frame.SendClick();
  EXPECT_EQ(subject, "Ann would like you to try ORU Kestro");
  EXPECT_EQ(frame.edRecipientEmail->text(), "bob@example.com") << "kept for another try";
  EXPECT_TRUE(Ui().Messages().empty());
  succeed = true;
  frame.SendClick();
  EXPECT_TRUE(frame.edRecipientEmail->text().isEmpty());
  EXPECT_EQ(Ui().Messages().back(), "Thank you very much!");
  TEmailAFriendFrame::OnSend = saved;
}

}  // namespace
