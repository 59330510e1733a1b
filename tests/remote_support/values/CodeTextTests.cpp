/*
 * Fixes the text form in which values, records, arrays, data sets and function calls are written
 * by toCodeText and read by CreateFromCode or from_Code. Most tests compare exact text or read a
 * text and write it again, so a change in the writer or the reader alone shows up. The rest pin
 * the refusals: malformed text, too much nesting, dates outside the calendar and reading into an
 * object already in use. Error messages are compared word for word.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "remote_support/RmtCodeText.h"
#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtDataSet.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"
#include "tests/remote_support/RmtTestSupport.h"

namespace {

// Reads a whole text and writes it again.
std::string Rewrite(const std::string& text) { return TRmtValue::CreateFromCode(text)->toCodeText(); }

// Gives the message of the error raised while reading. The value read is thrown away.
std::string ReadError(const std::string& text) {
  return ErrorOf([&] { TRmtValue::CreateFromCode(text); });
}

}  // namespace

// A record starts with its field count, and each field is name, type and value. Text carries its
// length before the quotes: 5 characters for the count, 14 for Name and 9 for Age make the 28
// checked below.
TEST(RmtCodeText, RecordExample) {
  TRmtRecord r;
  r.SetAsString("Name", "Ann");
  r.SetAsInteger("Age", 42);
  std::string text = r.toCodeText();
  EXPECT_EQ(text, "RE=2;Name:S=3\"Ann\";Age:I=42;");
  EXPECT_EQ(text.size(), 28u);

  auto back = TRmtRecord::CreateFromCode(text);
  // The names are asked for in another case than they were stored in, so field lookup must ignore
  // case.
  EXPECT_EQ(back->AsString("name"), "Ann");
  EXPECT_EQ(back->AsInteger("AGE"), 42);
}

// A value of a known type with nothing in it keeps its type in the text. Containers write a count
// of zero instead of an empty item.
TEST(RmtCodeText, NeutralValuesWriteEmptyItems) {
  TRmtValue v;
  EXPECT_EQ(v.toCodeText(), "X=;");
  struct Case {
    TRmtValueKind kind;
    const char* text;
  };
  for (const Case& c :
       {Case{TRmtValueKind::String, "S=;"}, Case{TRmtValueKind::Boolean, "B=;"},
        Case{TRmtValueKind::Integer, "I=;"}, Case{TRmtValueKind::LargeInt, "L=;"},
        Case{TRmtValueKind::Float, "F=;"}, Case{TRmtValueKind::Currency, "C=;"},
        Case{TRmtValueKind::DateTime, "D=;"}, Case{TRmtValueKind::ByteStream, "BS=;"},
        Case{TRmtValueKind::Text, "T=;"}, Case{TRmtValueKind::WideString, "W=;"},
        Case{TRmtValueKind::Exception, "E=;"}, Case{TRmtValueKind::Variable, "V=;"},
        Case{TRmtValueKind::Record, "RE=0;"}, Case{TRmtValueKind::Array, "AR=0;"},
        Case{TRmtValueKind::DataSet, "DS=0;ROWS=0;"}, Case{TRmtValueKind::FunctionCall, "FC=;RE=0;"}}) {
    // Checks three things for each kind: a fresh object writes the short text, the text comes back
    // unchanged, and reading it restores the same kind.
    auto obj = ObjectFromType(c.kind);
    EXPECT_EQ(obj->toCodeText(), c.text);
    EXPECT_EQ(Rewrite(c.text), c.text);
    EXPECT_EQ(TRmtValue::CreateFromCode(c.text)->GetKind(), c.kind) << c.text;
  }
  // Asking for the stream first must not make a difference: an empty one still writes no length
  // and no quotes.
  TRmtByteStream empty;
  empty.AsByteStream();
  EXPECT_EQ(empty.toCodeText(), "BS=;");
  // The reader also takes a missing field count as zero, although the writer puts "RE=0;".
  EXPECT_EQ(TRmtValue::CreateFromCode("RE=;")->AsRecord()->Count(), 0);
}

// Numbers use a point and no grouping whatever the locale. Floats keep 15 significant digits,
// currency is a whole number of ten-thousandths, and dates are written without leading zeros.
TEST(RmtCodeText, NumbersAreLocaleFree) {
  struct Case {
    double v;
    const char* text;
  };
  // With 15 digits 0.1 + 0.2 comes out as 0.3. 999999999999999 still fits without an exponent,
  // while 1e15 needs a sixteenth digit and becomes 1E15.
  for (const Case& c :
       {Case{1.5e-7, "F=1.5E-7;"}, Case{1e20, "F=1E20;"}, Case{0.0001, "F=0.0001;"},
        Case{123.456, "F=123.456;"}, Case{1e15, "F=1E15;"}, Case{999999999999999.0, "F=999999999999999;"},
        Case{-2.5, "F=-2.5;"}, Case{0.1 + 0.2, "F=0.3;"}, Case{1.0 / 3, "F=0.333333333333333;"}}) {
    TRmtFloatValue f;
    f.SetFloat(c.v);
    EXPECT_EQ(f.toCodeText(), c.text);
  }
  EXPECT_EQ(TRmtValue::CreateFromCode("F=1.5E-7;")->GetObject()->toCodeText(), "F=1.5E-7;");
  // The largest doubles write a text that rounds past the range; it reads back.
  for (double big : {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
    TRmtFloatValue f;
    f.SetFloat(big);
    const std::string written = f.toCodeText();
    // Rounded to 15 digits, the largest double ends in 232, slightly above the true limit. The
    // reader has to accept exactly this text, or a value the writer produced would be lost.
    EXPECT_EQ(written, big > 0 ? "F=1.79769313486232E308;" : "F=-1.79769313486232E308;");
    EXPECT_EQ(Rewrite(written), written);
  }
  // One step higher in the last digit is a real overflow and is refused.
  EXPECT_EQ(ReadError("F=1.79769313486233E308;"),
            "'1.79769313486233E308' is not a valid floating point value");
  // below the smallest double: zero; a plus sign is taken
  EXPECT_EQ(Rewrite("F=1E-400;"), "F=;");
  EXPECT_EQ(Rewrite("F=+2.5E-3;"), "F=0.0025;");

  // raw is the amount times 10000, so 12.5 is stored as 125000.
  struct CurrCase {
    const char* text;
    int64_t raw;
    const char* written;
  };
  // Halves go to the even neighbour: 0.00005 is 0.5 units and becomes 0, while 0.00015 is 1.5
  // units and becomes 2. The largest amount uses the full 64-bit range.
  for (const CurrCase& c : {CurrCase{"C=12.5;", 125000, "C=12.5;"}, CurrCase{"C=0.00005;", 0, "C=;"},
                            CurrCase{"C=0.00015;", 2, "C=0.0002;"}, CurrCase{"C=-0.0001;", -1, "C=-0.0001;"},
                            CurrCase{"C=922337203685477.5807;", INT64_MAX, "C=922337203685477.5807;"},
                            CurrCase{"C=0.1;", 1000, "C=0.1;"}, CurrCase{"C=3;", 30000, "C=3;"}}) {
    auto v = TRmtValue::CreateFromCode(c.text);
    auto* cur = dynamic_cast<TRmtCurrencyValue*>(v->GetObject());
    ASSERT_NE(cur, nullptr) << c.text;
    EXPECT_EQ(cur->AsCurrency().Raw(), c.raw) << c.text;
    EXPECT_EQ(v->toCodeText(), c.written);
  }
  // One ten-thousandth above the largest amount no longer fits in 64 bits, so it must be an error
  // and not wrap round to a negative amount.
  EXPECT_EQ(ReadError("C=922337203685477.5808;"),
            "'922337203685477.5808' is not a valid floating point value");

  TRmtDateTimeValue d;
  // Day 45356 is 5 March 2024 and the half is noon. Hours, minutes and seconds are not padded, and
  // the last figure after the point is milliseconds.
  d.SetDateTime(45356.0 + 0.5);
  EXPECT_EQ(d.toCodeText(), "D=2024-3-5 12:0:0.0;");
  // The whole part is zero, so only the time is written.
  d.SetDateTime(0.25);
  EXPECT_EQ(d.toCodeText(), "D=6:0:0.0;");
  auto back = TRmtValue::CreateFromCode("D=6:0:0.0;");
  EXPECT_EQ(dynamic_cast<TRmtDateTimeValue*>(back->GetObject())->AsDateTime(), -0.25);
}

namespace {

// An array holding an array ... `depth` arrays in all.
std::unique_ptr<TRmtArray> NestedArrays(int depth) {
  // The root owns the whole chain. A depth of 1 skips the loop and gives one empty array.
  auto root = std::make_unique<TRmtArray>();
  TRmtArray* inner = root.get();
  for (int i = 1; i < depth; ++i) {
    auto next = std::make_unique<TRmtArray>();
    // The plain pointer is taken before the move, since next is empty afterwards. It stays valid
    // because the parent array now owns the object.
    TRmtArray* n = next.get();
    inner->SetObject(0, std::move(next));
    inner = n;
  }
  return root;
}

}  // namespace

// The writer has to keep the reader's limit of 500 levels, otherwise it could produce text that
// nothing reads back.
TEST(RmtCodeText, WriterStopsWhereTheReaderWould) {
  // 500 levels write and read back through any reader.
  const std::string text = NestedArrays(500)->toCodeText();
  EXPECT_EQ(TRmtValue::CreateFromCode(text)->toCodeText(), text);
  // One more would be refused on reading: it is refused on writing.
  EXPECT_EQ(ErrorOf<ERmtError>([] { (void)NestedArrays(501)->toCodeText(); }),
            "Code text nested too deeply.");
  TRmtValue holder;
  // Wrapping the arrays in a plain value must not get them past the limit.
  holder.SetObject(NestedArrays(501));
  EXPECT_EQ(ErrorOf<ERmtError>([&] { (void)holder.toCodeText(); }), "Code text nested too deeply.");
  // A value far deeper than any text: refused and freed without
  // exhausting the stack.
  auto deep = NestedArrays(100000);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { (void)deep->toCodeText(); }), "Code text nested too deeply.");
  // Freed here on purpose: a destructor that called itself once per level could run out of stack
  // with 100000 of them.
  deep.reset();
  TRmtRecord record;
  TRmtRecord* inner = &record;
  // NewRecord returns the new inner record, so each turn goes one level deeper. This takes the
  // same limit through records instead of arrays.
  for (int i = 0; i < 100000; ++i) inner = inner->NewRecord("r");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { (void)record.toCodeText(); }), "Code text nested too deeply.");
}

TEST(RmtCodeText, DateTimeTextReadsBackOrIsRefused) {
  // Date alone, time alone or both follows the value rounded to the
  // millisecond; a second pass writes the same text.
  struct Case {
    double v;
    const char* written;
  };
  // Day 0 is 30 December 1899. 0.9999999999 lies about 9 microseconds before midnight, so it
  // rounds to day 1 with no time left, and 1e-10 rounds to zero and writes an empty item. The last
  // two cases lie on the last and the first day of the calendar.
  for (const Case& c : {Case{0.9999999999, "D=1899-12-31;"}, Case{1.9999999999, "D=1900-1-1;"},
                        Case{-0.9999999999, "D=1899-12-29;"}, Case{1e-10, "D=;"},
                        Case{2958465.5, "D=9999-12-31 12:0:0.0;"}, Case{-693593, "D=1-1-1;"}}) {
    TRmtDateTimeValue d;
    d.SetDateTime(c.v);
    const std::string text = d.toCodeText();
    EXPECT_EQ(text, c.written) << c.v;
    auto back = TRmtValue::CreateFromCode(text);
    EXPECT_EQ(back->toCodeText(), text) << c.v;
  }
  // Beyond the calendar, huge or not a number: refused on writing with the
  // conversion error, not written as text that is lost on reading.
  for (double v : {2958466.0, -693594.0, 1e11, -1e300, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    TRmtRecord r;
    // Storing such a value in a record succeeds. The error comes only when the text is written.
    r.SetAsDateTime("When", v);
    EXPECT_EQ(ErrorOf<EConvertError>([&] { (void)r.toCodeText(); }),
              "Invalid argument to date encode\r\nInvalid date format.")
        << v;
  }
}

TEST(RmtCodeText, ByteStreamWithMarkersRoundTrips) {
  TRmtRecord r;
  // The length is given because the data holds a zero byte, where a plain C string would end. The
  // quote, semicolon and colon are marks of the format itself, so only the stored length can tell
  // where the data stops.
  const std::string data("a;b\"c\0d:=", 9);
  r.NewByteStream("Data")->Write(data);
  // The read position stands in the middle on purpose. Writing must still take all 9 bytes, and
  // the copy that is read back starts at position 0.
  r.AsByteStream("Data")->SetPosition(4);
  std::string text = r.toCodeText();
  // 15 characters before the data, 9 bytes of data and 2 closing marks make the 26.
  EXPECT_EQ(text, std::string("RE=1;Data:BS=9\"a;b\"c\0d:=\";", 26));
  auto back = TRmtRecord::CreateFromCode(text);
  EXPECT_EQ(back->AsByteStream("Data")->DataString(), data);
  EXPECT_EQ(back->AsByteStream("Data")->Position(), 0);
  EXPECT_EQ(back->toCodeText(), text);
}

// Puts nearly every kind of value into one call, nested in several ways, and expects the second
// writing to match the first byte for byte.
TEST(RmtCodeText, NestedContainersRoundTripByteIdentical) {
  TRmtFunctionInfo call;
  call.SetFunctionName("User.Set");
  call.SetAsString("Text", std::string("x;\"y\0", 5));
  // Too large for 32 bits, so a reader that went through a plain integer would change it.
  call.SetAsLargeInt("Big", -9000000000LL);
  call.SetAsDateTime("When", 45356.75);
  call.SetAsBoolean("Yes", true);
  auto wide = std::make_unique<TRmtWideStringValue>();
  wide->SetWideString(u"\u20AC;");
  call.SetObject("Wide", std::move(wide));
  auto text = std::make_unique<TRmtTextValue>();
  text->SetText("\xE4");
  call.SetObject("Utf8", std::move(text));
  auto ex = std::make_unique<TRmtExceptionValue>();
  ex->SetException("boom");
  call.SetObject("Err", std::move(ex));
  // Given a value and then set to null: the field itself has to survive the trip and still read as
  // null.
  call.SetAsInteger("Gone", 1);
  call.SetIsNull("Gone", true);

  TRmtArray* list = call.NewArray("List");
  list->SetAsInteger(0, -5);
  // Index 1 is never set, so the list has a gap that must keep its place between its neighbours.
  list->NewRecord(2)->NewDataSet("Rows")->SetAsString("A", "a");
  list->NewFunction(3, "Inner")->NewArray("Empty");

  TRmtDataSet* ds = call.NewDataSet("Table");
  ds->SetFieldSize("Name", 20);
  ds->SetFieldRequired("Name", true);
  // Storing a value in a data set without rows creates the first row. The two Append calls below
  // then bring the count to three.
  ds->SetAsString("Name", "n1");
  ds->Append();
  ds->Append();
  ds->SetAsObject("Nested", std::make_unique<TRmtRecord>());
  // A value that holds another value. AsString on the field must reach through the holder to the
  // text inside.
  auto holder = std::make_unique<TRmtValue>();
  holder->SetAsString("held");
  call.SetObject("Holder", std::move(holder));

  const std::string code = call.toCodeText();
  auto back = TRmtValue::CreateFromCode(code);
  ASSERT_EQ(back->GetKind(), TRmtValueKind::FunctionCall);
  EXPECT_EQ(back->AsFunction()->FunctionName(), "User.Set");
  EXPECT_EQ(back->toCodeText(), code);
  EXPECT_TRUE(back->AsFunction()->IsNull("Gone"));
  EXPECT_EQ(back->AsFunction()->AsDataSet("Table")->RowCount(), 3);
  EXPECT_TRUE(back->AsFunction()->AsDataSet("Table")->FieldRequired("NAME"));
  EXPECT_EQ(back->AsFunction()->AsString("Holder"), "held");
  // A row is only as long as the fields set in it. The first has just Name, the untouched second
  // is written as X=; and the third has an empty Name before its nested record.
  EXPECT_NE(code.find("Table:DS=2;Name:S,20,T;Nested:AD,0,F;ROWS=3;AR=1;S=2\"n1\";X=;AR=2;X=;RE=0;"),
            std::string::npos)
      << code;
}

// Input the reader accepts although the writer would not produce it, and how it is taken.
TEST(RmtCodeText, ReaderQuirks) {
  // Whatever follows X= up to the semicolon is skipped, and the result is null.
  EXPECT_EQ(TRmtValue::CreateFromCode("X=anything;")->GetKind(), TRmtValueKind::Null);
  EXPECT_EQ(TRmtValue::CreateFromCode("s=2\"ab\";")->AsString(), "ab");
  EXPECT_TRUE(TRmtValue::CreateFromCode("b=yes;")->AsBoolean());
  EXPECT_FALSE(TRmtValue::CreateFromCode("B=No;")->AsBoolean());
  auto w = TRmtValue::CreateFromCode("W=3\"ab!\";");
  // Wide text is stored as byte pairs, low byte first: "a" (61) and "b" (62) form the unit 6261.
  // The odd third byte is dropped.
  EXPECT_EQ(dynamic_cast<TRmtWideStringValue*>(w->GetObject())->AsWideString(), std::u16string(1, u'\u6261'));
  // A field name ends at the first colon, so the name here is "a" and the rest, "b:I", is taken as
  // the type.
  EXPECT_EQ(ErrorOf([] { TRmtRecord::CreateFromCode("RE=1;a:b:I=1;"); }),
            "Unknown object type specifier \"b:I\".");
  // The first row is empty and is the current one after reading, so A is null. The second keeps
  // its integer although the field is declared as text, and the small letters in the field
  // definition come back as capitals.
  auto rows = TRmtDataSet::CreateFromCode("DS=1;A:s,0,f;ROWS=2;X=;AR=1;I=3;");
  EXPECT_EQ(rows->RowCount(), 2);
  EXPECT_TRUE(rows->IsNull("A"));
  EXPECT_EQ(rows->toCodeText(), "DS=1;A:S,0,F;ROWS=2;X=;AR=1;I=3;");
}

// Each text breaks one rule, and the reader must report that rule rather than some later effect of
// it.
TEST(RmtCodeText, MalformedTextReportsTheReaderError) {
  struct Case {
    std::string text;
    const char* message;
  };
  // Lengths are taken literally: in S=2"abc"; the text is "ab", so the reader finds c where the
  // closing quote belongs. A length of 2000000000 has to be refused against the data that is
  // there, not used to reserve memory.
  const Case cases[] = {
      {"", "Object type specifier not found."},
      {"I", "Object type specifier not found."},
      {"Q=1;", "Unknown object type specifier \"Q\"."},
      {"I=1; I=2;", "String contains more data than expected."},
      {"AR=2;I=1; I=2;", "Unknown object type specifier \" I\"."},
      {"I=4", "END-MARK missing."},
      {"I=x;", "'x' is not a valid integer value"},
      {"F=1,5;", "'1,5' is not a valid floating point value"},
      {"D=2024-13-1;", "Invalid argument to date encode\r\nInvalid date format."},
      {"S=3abc;", "String START-MARK missing."},
      {"S=x\"a\";", "Length value missing."},
      {"S=-1\";", "Length value missing."},
      {"S=5\"ab\";", "Not enough data."},
      {"S=2000000000\"ab\";", "Not enough data."},
      {"S=2\"abc\";", "String END-MARK missing."},
      {"S=3\"abc\"x", "COMMAND END-MARK missing."},
      {"RE=x;", "TRmtRecord.from_Code: Field Count missing."},
      {"RE=1;Name", "END-MARK missing."},
      {"RE=1;Name:", "Object type specifier not found."},
      {"RE=2;A:I=1;", "END-MARK missing."},
      {"AR=z;", "TRmtArray.from_Code: Field Count missing."},
      {"AR=1;", "Object type specifier not found."},
      {"DS=q;", "TRmtDataSet.from_Code: Field Count missing."},
      {"DS=1;A:S;", "MID-MARK missing."},
      {"DS=1;A:ZZ,0,F;ROWS=0;", "Unknown Field Type specifier \"ZZ\"."},
      {"DS=1;A:S,x,F;ROWS=0;", "'x' is not a valid integer value"},
      {"DS=1;A:S,0,F", "END-MARK missing."},
      {"DS=0;X=0;", "Expected object type specifier not found."},
      {"DS=0;ROWS=r;", "TRmtDataSet.from_Code: Row Count missing."},
      {"DS=0;ROWS=1;I=5;", "Expected object type specifier not found."},
      {"FC=Login;AR=0;", "Expected object type specifier not found."},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.text), c.message) << "text: " << c.text;

  // The typed readers accept only their own kind, even when the text is valid for another one.
  EXPECT_EQ(ErrorOf([] { TRmtRecord::CreateFromCode("I=1;"); }), "Expected object type specifier not found.");
  EXPECT_EQ(ErrorOf([] { TRmtDataSet::CreateFromCode("RE=0;"); }),
            "Expected object type specifier not found.");
  // The record is complete after the first semicolon, so the second one counts as extra data.
  EXPECT_EQ(ErrorOf([] { TRmtRecord::CreateFromCode("RE=0;;"); }),
            "String contains more data than expected.");
}

// With a position argument the reader takes one value from the middle of a text and moves the
// position past it. from_Code fills an existing object, which must be empty.
TEST(RmtCodeText, ReaderPositionAndMergeRules) {
  const std::string text = "I=1;RE=1;A:S=2\"ab\"x";
  int64_t pos = 0;
  auto first = TRmtValue::CreateFromCode(text, pos);
  // "I=1;" is 4 characters long, so the next read starts at the record.
  EXPECT_EQ(pos, 4);
  EXPECT_EQ(ErrorOf([&] { TRmtValue::CreateFromCode(text, pos); }), "COMMAND END-MARK missing.");
  // The record fails at the final x, and the position stays at its start, so a caller can still
  // tell which value was bad.
  EXPECT_EQ(pos, 4);
  int64_t negative = -1;
  EXPECT_EQ(ErrorOf([&] { TRmtRecord::CreateFromCode(text, negative); }), "Starting position < 0 !?");
  int64_t past = 100;
  EXPECT_EQ(ErrorOf([&] { TRmtRecord::CreateFromCode(text, past); }),
            "No more data. Starting position beyond end-of-String.");

  // first still holds the integer read above, so it counts as in use.
  int64_t p = 0;
  EXPECT_EQ(ErrorOf([&] { first->from_Code("I=2;", p); }),
            "Can not merge data. TRmtValue object is already in use.");
  TRmtRecord r;
  r.SetAsInteger("A", 1);
  p = 0;
  EXPECT_EQ(ErrorOf([&] { r.from_Code("RE=0;", p); }),
            "Can not merge Record data. TRmtRecord object is already in use.");
  // Clearing makes the record empty again, and the same call is then accepted.
  r.Clear();
  // The position is set back before each read, because a successful one leaves it at the end of
  // its text.
  p = 0;
  r.from_Code("RE=1;B:I=2;", p);
  EXPECT_EQ(r.AsInteger("B"), 2);
  TRmtArray a;
  a.SetAsInteger(0, 1);
  p = 0;
  EXPECT_EQ(ErrorOf([&] { a.from_Code("AR=0;", p); }), "Can not merge Arrays. TRmtArray is already in use.");
  TRmtFunctionInfo f;
  f.SetAsInteger("A", 1);
  p = 0;
  EXPECT_EQ(ErrorOf([&] { f.from_Code("FC=x;RE=0;", p); }),
            "Can not merge Function Calls. TRmtFunctionInfo is already in use.");
  TRmtDataSet d;
  // A field definition without any row is already enough for the data set to count as in use.
  d.SetFieldType("A", TRmtFieldTypes::ft_String);
  p = 0;
  EXPECT_EQ(ErrorOf([&] { d.from_Code("DS=0;ROWS=0;", p); }),
            "Can not merge DataSet data. TRmtDataSet object is already in use.");

  // A failed read leaves the record as it was.
  TRmtRecord kept;
  p = 0;
  // Field A is valid and is read before B fails on the unknown type Q. A must not be left behind
  // in the record, and the position must not move.
  EXPECT_NE(ErrorOf([&] { kept.from_Code("RE=2;A:I=1;B:Q=2;", p); }), "<no error>");
  EXPECT_EQ(kept.Count(), 0);
  EXPECT_EQ(p, 0);
}

// The 100000 arrays have no innermost value, but the reader must give up at its depth limit long
// before it could notice that.
TEST(RmtCodeText, DeepNestingIsRefusedWithoutCrashing) {
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "AR=1;";
  EXPECT_EQ(ReadError(deep), "Code text nested too deeply.");

  std::string fine;
  for (int i = 0; i < 100; ++i) fine += "AR=1;";
  // Each array announces one element, so the chain needs a value at its end to be complete. With
  // 100 levels it stays well inside the limit of 500.
  fine += "X=;";
  EXPECT_EQ(Rewrite(fine), fine);
}
