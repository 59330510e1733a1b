/*
 * Drives the flash message, prompts, report window, message boxes and progress window as real
 * widgets with simulated input. Most calls under test block until their window closes, so a test
 * first arms WhenModal, whose timer fires while the call waits and plays the user's part. The
 * action given to it has to close the window unless the window closes itself, or the call would
 * not return. Arming and calling go in pairs: a helper that met no window of its type would keep
 * polling and could seize a later one.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "common/ui/Flashmes.h"
#include "common/ui/GetDateMultiLine.h"
#include "common/ui/Getdate.h"
#include "common/ui/ORUVisualLib.h"
#include "common/ui/Showtext.h"
#include "common/ui/TORUdit.h"
#include "common/ui/TQtUserInteraction.h"
#include "common/ui/fmGetPassword.h"
#include "platform/StringList.h"
#include "tests/support/TempFolder.h"

namespace {

// Runs action on the first modal window of type T once it is shown.
template <typename T>
void WhenModal(std::function<void(T*)> action) {
  // On the heap because this function returns before the window exists; the timer must live on
  // until the blocking call shows it.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, action] {
    // No modal window, or one of another type, gives null here, and the timer tries again 10 ms
    // later.
    if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
      // Stopped before the action, which may process events itself and would otherwise be entered
      // twice. deleteLater is used because the timer is still emitting its signal.
      timer->stop();
      timer->deleteLater();
      action(w);
    }
  });
  timer->start();
}

}  // namespace

TEST(FlashMessage, ClosesItselfAfterTheGivenTime) {
  bool seen = false;
  // Capturing locals by reference works because ShowFlashMessage does not return until the window
  // has closed.
  WhenModal<TORUFlashMessage>([&](TORUFlashMessage* f) {
    seen = f->Label1->text() == "Saved" && f->windowFlags().testFlag(Qt::FramelessWindowHint) &&
           f->windowFlags().testFlag(Qt::WindowStaysOnTopHint) && f->size() == QSize(224, 65);
  });
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(ShowFlashMessage("Saved", 1.5));
  const qint64 ms = clock.elapsed();
  EXPECT_TRUE(seen);
  // The nominal time is 1500 ms. The lower bound allows a timer that fires slightly early, the
  // upper one a slow machine.
  EXPECT_GE(ms, 1450);
  EXPECT_LT(ms, 2500);

  // The interval is the nearest whole millisecond, halves to the even one.
  int interval = -1;
  // 0.2505 s is 250.5 ms, a tie between 250 and 251 that must go to 250.
  WhenModal<TORUFlashMessage>([&](TORUFlashMessage* f) { interval = f->Timer1->interval(); });
  ShowFlashMessage("Saved", 0.2505);
  EXPECT_EQ(interval, 250);
}

TEST(FlashMessage, OpenFlashMessageColourAndSelfHiding) {
  QMainWindow main;
  QPalette p = main.palette();
  p.setColor(QPalette::Window, QColor(10, 120, 200));
  main.setPalette(p);
  main.show();

  // Returns at once and leaves the window to the caller. The button face colour acts as "no colour
  // of its own": the message then takes the main window's background, while red is used as given.
  std::unique_ptr<TORUFlashMessage> plain(OpenFlashMessage("Working", TORUdit::ButtonFaceColor()));
  EXPECT_TRUE(plain->isVisible());
  EXPECT_EQ(plain->palette().color(QPalette::Window), QColor(10, 120, 200));
  std::unique_ptr<TORUFlashMessage> red(OpenFlashMessage("Stop", Qt::red));
  EXPECT_EQ(red->palette().color(QPalette::Window), QColor(Qt::red));
  EXPECT_EQ(red->Label1->text(), "Stop");
  // The wait processes events, so the windows' own timers can fire. They must only hide, not
  // delete themselves, since the unique_ptrs still own them.
  QTRY_VERIFY_WITH_TIMEOUT(!plain->isVisible() && !red->isVisible(), 2500);
}

TEST(Prompts, AskForTextAnswersTrimmedTextOrEmpty) {
  WhenModal<TGetDateForm>([](TGetDateForm* f) {
    EXPECT_EQ(f->windowTitle(), "");
    EXPECT_EQ(f->Label1->text(), "Name of the scenario");
    // The default text starts out selected, so the typed text replaces it and does not add to it.
    EXPECT_EQ(f->ORUdit1->selectedText(), "Default");
    QTest::keyClicks(f->ORUdit1, "  Base case  ");
    QTest::keyClick(f->ORUdit1, Qt::Key_Return);
  });
  EXPECT_EQ(AskForText("Default", "Name of the scenario"), "Base case");

  // Cancelling gives an empty string, not the default.
  WhenModal<TGetDateForm>([](TGetDateForm* f) { f->CancelButton->click(); });
  EXPECT_EQ(AskForText("Default", "Name"), "");

  // The third argument chooses the multi-line form. It shows the text untrimmed; only the answer
  // loses its outer spaces, while the line break inside stays.
  WhenModal<TGetDateMultiLineForm>([](TGetDateMultiLineForm* f) {
    EXPECT_EQ(f->ORUdit1->toPlainText(), "  first\nsecond  ");
    f->OKButton->click();
  });
  EXPECT_EQ(AskForText("  first\nsecond  ", "Notes", true), "first\nsecond");

  WhenModal<TGetDateMultiLineForm>([](TGetDateMultiLineForm* f) { f->CancelButton->click(); });
  EXPECT_EQ(AskForText("line 1\nline 2", "Notes", true), "");
}

TEST(Prompts, AskForPasswordIsUntrimmedAndHidden) {
  WhenModal<TGetPasswordForm>([](TGetPasswordForm* f) {
    EXPECT_EQ(f->ORUdit1->echoMode(), QLineEdit::Password);
    // One mark for each character of "ab". The typed " x " then replaces both, and its spaces
    // survive, as they may belong to the password.
    EXPECT_EQ(f->ORUdit1->displayText(), "**");
    QTest::keyClicks(f->ORUdit1, " x ");
    f->OKButton->click();
  });
  EXPECT_EQ(AskForPassword("ab", "Password"), " x ");
  // Accepting without typing returns the initial text with its spaces intact.
  WhenModal<TGetPasswordForm>([](TGetPasswordForm* f) { f->OKButton->click(); });
  EXPECT_EQ(AskForPassword(" ab ", "Password"), " ab ");
  WhenModal<TGetPasswordForm>([](TGetPasswordForm* f) { f->CancelButton->click(); });
  EXPECT_EQ(AskForPassword("ab", "Password"), "");
}

TEST(ReportLines, ShowsACopyAndPrints) {
  kestro_test::TempFolder folder("kestro_report_lines");
  ASSERT_FALSE(folder.Path().empty());
  const QString pdfName = QString::fromStdString((folder.Path() / "report_lines.pdf").string());
  TStringList lines;
  lines.Add("Valuation of 1 High Street");
  // The literal is split because a hex escape takes in all hex digits that follow, so "10,000"
  // directly after \xA3 would be read as part of it.
  lines.Add(
      "Rent  \xC2\xA3"
      "10,000");
  WhenModal<TAReportForm>([&pdfName](TAReportForm* f) {
    EXPECT_EQ(f->windowTitle(), "Costs");
    EXPECT_EQ(f->Memo1->toPlainText(), QString::fromUtf8("Valuation of 1 High Street\nRent  \xC2\xA3"
                                                         "10,000"));
    // Edits the window's copy; the caller's list must still hold its two original lines
    // afterwards.
    f->Memo1->appendPlainText("typed by the user");
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfName);
    // The printer is passed in ready for PDF output, so no print dialog opens and the result can
    // be checked as a file.
    f->PrintLines(printer);
    f->CloseButton->click();
  });
  ShowReportLines(lines, "Costs");
  ASSERT_EQ(lines.Count(), 2);
  EXPECT_EQ(lines[1],
            "Rent  \xC2\xA3"
            "10,000");
  QFile pdf(pdfName);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.read(5) == "%PDF-");
  pdf.close();
  pdf.remove();

  // Long lines wrap at the window's width: no horizontal scrolling.
  const QString longLine = QString("Rent review to open market value ").repeated(20);
  WhenModal<TAReportForm>([longLine](TAReportForm* f) {
    EXPECT_EQ(f->windowTitle(), "Report");
    EXPECT_EQ(f->Memo1->toPlainText(), "one\n" + longLine);
    EXPECT_EQ(f->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // A maximum of 0 means there is nothing to scroll to. The line count then shows that the text
    // really wrapped and was not merely cut off behind a hidden scroll bar.
    EXPECT_EQ(f->Memo1->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(f->Memo1->document()->lastBlock().layout()->lineCount(), 1);
    f->close();
  });
  ShowReportLines(QStringList{"one", longLine});
}

TEST(QtUserInteraction, QuestionsPromptsAndProgress) {
  TQtUserInteraction ui;
  WhenModal<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->windowTitle(), "Confirm");
    EXPECT_EQ(box->text(), "Save the changes?");
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(ui.MessageDlg("Save the changes?", TMsgDlgType::mtConfirmation, mbYesNoCancel),
            TModalResult::mrNo);

  WhenModal<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Cancel)->click(); });
  EXPECT_EQ(ui.MessageDlg("Go on?", TMsgDlgType::mtWarning, mbOKCancel, "Check"), TModalResult::mrCancel);

  WhenModal<QMessageBox>([](QMessageBox* box) {
    EXPECT_EQ(box->icon(), QMessageBox::Critical);
    box->accept();
  });
  ui.ShowError("Cannot launch ");

  WhenModal<TGetDateForm>([](TGetDateForm* f) {
    EXPECT_EQ(f->windowTitle(), "New name");
    QTest::keyClicks(f->ORUdit1, " B ");
    f->OKButton->click();
  });
  EXPECT_EQ(ui.AskForText("New name", "Name", "A"), "B");

  QElapsedTimer clock;
  clock.start();
  ui.FlashMessage("Done", 0.2);
  // FlashMessage blocks for its 0.2 s; 10 ms of slack covers an early timer.
  EXPECT_GE(clock.elapsed(), 190);

  ui.ProgressBegin("Loading", 3);
  ui.ProgressStep(1, "Estate 1");
  int progressForms = 0;
  // The bool counts as 0 or 1, so the sum is the number of visible progress windows.
  for (QWidget* w : QApplication::topLevelWidgets())
    progressForms += qobject_cast<TProgressBarForm*>(w) && w->isVisible();
  EXPECT_EQ(progressForms, 1);
  // A step beyond the maximum of 3, and below one after ProgressEnd, must both be tolerated.
  ui.ProgressStep(5);
  ui.ProcessMessages();
  ui.ProgressEnd();
  ui.ProgressStep(2);
}

// A loop over a large file steps the progress window thousands of times: the
// window is not redrawn for each step, yet shows each new caption and the end.
TEST(QtUserInteraction, ManyQuickProgressStepsRedrawTheWindowAFewTimes) {
  TQtUserInteraction ui;
  constexpr int kSteps = 20000;
  ui.ProgressBegin("Loading Data...", kSteps);
  TProgressBarForm* form = nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TProgressBarForm*>(w); f && f->isVisible()) form = f;
  ASSERT_NE(form, nullptr);
  int redraws = 0;
  // A change of the inner bar's value serves as the measure of a redraw.
  QObject::connect(form->findChild<QProgressBar*>(), &QProgressBar::valueChanged, [&redraws] { ++redraws; });
  QElapsedTimer clock;
  clock.start();
  // Stops one short of the total, because the final step is shown regardless of timing and is
  // tested separately.
  for (int step = 1; step < kSteps; ++step) ui.ProgressStep(step);
  // After 100 ms, for instance, at most 2 + 5 = 7 changes are allowed, however many steps were
  // made.
  EXPECT_LE(redraws, 2 + clock.elapsed() / 20);  // one every few hundredths of a second at most
  EXPECT_LT(form->value(), kSteps);
  // A new caption is shown at once together with its value, even though 10000 lies behind the last
  // step sent.
  ui.ProgressStep(kSteps / 2, "Valuing...");
  EXPECT_EQ(form->labelText(), "Valuing...");
  EXPECT_EQ(form->value(), kSteps / 2);
  ui.ProgressStep(kSteps);
  EXPECT_EQ(form->value(), kSteps);
  ui.ProgressEnd();
}
