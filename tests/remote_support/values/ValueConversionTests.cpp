/*
 * Checks how the simple value classes convert between types, and how the TRmtValue holder around
 * them accepts, refuses and releases its object. A value is set in one type and read back through
 * the As methods of another, with exact results for rounding, date text and code pages.
 * Conversions that are not possible must throw EConvertError with a fixed text, while assigning
 * over a container held by TRmtValue throws ERmtError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "remote_support/RmtConvert.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"
#include "tests/remote_support/RmtTestSupport.h"

TEST(RmtValueConversion, BooleanTextRules) {
  TRmtBooleanValue t(true);
  EXPECT_EQ(t.AsString(), "T");
  EXPECT_EQ(TRmtBooleanValue(false).AsString(), "F");

  struct Case {
    const char* text;
    bool expected;
  };
  // The text 2 shows that a number other than 1 also reads as true, and the empty text reads as
  // false without an error.
  for (const Case& c : {Case{"t", true}, Case{"No", false}, Case{"", false}, Case{"2", true},
                        Case{"false", false}, Case{"0", false}, Case{"n", false}, Case{"yes", true}}) {
    TRmtStringValue s;
    s.SetString(c.text);
    EXPECT_EQ(s.AsBoolean(), c.expected) << "text '" << c.text << "'";
  }
}

TEST(RmtValueConversion, IntegerRoundingHalfToEven) {
  TRmtFloatValue f;
  struct Case {
    double v;
    int32_t expected;
  };
  // A tie goes to the even neighbour, so 2.5 gives 2 but 3.5 gives 4; 2.4999 is no tie and rounds
  // down as usual.
  for (const Case& c : {Case{2.5, 2}, Case{3.5, 4}, Case{-2.5, -2}, Case{-3.5, -4}, Case{2.4999, 2}}) {
    f.SetFloat(c.v);
    EXPECT_EQ(f.AsInteger(), c.expected) << "Float " << c.v;
    EXPECT_EQ(f.AsLargeInt(), c.expected) << "Float " << c.v;
  }
  TRmtCurrencyValue cur;
  // Raw currency counts ten-thousandths: 25000 is 2.5 and rounds to the even 2, while -25001 is
  // -2.5001, just past the tie, and gives -3.
  cur.SetCurrency(Currency::FromRaw(25000));
  EXPECT_EQ(cur.AsInteger(), 2);
  cur.SetCurrency(Currency::FromRaw(35000));
  EXPECT_EQ(cur.AsInteger(), 4);
  cur.SetCurrency(Currency::FromRaw(-25001));
  EXPECT_EQ(cur.AsInteger(), -3);

  TRmtDateTimeValue d;
  // Dates drop the fraction towards zero instead of rounding, so 2.75 gives 2 and -2.75 gives -2.
  d.SetDateTime(2.75);
  EXPECT_EQ(d.AsInteger(), 2);
  d.SetDateTime(-2.75);
  EXPECT_EQ(d.AsInteger(), -2);

  TRmtLargeIntValue l;
  l.SetLargeInt((int64_t{1} << 32) + 5);
  EXPECT_EQ(l.AsInteger(), 5);
  EXPECT_EQ(l.AsLargeInt(), (int64_t{1} << 32) + 5);

  f.SetFloat(1.5);
  EXPECT_EQ(f.AsCurrency().Raw(), 15000);
}

TEST(RmtValueConversion, DateTimeText) {
  TDateTime v = 45356.0 + (14 * 3600000.0 + 7 * 60000.0 + 9 * 1000.0 + 5) / 86400000.0;  // 5 Mar 2024
  TRmtDateTimeValue d;
  d.SetDateTime(v);
  // Parts are written without leading zeros and the last one is whole milliseconds, so .5 means 5
  // ms here, not half a second.
  EXPECT_EQ(d.AsString(), "2024-3-5 14:7:9.5");

  TRmtStringValue s;
  s.SetString("2024-3-5 14:7:9.5");
  EXPECT_NEAR(s.AsDateTime(), v, 1e-9);

  struct Case {
    double v;
    const char* text;
  };
  // Day 0 is 30 Dec 1899. A zero time or a zero day is left out of the text. In -1.5 the sign
  // belongs to the day alone: day -1 is 29 Dec, and the .5 still counts forward to noon.
  for (const Case& c : {Case{0, ""}, Case{45356, "2024-3-5"}, Case{0.5, "12:0:0.0"},
                        Case{-1.5, "1899-12-29 12:0:0.0"}, Case{1, "1899-12-31"}}) {
    EXPECT_EQ(RmtDateTimeToStr(c.v), c.text) << c.v;
  }
  // As the fraction is taken without its sign, 0.5 and -0.5 both mean noon on day 0; the parser
  // returns the negative one.
  EXPECT_EQ(RmtStrToDateTime("12:0:0.0"), -0.5);
  EXPECT_EQ(RmtStrToDateTime("1899-12-29 12:0:0.0"), -1.5);

  s.SetString("12");
  EXPECT_EQ(s.AsDateTime(), 0);
  // The first line of the message tells the cause, a month or hour out of range or a part that is
  // no number; the second line is the same in the three cases.
  s.SetString("2024-13-1");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { s.AsDateTime(); }),
            "Invalid argument to date encode\r\nInvalid date format.");
  s.SetString("2024-x-1");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { s.AsDateTime(); }),
            "Invalid DateTime format.\r\nInvalid date format.");
  s.SetString("2024-1-1 25:0:0.0");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { s.AsDateTime(); }),
            "Invalid argument to time encode\r\nInvalid date format.");
}

TEST(RmtValueConversion, ErrorMessages) {
  TRmtBooleanValue b;
  EXPECT_EQ(ErrorOf<EConvertError>([&] { b.SetString("x"); }), "Can not convert String to TRmtBooleanValue.");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { b.AsDateTime(); }),
            "Can not convert TRmtBooleanValue to TDateTime.");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { b.AsByteStream(); }),
            "Can not convert TRmtBooleanValue to TStream.");
  TRmtExceptionValue e;
  EXPECT_EQ(ErrorOf<EConvertError>([&] { e.AsLargeInt(); }),
            "Can not convert TRmtExceptionValue to Integer.");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { e.AsVarName(); }),
            "Can not convert TRmtExceptionValue to TRmtVariableName.");
  TRmtStringValue s;
  s.SetString("abc");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { s.AsInteger(); }), "'abc' is not a valid integer value");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { s.AsFloat(); }), "'abc' is not a valid floating point value");
  TRmtIntegerValue i;
  i.SetLargeInt((int64_t{1} << 32) + 7);  // through the default: the low 32 bits
  EXPECT_EQ(i.AsInteger(), 7);
}

TEST(RmtValueConversion, TextAndWideStringCodePages) {
  TRmtTextValue t;
  t.SetText("\xE4");  // a-umlaut, 8-bit
  EXPECT_EQ(t.AsText(), "\xE4");
  // AsText returns the byte as it was set, while AsString returns the same letter as two UTF-8
  // bytes.
  EXPECT_EQ(t.AsString(), "\xC3\xA4");

  TRmtWideStringValue w;
  w.SetString("\x80 \xE4");  // euro sign, blank, a-umlaut
  EXPECT_EQ(w.AsWideString(), std::u16string(u"\u20AC \u00E4"));
  // This character has no place in the 8-bit code page, so it comes back as a question mark.
  w.SetWideString(u"\u4E2D!");
  EXPECT_EQ(w.AsString(), "?!");

  TRmtStringValue s;
  s.SetString("12.25");
  EXPECT_EQ(s.AsCurrency().Raw(), 122500);
  EXPECT_EQ(s.AsFloat(), 12.25);
}

TEST(RmtValueConversion, ByteStreamCopiesContentAndPosition) {
  // The explicit length keeps the zero byte inside the text; without it the string would end after
  // ab.
  TRmtMemoryStream other(std::string("ab\0c", 4));
  other.SetPosition(3);
  TRmtByteStream bs;
  bs.SetByteStream(&other);
  EXPECT_EQ(bs.AsString(), std::string("ab\0c", 4));
  EXPECT_EQ(bs.AsByteStream()->Position(), 3);
  EXPECT_EQ(other.Position(), 3);
  bs.SetByteStream(nullptr);
  EXPECT_EQ(bs.AsString(), "");
}

TEST(RmtHolder, ReplacesSimpleValuesButNotContainers) {
  TRmtValue v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.AsRecord(), nullptr);
  EXPECT_EQ(v.AsInteger(), 0);

  v.SetObject(std::make_unique<TRmtIntegerValue>(5));
  v.SetAsString("x");
  EXPECT_EQ(v.GetKind(), TRmtValueKind::String);
  EXPECT_EQ(ErrorOf<EConvertError>([&] { v.AsRecord(); }),
            "Unable to convert TRmtStringValue to TRmtRecord.");

  v.SetIsNull(true);
  TRmtRecord* r = v.NewRecord();
  r->SetAsInteger("A", 1);
  EXPECT_EQ(
      ErrorOf<ERmtError>([&] { v.SetAsString("y"); }),
      "Value of type TRmtRecord allready assigned.\r\nSet to NULL before assigning a different object.");
  EXPECT_EQ(v.AsRecord(), r);
  EXPECT_EQ(v.AsString(), "(A=1)");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { v.AsBoolean(); }), "Unable to convert TRmtRecord to Boolean.");

  TRmtValue other;
  other.SetAsString("z");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { v.CopyFrom(other); }),
            "Can not merge objects. This Value Object already has data.");

  // Ownership moves to detached and the holder is null again; the object itself is the same, so r
  // still points to it.
  std::unique_ptr<TRmtValueObject> detached = v.DetachObject();
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(detached.get(), r);
}

TEST(RmtHolder, IsSimpleValueAndObjectFromType) {
  EXPECT_TRUE(IsSimpleValue(nullptr));
  TRmtValue holder;
  EXPECT_TRUE(IsSimpleValue(&holder));
  holder.NewArray();
  EXPECT_FALSE(IsSimpleValue(&holder));
  EXPECT_EQ(ObjectFromType(TRmtValueKind::Null), nullptr);
  // Kinds 1 to 16 must each yield an object that reports the same kind, so the factory and GetKind
  // have to change together.
  for (int k = 1; k <= 16; ++k) {
    auto obj = ObjectFromType(static_cast<TRmtValueKind>(k));
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<int>(obj->GetKind()), k);
  }
  EXPECT_STREQ(ObjectFromType(TRmtValueKind::Variant)->ClassName(), "TRmtValue");
}
