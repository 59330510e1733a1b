/*
 * Checks how records, arrays, data sets and TRmtInfo store, replace, hand over and copy values.
 * Each test fills its own containers on the stack and compares counts, kinds or the exact code
 * text. Refused operations run inside ErrorOf, so the wording of the error messages is checked
 * too. Raw pointers from calls such as NewArray stay usable as long as the container, or whoever
 * took the object out of it, keeps the object alive.
 */
#include <gtest/gtest.h>

#include <memory>

#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtDataSet.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"
#include "tests/remote_support/RmtTestSupport.h"

TEST(RmtRecord, NamesCaseInsensitiveFirstSpellingKept) {
  TRmtRecord r;
  r.SetAsString("a", "1");
  r.SetAsString("A", "2");
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.FieldName(0), "a");
  EXPECT_EQ(r.AsString("a"), "2");
  EXPECT_EQ(r.FieldName(1), "");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetAsInteger("", 1); }),
            "TRmtRecord.SetObject: Fields without a name not allowed.");
}

TEST(RmtRecord, NullFieldKeepsItsPlace) {
  TRmtRecord r;
  r.SetAsString("Name", "Ann");
  r.SetAsInteger("Age", 42);
  // Nulling keeps the field: the count stays 2 and the code text still writes Age as X=;, while
  // the text form leaves it out. In S=3 the 3 is the length of Ann.
  r.SetIsNull("Age", true);
  EXPECT_EQ(r.Count(), 2);
  EXPECT_TRUE(r.IsNull("Age"));
  EXPECT_EQ(r.IsType("Age"), TRmtValueKind::Null);
  EXPECT_EQ(r.TextForm(), "(Name=Ann)");
  EXPECT_EQ(r.toCodeText(), "RE=2;Name:S=3\"Ann\";Age:X=;");
}

TEST(RmtRecord, ContainerFieldMustBeNulledFirst) {
  TRmtRecord r;
  r.NewRecord("Sub")->SetAsBoolean("B", true);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.SetAsInteger("Sub", 1); }),
            "Value of type TRmtRecord allready assigned to 'Sub'.\r\nSet [Sub] to NULL before assigning a "
            "different object.");
  EXPECT_EQ(r.IsType("Sub"), TRmtValueKind::Record);
  EXPECT_EQ(ErrorOf<EConvertError>([&] { r.AsInteger("Sub"); }), "Can not convert TRmtRecord to Integer.");
  EXPECT_EQ(ErrorOf<EConvertError>([&] { r.AsArray("Sub"); }), "Can not convert TRmtRecord to TRmtArray.");
  // Nulling gives up the record but keeps the name, so the integer refused above is now accepted.
  r.SetIsNull("Sub", true);
  r.SetAsInteger("Sub", 1);
  EXPECT_EQ(r.AsInteger("Sub"), 1);
}

TEST(RmtRecord, ExtractHandsOverContainersAndStreams) {
  TRmtRecord r;
  TRmtArray* a = r.NewArray("List");
  a->SetAsInteger(0, 7);
  r.NewByteStream("Blob")->Write("xyz");
  r.SetAsString("S", "s");

  // The caller becomes the owner: list.Object is the very array NewArray returned, so a stays
  // valid while list lives, and the field in r turns null.
  TRmtExtracted list = r.Extract("List");
  EXPECT_EQ(list.Object.get(), a);
  EXPECT_TRUE(r.IsNull("List"));
  EXPECT_EQ(a->AsString(0), "7");

  TRmtExtracted blob = r.Extract("Blob");
  ASSERT_NE(blob.Stream, nullptr);
  EXPECT_EQ(blob.Stream->DataString(), "xyz");
  EXPECT_EQ(blob.Object, nullptr);

  TRmtExtracted s = r.Extract("S");
  EXPECT_EQ(s.Object, nullptr);
  EXPECT_TRUE(r.IsNull("S"));
  EXPECT_EQ(r.Count(), 3);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.Extract(""); }),
            "TRmtRecord.Extract: Fields without a name not allowed.");
}

TEST(RmtArray, GrowsAndShrinksAtTheEnd) {
  TRmtArray a;
  a.SetAsInteger(5, 1);
  EXPECT_EQ(a.Count(), 6);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(a.IsNull(i)) << i;
  // Slot 5 is last and holds a value, so nulling it drops the count from 6 to 5. Slot 4 is last
  // after that but was null already, and nulling it again removes nothing.
  a.SetIsNull(5, true);
  EXPECT_EQ(a.Count(), 5);
  a.SetIsNull(4, true);
  EXPECT_EQ(a.Count(), 5);
  EXPECT_EQ(a.AsCodeText(0), "X=;");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { a.SetAsInteger(-1, 0); }),
            "TRmtArray.SetObject: index lower than 0 (zero) not allowed.");
  a.NewRecord(1);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { a.SetAsString(1, "x"); }),
            "Value of type TRmtRecord allready assigned at index 1.\r\nSet [1] to NULL before assigning a "
            "different object.");
}

TEST(RmtContainers, CopyOfAnEmptyHolderAddsANullSlot) {
  const TRmtValue empty;
  TRmtRecord r;
  // An empty holder adds the name with a null value; a null pointer as source adds nothing, so the
  // count stays 1 after Other.
  r.SetObjectCopy("New", &empty);
  EXPECT_EQ(r.Count(), 1);
  EXPECT_EQ(r.toCodeText(), "RE=1;New:X=;");
  r.SetObjectCopy("Other", nullptr);
  EXPECT_EQ(r.Count(), 1);

  TRmtArray a;
  a.SetObjectCopy(2, &empty);
  EXPECT_EQ(a.toCodeText(), "AR=3;X=;X=;X=;");

  TRmtDataSet d;
  d.SetObjectCopy("F", &empty);
  EXPECT_EQ(d.toCodeText(), "DS=1;F:U,0,F;ROWS=1;AR=1;X=;");
}

TEST(RmtDataSet, RowsAndFieldTypes) {
  TRmtDataSet d;
  d.SetAsInteger("Qty", 3);
  EXPECT_EQ(d.RowCount(), 1);
  EXPECT_EQ(d.FieldType("Qty"), TRmtFieldTypes::ft_Integer);
  d.SetRow(1);
  d.SetAsString("qty", "x");  // the field keeps its first type
  EXPECT_EQ(d.FieldType("QTY"), TRmtFieldTypes::ft_Integer);

  d.Append();
  d.Append();
  EXPECT_EQ(d.RowCount(), 4);
  // The write creates the missing rows up to the cursor: 4 rows become 11, as row 10 must exist.
  d.SetRow(10);
  d.SetAsBoolean("Flag", true);
  EXPECT_EQ(d.RowCount(), 11);
  EXPECT_EQ(d.FieldCount(), 2);
  EXPECT_EQ(d.FieldType("Flag"), TRmtFieldTypes::ft_Boolean);

  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.SetRow(-2); }),
            "Can not move to a Row beyond BOF, index out of bounds.");
  d.SetRow(-1);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.SetAsInteger("Qty", 1); }),
            "TRmtDataSet.SetObject: Row index beyond BOF.");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.Delete(); }), "Can not delete a row before first row.");
  // SetRow alone adds no row: with 11 rows, index 11 lies past the end and Delete finds nothing to
  // remove.
  d.SetRow(11);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.Delete(); }), "Can not delete a row after last row.");
  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.SetFieldSize("", 1); }), "Can not set field size without field name.");

  TRmtDataSet one;
  one.SetAsString("A", "a");
  one.Delete();
  EXPECT_EQ(one.RowCount(), 0);
  EXPECT_EQ(one.Row(), 0);
  EXPECT_TRUE(one.Eof());
}

TEST(RmtDataSet, TextFormAndNavigation) {
  TRmtDataSet d;
  d.SetAsString("Name", "Ann");
  d.SetAsInteger("Age", 42);
  d.Append();
  d.SetAsInteger("Age", 7);
  d.First();
  int rows = 0;
  for (; !d.Eof(); d.Next()) ++rows;
  EXPECT_EQ(rows, 2);
  // TextForm covers both rows wherever the cursor stands and leaves it on row 1. Name is null in
  // the second row and so is missing there.
  d.SetRow(1);
  EXPECT_EQ(d.TextForm(), "(Name=Ann; Age=42)\r\n(Age=7)");
  EXPECT_EQ(d.Row(), 1);
  d.First();
  d.Insert();
  EXPECT_EQ(d.RowCount(), 3);
  EXPECT_TRUE(d.IsNull("Name"));
}

TEST(RmtContainers, CopyOfIsDeepAndMergeRefused) {
  TRmtFunctionInfo f;
  f.SetFunctionName("Login");
  f.SetAsString("User", "u");
  f.NewArray("List")->NewRecord(0)->SetAsInteger("N", 1);
  auto copy = f.CopyOf();
  EXPECT_EQ(copy->toCodeText(), f.toCodeText());
  // The change is made two levels down, in a record inside the array; a shallow copy would share
  // that record and both texts would stay equal.
  f.AsArray("List")->AsRecord(0)->SetAsInteger("N", 2);
  EXPECT_NE(copy->toCodeText(), f.toCodeText());

  TRmtRecord r;
  r.SetAsInteger("X", 1);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { r.CopyFrom(f); }),
            "Can not merge objects. This Record already has data.");
  TRmtArray a;
  a.SetAsInteger(0, 1);
  EXPECT_EQ(ErrorOf<ERmtError>([&] { a.CopyFrom(*f.AsArray("List")); }),
            "Can not merge Arrays. Data already assigned to this Array.");
  TRmtDataSet d;
  // A field definition is enough to count as data, so the copy is refused although the source is
  // empty.
  d.SetFieldType("F", TRmtFieldTypes::ft_String);
  TRmtDataSet other;
  EXPECT_EQ(ErrorOf<ERmtError>([&] { d.CopyFrom(other); }),
            "Can not merge DataSets. This DataSet already has data assigned.");
}

namespace {

// Counts destructor calls in the caller's variable, which is held by reference and must outlive
// the object.
struct Counted : TRmtObject {
  explicit Counted(int& n) : count(n) {}
  ~Counted() override { ++count; }
  int& count;
};

}  // namespace

TEST(RmtInfo, NamedObjectsAreDisposedOnClearButNotOnReplace) {
  int disposed = 0;
  int plain = 0;
  {
    TRmtInfo info;
    info.SetAsInteger("F", 1);
    auto* first = new Counted(disposed);
    info.SetNamedObject("conn", first);
    // Passed as void*, the pointer is merely kept: it refers to a local variable, which must not
    // be deleted.
    info.SetNamedObject("data", static_cast<void*>(&plain));
    EXPECT_EQ(info.Count(), 3);
    EXPECT_EQ(info.NamedObject("CONN"), first);
    auto* second = new Counted(disposed);
    info.SetNamedObject("conn", second);  // the first stays with the caller
    EXPECT_EQ(disposed, 0);
    delete first;
    EXPECT_EQ(disposed, 1);
    // Named objects count in Count but are not written to the code text: 3 entries, yet RE=1.
    EXPECT_EQ(info.toCodeText(), "RE=1;F:I=1;");
    info.Clear();
    EXPECT_EQ(disposed, 2);
    EXPECT_EQ(info.Count(), 0);
    info.SetNamedObject("last", new Counted(disposed));
  }
  EXPECT_EQ(disposed, 3);
}
