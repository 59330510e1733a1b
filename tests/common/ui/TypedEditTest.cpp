/*
 * Types text into the two kinds of typed edit box and checks what the box makes of it when it
 * loses the focus: the text shown, Value(), Date(), the error flag and the refusal message.
 * EditWindow carries most tests by emptying the box, sending real key presses and moving the focus
 * to a second box, which sets off the formatting. The data type, decimals and date format are set
 * before typing, because they decide how the text is read. The format settings are shared by the
 * whole program, so tests that reset or change them take a guard first.
 */
#include <QApplication>
#include <QFocusEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <type_traits>

#include "common/ui/TORUdit.h"
#include "common/ui/TORUrzEdit.h"
#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

namespace {

// Checked at compile time, so a change of base class stops the build instead of failing a test.
static_assert(std::is_base_of_v<TRzEdit, TORUrzEdit>, "the typed edit box is an edit control");

enum EditKind { kORUdit, kRzEdit };

// A window with the box under test and a second box to move the focus to.
class EditWindow {
 public:
  // Both boxes are children of window_, which deletes them, so the two pointers own nothing. The
  // wait at the end matters because a widget gets the keyboard focus only while its window is
  // active.
  explicit EditWindow(EditKind kind) {
    window_.setWindowTitle("edits");
    auto* layout = new QVBoxLayout(&window_);
    if (kind == kORUdit)
      edit_ = new TORUdit(&window_);
    else
      edit_ = new TORUrzEdit(&window_);
    other_ = new QLineEdit(&window_);
    layout->addWidget(edit_);
    layout->addWidget(other_);
    window_.show();
    window_.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
  }

  TORUCustomEdit* Edit() { return edit_; }

  // Types the text into the box (replacing what it shows) and leaves it.
  void TypeAndLeave(const QString& text) {
    // Enter() has already emptied the box, so typing an empty string tests leaving an empty box
    // and not leaving the old text.
    Enter();
    QTest::keyClicks(edit_, text);
    Leave();
  }
  void Enter() {
    edit_->setFocus(Qt::TabFocusReason);
    // Lets the focus change take effect before the selection is made, so that nothing done on
    // entry can undo it.
    QApplication::processEvents();
    edit_->selectAll();
    QTest::keyClick(edit_, Qt::Key_Delete);
  }
  void Leave() {
    // The focus reason counts: a box left for a pop-up or another window is not formatted, but one
    // left by Tab is.
    other_->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
  }

 private:
  QWidget window_;
  TORUCustomEdit* edit_ = nullptr;
  QLineEdit* other_ = nullptr;
};

// One row of the formatting table: how the box is set up, what is typed, and what it must show and
// return after it is left.
struct EditCase {
  const char* name;
  EditKind kind;
  TDataType type;
  int decimals;
  TDateFormat dateFormat;
  const char* typed;
  const char* shown;
  double value;    // Value() after leaving
  TDateTime date;  // Date(), which formats the shown text again
  // Expected Error(); the rows that set it also expect an empty text and a date of 0.
  bool error;
};

TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

}  // namespace

TEST(TypedEdit, TypedTextIsFormattedOnLeaving) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  // Value() is read from the text as shown, so 1234.567 at two decimals gives 1234.57. In a date
  // box it is just the digits run together: 01-Mar-2024 gives 012024, which is 12024, and
  // 01/03/2024 gives 1032024. Dates are read day first. 407966 is the day number of 20/12/3016,
  // which stands for Perp, so typing that date and typing "pe" end the same way. In "2.5mK" the K
  // wins and the m is ignored, giving 2,500.
  const EditCase cases[] = {
      {"millions", kORUdit, dtCurrency, 0, dfLong, "2.5m",
       "\xC2\xA3"
       "2,500,000",
       2500000, 0, false},
      {"thousands", kRzEdit, dtCurrency, 0, dfLong, "1,500K",
       "\xC2\xA3"
       "1,500,000",
       1500000, 0, false},
      {"K before m", kORUdit, dtCurrency, 0, dfLong, "2.5mK",
       "\xC2\xA3"
       "2,500",
       2500, 0, false},
      {"negative amount", kORUdit, dtCurrency, 2, dfLong, "(1,234.5)",
       "-\xC2\xA3"
       "1,234.50",
       -1234.5, 0, false},
      {"number", kRzEdit, dtNumber, 2, dfLong, "1234.567", "1,234.57", 1234.57, 0, false},
      {"number in millions", kRzEdit, dtNumber, 0, dfLong, "3M", "3,000,000", 3000000, 0, false},
      {"suffix ignores letters", kORUdit, dtNumberSuffix, 0, dfLong, "2m", "2", 2, 0, false},
      {"percentage", kORUdit, dtPercentage, 4, dfLong, "7.5", "7.5000%", 7.5, 0, false},
      {"rz long date", kRzEdit, dtDateFull, 0, dfLong, "1/3/24", "01-Mar-2024", 12024, D(2024, 3, 1), false},
      {"rz short date", kRzEdit, dtDateFull, 0, dfShort, "1 mar 2024", "01/03/2024", 1032024, D(2024, 3, 1),
       false},
      {"long date", kORUdit, dtDateFull, 0, dfLong, "1/3/24", "01/Mar/2024", 12024, D(2024, 3, 1), false},
      {"short date", kORUdit, dtDateFull, 0, dfShort, "1.3.2024", "01/03/2024", 1032024, D(2024, 3, 1),
       false},
      {"day month year run together", kRzEdit, dtDateFull, 0, dfLong, "01042025", "01-Apr-2025", 12025,
       D(2025, 4, 1), false},
      {"full stops", kORUdit, dtDateFull, 0, dfLong, "1.4.2025", "01/Apr/2025", 12025, D(2025, 4, 1), false},
      {"perp", kORUdit, dtDateFull, 0, dfLong, "pe", "Perp", 0, 407966, false},
      {"perpetual", kRzEdit, dtDateFull, 0, dfLong, "PERPETUAL", "Perp", 0, 407966, false},
      {"open end date", kRzEdit, dtDateFull, 0, dfLong, "20/12/3016", "Perp", 0, 407966, false},
      {"perp year", kRzEdit, dtDateYearly, 0, dfLong, "Pe", "Perp", 0, 407966, false},
      {"invalid date", kORUdit, dtDateFull, 0, dfLong, "later", "", 0, 0, true},
      {"serial past 9999", kRzEdit, dtDateFull, 0, dfLong, "99999999", "", 0, 0, true},
      {"serial before year 1", kORUdit, dtDateMonthly, 0, dfLong, "-700000", "", 0, 0, true},
      {"year", kORUdit, dtDateYearly, 0, dfLong, "1/3/24", "2024", 2024, D(2024, 1, 1), false},
      {"no year", kORUdit, dtDateYearly, 0, dfLong, "later", "", 0, 0, true},
      {"long month", kRzEdit, dtDateMonthly, 0, dfLong, "1/3/24", "Mar/2024", 2024, D(2024, 3, 1), false},
      {"short month", kRzEdit, dtDateMonthly, 0, dfShort, "Mar 2024", "3/2024", 32024, D(2024, 3, 1), false},
      {"no month", kORUdit, dtDateMonthly, 0, dfLong, "later", "", 0, 0, true},
      {"text", kORUdit, dtText, 2, dfLong, " 2.5m pe ", " 2.5m pe ", 2.5, 0, false},
      {"empty", kORUdit, dtCurrency, 0, dfLong, "", "", 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new window for each case, because the error flag and the previous value stay with the box.
    EditWindow w(c.kind);
    TORUCustomEdit* e = w.Edit();
    e->SetDataType(c.type);
    e->SetDecimalPlaces(c.decimals);
    e->SetDateFormat(c.dateFormat);
    w.TypeAndLeave(QString::fromUtf8(c.typed));
    // The text, value and flag are checked before Date() is called, since that call formats the
    // text again; the last check shows that formatting twice changes nothing.
    EXPECT_EQ(e->text().toStdString(), c.shown);
    EXPECT_DOUBLE_EQ(e->Value(), c.value);
    EXPECT_EQ(e->Error(), c.error);
    EXPECT_DOUBLE_EQ(e->Date(), c.date);
    EXPECT_EQ(e->text().toStdString(), c.shown) << "Date() formats the text again";
  }
}

TEST(TypedEdit, LongFormattedValueShowsItsStart) {
  // A money amount wider than the box keeps its currency sign in view.
  for (EditKind kind : {kORUdit, kRzEdit}) {
    EditWindow w(kind);
    TORUCustomEdit* e = w.Edit();
    e->SetDataType(dtCurrency);
    e->SetDecimalPlaces(2);
    // Far too narrow for the 17 characters of the formatted amount, so the box has to choose which
    // end to show.
    e->setFixedWidth(60);
    w.TypeAndLeave("1234567890.5");
    EXPECT_EQ(e->text().toStdString(),
              "\xC2\xA3"
              "1,234,567,890.50");
    // A line edit scrolls to keep its cursor visible, so a cursor at 0 is what keeps the currency
    // sign in view. This must hold after leaving the box and also after a value set by code.
    EXPECT_EQ(e->cursorPosition(), 0);
    e->SetValue(9876543210.25);
    EXPECT_EQ(e->cursorPosition(), 0);
  }
}

TEST(TypedEdit, MultipliersOnlyForPoundDollarAndEuro) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  for (const char* currency : {"$", "\xE2\x82\xAC"}) {
    // Set before the box is made and used. The box is given no data type in this test, so it also
    // shows that money is the type it starts with.
    FormatSettings().CurrencyString = currency;
    EditWindow w(kORUdit);
    w.TypeAndLeave("2.5m");
    EXPECT_DOUBLE_EQ(w.Edit()->Value(), 2500000) << currency;
  }
  FormatSettings().CurrencyString = "CHF";
  // Format 2 puts the currency string in front with a space, hence "CHF 2.50". The m is dropped
  // here instead of multiplying, so 2.5m stays 2.50.
  FormatSettings().CurrencyFormat = 2;
  EditWindow w(kORUdit);
  w.Edit()->SetDecimalPlaces(2);
  w.TypeAndLeave("2.5m");
  EXPECT_EQ(w.Edit()->text().toStdString(), "CHF 2.50");
}

TEST(TypedEdit, ErrorMessageAndRecovery) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  EditWindow w(kRzEdit);
  TORUCustomEdit* e = w.Edit();
  e->SetDataType(dtDateFull);
  // This text must not appear in the box, and the refusal message checked below has its own
  // wording.
  e->SetErrorMessage("Not a date");
  w.TypeAndLeave("next week");
  // The box held no earlier value, so the refusal leaves it empty.
  EXPECT_EQ(e->text(), "") << "the message is never written into the box";
  EXPECT_TRUE(e->RefusalMessage().contains("is not a date")) << e->RefusalMessage().toStdString();
  EXPECT_TRUE(e->Error());
  EXPECT_DOUBLE_EQ(e->Date(), 0);
  // A valid date after a refused one clears the flag, with no separate reset.
  w.TypeAndLeave("15 nov 2024");
  EXPECT_EQ(e->text(), "15-Nov-2024");
  EXPECT_FALSE(e->Error());
  // An empty text leaves the error flag as it was.
  w.TypeAndLeave("xx");
  // The flag was raised again by "xx" just before, so finding it still set shows that leaving an
  // empty box does not clear it.
  w.TypeAndLeave("");
  EXPECT_TRUE(e->Error());
}

TEST(TypedEdit, SuffixPercentageAndValueWrites) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  EditWindow w(kORUdit);
  TORUCustomEdit* e = w.Edit();
  e->SetDataType(dtNumberSuffix);
  e->SetSuffix(" Months");
  w.TypeAndLeave("18");
  EXPECT_EQ(e->text(), "18 Months");
  w.Enter();
  // Typing the suffix along with the number must not double it to "18 Months Months".
  QTest::keyClicks(e, "18 Months");
  w.Leave();
  EXPECT_EQ(e->text(), "18 Months");

  e->SetDataType(dtPercentage);
  e->SetDecimalPlaces(4);
  w.TypeAndLeave("7.5");
  // The property holds a fraction while the box shows a percentage: 7.5 reads as 0.075, and
  // writing 0.0625 shows 6.2500%.
  EXPECT_DOUBLE_EQ(e->UserPercentageDisplay(), 0.075);
  e->SetUserPercentageDisplay(0.0625);
  EXPECT_EQ(e->text(), "6.2500%");

  e->SetDataType(dtNumber);
  e->SetDecimalPlaces(0);
  // Outside a percentage box the write is ignored, so the old text stays, and reading gives 0 even
  // though the text still looks like a percentage.
  e->SetUserPercentageDisplay(0.5);
  EXPECT_EQ(e->text(), "6.2500%");
  EXPECT_DOUBLE_EQ(e->UserPercentageDisplay(), 0);
  // With no decimals, -1234567.891 is rounded to -1,234,568 and not cut to -1,234,567.
  e->SetValue(-1234567.891);
  EXPECT_EQ(e->text(), "-1,234,568");

  e->SetDataType(dtText);
  // A text box shows a number plainly, with no thousands separators and no fixed decimals.
  e->SetValue(1234.5);
  EXPECT_EQ(e->text(), "1234.5");

  // No formatting on leaving when FormatOnExit is off.
  e->SetDataType(dtCurrency);
  // The shorthand then stays as typed, because nothing expands it when the focus goes.
  e->SetFormatOnExit(false);
  w.TypeAndLeave("2.5m");
  EXPECT_EQ(e->text(), "2.5m");
}

TEST(TypedEdit, BlankIfZero) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  EditWindow w(kORUdit);
  TORUCustomEdit* e = w.Edit();
  // The setting covers more than a bare "0": a zero percentage written as 0.00% is emptied as
  // well.
  e->SetBlankIfZero(true);
  w.TypeAndLeave("0");
  EXPECT_EQ(e->text(), "");
  e->SetDataType(dtPercentage);
  e->SetDecimalPlaces(2);
  w.TypeAndLeave("0.00%");
  EXPECT_EQ(e->text(), "");
  e->SetDataType(dtDateFull);
  // Perp is emptied too, in line with its Value() of 0 in the table above, and Date() then gives 0
  // and not 407966.
  w.TypeAndLeave("pe");
  EXPECT_EQ(e->text(), "");
  EXPECT_DOUBLE_EQ(e->Date(), 0);
}

TEST(TypedEdit, StylesAndReadOnly) {
  // No window is needed here, since the styles change only properties and nothing is typed.
  TORUrzEdit e;
  const QFont plain = e.font();
  e.SetColor(Qt::yellow);
  // This style only disables the box; its colour and font are left alone.
  e.SetORUStyle(bsNotUsed);
  EXPECT_FALSE(e.isEnabled());
  EXPECT_EQ(e.Color(), QColor(Qt::yellow));
  EXPECT_EQ(e.font().bold(), plain.bold());

  QFont styled = e.font();
  // Italic and underline are put on first so that the checks can tell "bold alone" from bold added
  // to the existing font.
  styled.setItalic(true);
  styled.setUnderline(true);
  e.setFont(styled);
  e.SetORUStyle(bsOutput);
  EXPECT_TRUE(e.isEnabled());
  EXPECT_TRUE(e.isReadOnly());
  EXPECT_TRUE(e.font().bold());
  EXPECT_FALSE(e.font().italic() || e.font().underline()) << "bold alone";
  EXPECT_EQ(e.Color(), TORUCustomEdit::ButtonFaceColor());
  EXPECT_EQ(e.palette().color(QPalette::Base), TORUCustomEdit::ButtonFaceColor());
  // ClickFocus leaves the box out of the Tab order, while a click can still select its text for
  // copying.
  EXPECT_EQ(e.focusPolicy(), Qt::ClickFocus);

  // The output style has removed italic and underline, so they are put back to show that the input
  // style clears them too.
  e.setFont(styled);
  e.SetORUStyle(bsInput);
  EXPECT_FALSE(e.isReadOnly());
  EXPECT_FALSE(e.font().bold() || e.font().italic() || e.font().underline()) << "plain";
  EXPECT_EQ(e.palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(e.focusPolicy(), Qt::StrongFocus);

  // DisableEdit() and EnableEdit() work as a pair: bold goes on with the first and comes off with
  // the second.
  e.DisableEdit();
  EXPECT_FALSE(e.isEnabled());
  EXPECT_TRUE(e.font().bold());
  e.EnableEdit();
  EXPECT_TRUE(e.isEnabled());
  EXPECT_FALSE(e.font().bold());

  TORUdit d;
  // Read-only here also disables the box and greys it, and passing false has to undo all three.
  d.SetToReadOnly(true);
  EXPECT_FALSE(d.isEnabled());
  EXPECT_TRUE(d.isReadOnly());
  EXPECT_EQ(d.palette().color(QPalette::Base), TORUCustomEdit::ButtonFaceColor());
  d.SetToReadOnly(false);
  EXPECT_TRUE(d.isEnabled());
  EXPECT_FALSE(d.isReadOnly());
  EXPECT_EQ(d.palette().color(QPalette::Base), TORUCustomEdit::WindowColor());
}

TEST(TypedEdit, OnlyLeavingTheBoxFormatsIt) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  EditWindow w(kORUdit);
  TORUCustomEdit* e = w.Edit();
  w.Enter();
  QTest::keyClicks(e, "2.5m");
  // Opening a menu or switching to another window takes the focus only for a while, so a
  // half-typed entry must survive both.
  for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
    // The event is sent straight to the box, so its reason can be chosen freely and the real focus
    // does not move.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(e, &out);
    EXPECT_EQ(e->text(), "2.5m") << reason;
  }
  // A click elsewhere is a real departure, so the same text is now formatted.
  QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
  QApplication::sendEvent(e, &out);
  EXPECT_EQ(e->text().toStdString(),
            "\xC2\xA3"
            "2,500,000");
}

namespace {

// One refused entry: a valid text goes in first, so that there is a value for the box to return
// to.
struct BadInputCase {
  const char* name;
  TDataType kind;
  bool allowNegative;
  const char* previous;  // typed first, and kept
  const char* typed;     // refused
  const char* says;      // part of the message beside the box
};

}  // namespace

// Text that is not a value of the box's kind is refused as the box is left:
// the box shows its previous value again, keeps the focus and says why; the
// message is never written into the box.
TEST(TypedEdit, TextOfAnotherKindIsRefusedAndThePreviousValueStays) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  // An amount in brackets counts as negative, so (5,000) is refused wherever -5000 is. A day
  // number such as 45292 is no date here, and neither is a day and month without a year.
  const BadInputCase cases[] = {
      {"money in words", dtCurrency, true, "10,000", "abc", "is not an amount"},
      {"money as a word", dtCurrency, true, "10,000", "ten", "is not an amount"},
      {"money with an exponent", dtCurrency, true, "10,000", "1e6", "is not an amount"},
      {"money with two points", dtCurrency, true, "10,000", "12.5.1", "is not an amount"},
      {"a negative rent", dtCurrency, false, "10,000", "-5000", "negative"},
      {"a rent in brackets", dtCurrency, false, "10,000", "(5,000)", "negative"},
      {"percentage in words", dtPercentage, true, "7.5", "seven", "is not a percentage"},
      {"percentage with letters", dtPercentage, true, "7.5", "7.5x", "is not a percentage"},
      {"number in words", dtNumber, true, "12", "twelve", "is not a number"},
      {"months in words", dtNumberSuffix, true, "18", "eighteen", "is not a number"},
      {"no such day", dtDateFull, true, "1/4/2025", "31/02/2020", "is not a date"},
      {"no such month", dtDateFull, true, "1/4/2025", "1/13/2025", "is not a date"},
      {"a day serial", dtDateFull, true, "1/4/2025", "45292", "is not a date"},
      {"day and month only", dtDateFull, true, "1/4/2025", "1/4", "is not a date"},
      {"a date in words", dtDateFull, true, "1/4/2025", "tomorrow", "is not a date"},
      {"no such month of a year", dtDateMonthly, true, "4/2025", "13/2025", "is not a month"},
      {"a year in words", dtDateYearly, true, "2025", "soon", "is not a year"},
  };
  for (const BadInputCase& c : cases) {
    SCOPED_TRACE(c.name);
    EditWindow w(kRzEdit);
    TORUCustomEdit* e = w.Edit();
    e->SetDataType(c.kind);
    e->SetAllowNegative(c.allowNegative);
    w.TypeAndLeave(QString::fromUtf8(c.previous));
    // Taken from the box and not from the table, because the box shows the formatted text and not
    // the text typed.
    const QString kept = e->text();
    const double value = e->Value();
    const TDateTime date = e->Date();
    // If the first text were refused, the comparisons below would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(e->RefusalMessage().isEmpty()) << kept.toStdString();
    w.TypeAndLeave(QString::fromUtf8(c.typed));
    // Runs events still waiting, so that the box can have the focus back before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(e->text(), kept);
    EXPECT_DOUBLE_EQ(e->Value(), value);
    EXPECT_DOUBLE_EQ(e->Date(), date);
    EXPECT_TRUE(e->RefusalMessage().contains(QString::fromUtf8(c.says))) << e->RefusalMessage().toStdString();
    EXPECT_TRUE(e->hasFocus()) << "the box keeps the focus";

    // Enter refuses it too, and nothing reads the typed text meanwhile.
    e->selectAll();
    QTest::keyClicks(e, QString::fromUtf8(c.typed));
    // Limited to the kinds whose value is a number; for the date kinds Value() is only the digits
    // of the text.
    if (c.kind == dtCurrency || c.kind == dtPercentage || c.kind == dtNumber || c.kind == dtNumberSuffix) {
      EXPECT_DOUBLE_EQ(e->Value(), value) << "the text typed so far is no value";
    }
    // Return has to restore the old text just as leaving does, though the focus stays where it is.
    QTest::keyClick(e, Qt::Key_Return);
    EXPECT_EQ(e->text(), kept);
  }
}

// The shorthand a surveyor types still reads.
TEST(TypedEdit, ShorthandStillReads) {
  FormatSettingsGuard guard;
  FormatSettings() = TFormatSettings();
  // Only one of the last two columns is checked in each row: the value for money, the date for
  // dates. Six digits run together are read as day, month and two-digit year, so 010425 is 1 April
  // 2025.
  const struct {
    TDataType kind;
    const char* typed;
    double value;
    TDateTime date;
  } cases[] = {
      {dtCurrency, "10k", 10000, 0},
      {dtCurrency, "1.5m", 1500000, 0},
      {dtCurrency,
       "\xC2\xA3"
       "12,500",
       12500, 0},
      {dtDateFull, "1/4/25", 0, D(2025, 4, 1)},
      {dtDateFull, "1 Apr 2025", 0, D(2025, 4, 1)},
      {dtDateFull, "01042025", 0, D(2025, 4, 1)},
      {dtDateFull, "1.4.2025", 0, D(2025, 4, 1)},
      {dtDateFull, "010425", 0, D(2025, 4, 1)},
      {dtDateFull, "1-April-2025", 0, D(2025, 4, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EditWindow w(kRzEdit);
    TORUCustomEdit* e = w.Edit();
    e->SetDataType(c.kind);
    // None of these entries is zero, so with this setting on a misreading as 0 would empty the box
    // and fail the check below.
    e->SetBlankIfZero(true);
    w.TypeAndLeave(QString::fromUtf8(c.typed));
    EXPECT_TRUE(e->RefusalMessage().isEmpty()) << e->RefusalMessage().toStdString();
    if (c.kind == dtCurrency)
      EXPECT_DOUBLE_EQ(e->Value(), c.value);
    else
      EXPECT_DOUBLE_EQ(e->Date(), c.date) << e->text().toStdString();
  }
}
