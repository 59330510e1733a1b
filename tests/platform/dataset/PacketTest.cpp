/*
 * Checks how datasets are written to XML data packets and read back, including nested datasets,
 * the change log, damaged or foreign input, and size. Schedule supplies a master with a nested
 * detail dataset, and Fill gives it two master rows with two and one detail rows. Many tests write
 * a packet, load it into a second dataset and compare either the values or the whole XML text.
 * Others use handwritten packets to fix which input is accepted and which raises EDatabaseError.
 */
#include "platform/Currency.h"
#include "platform/TDateTime.h"
#include "platform/dataset/ClientDataSet.h"
#include "tests/platform/dataset/Stock.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// A schedule with a nested accommodation dataset, as persistent fields.
struct Schedule {
  // Members are destroyed in reverse order, so accom, which is linked to a field of master, goes
  // before master does.
  TClientDataSet master;
  TClientDataSet accom;
  TDataSetField* nested = nullptr;

  // The two flags build older or differing layouts: one adds a field that the normal layout lacks,
  // the other leaves out TenantName.
  explicit Schedule(bool withExtra = false, bool withoutTenant = false) {
    master.AddField<TStringField>("ID", 15);
    if (!withoutTenant) master.AddField<TWideStringField>("TenantName", 100);
    master.AddField<TIntegerField>("UnitIndex");
    master.AddField<TLargeintField>("Big");
    master.AddField<TFloatField>("Rent");
    master.AddField<TCurrencyField>("Amount");
    master.AddField<TBCDField>("Fixed");
    master.AddField<TDateField>("LeaseEnd");
    master.AddField<TTimeField>("At");
    master.AddField<TDateTimeField>("Stamp");
    master.AddField<TBooleanField>("Vacant");
    master.AddField<TMemoField>("Notes");
    master.AddField<TBlobField>("Picture");
    if (withExtra) master.AddField<TStringField>("Extra", 5);
    nested = &master.AddField<TDataSetField>("cdsAccommodation");
    accom.AddField<TStringField>("AccommID", 15);
    accom.AddField<TFloatField>("AreaSqft");
    // From here on accom shows the nested rows of whichever record master is on.
    accom.SetDataSetField(nested);
  }
};

// The values are chosen to be hard to write as text: markup characters, a line break, a number
// beyond 32 bits, a fraction with no exact binary form, binary bytes and nulls. The cursor ends on
// A2, so a test that needs A1 calls First.
void Fill(Schedule& s) {
  s.master.CreateDataSet();
  s.master.Append();
  s.master.FieldByName("ID").SetAsString("A1");
  // FindField returns null when the schedule was built without TenantName.
  if (TField* t = s.master.FindField("TenantName")) t->SetAsString("Caf\xC3\xA9 <&> \"Bar\"\nline 2");
  s.master.FieldByName("UnitIndex").SetAsInteger(10);
  s.master.FieldByName("Big").SetAsLargeInt(9000000000LL);
  s.master.FieldByName("Rent").SetAsFloat(0.1);
  s.master.FieldByName("Amount").SetAsFloat(1234.5);
  s.master.FieldByName("Fixed").SetAsCurrency(StrToCurr("12.3456"));
  s.master.FieldByName("LeaseEnd").SetAsDateTime(EncodeDate(2030, 3, 24));
  s.master.FieldByName("At").SetAsDateTime(EncodeTime(13, 45, 30, 250));
  // 30 December 1899 is day zero of TDateTime, so the value is just 0.25. The packet must still
  // write the full date for it.
  s.master.FieldByName("Stamp").SetAsDateTime(EncodeDate(1899, 12, 30) + EncodeTime(6, 0, 0, 0));
  s.master.FieldByName("Vacant").SetAsBoolean(false);
  s.master.FieldByName("Notes").SetAsString("two\r\nlines");
  // The length is given because the first byte is zero; as a plain C string the value would be
  // empty.
  s.master.FieldByName("Picture").SetAsString(std::string("\x00\xFF\x10", 3));
  s.master.Post();
  // Master has been posted and is still on A1, so these two rows belong to A1. Y1 further down
  // goes to A2 in the same way.
  s.accom.AppendRecord({"X1", 100.5});
  s.accom.AppendRecord({"X2", TVariant()});
  s.master.Append();
  s.master.FieldByName("ID").SetAsString("A2");
  s.master.Post();  // every other value null, no accommodation
  s.accom.AppendRecord({"Y1", 7.0});
}

}  // namespace

TEST(Packet, NestedPacketRoundTripsUnchanged) {
  Schedule s;
  Fill(s);
  const std::string xml = s.master.XMLData();
  // rfind with position 0 can only match at the very start, so this is a prefix test.
  EXPECT_EQ(
      xml.rfind("<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>",
                0),
      0u)
      << xml;
  EXPECT_NE(xml.find("<FIELD attrname=\"ID\" fieldtype=\"string\" WIDTH=\"15\"/>"), std::string::npos);
  EXPECT_NE(xml.find("fieldtype=\"r8\" SUBTYPE=\"Money\""), std::string::npos);
  EXPECT_NE(xml.find("<FIELD attrname=\"cdsAccommodation\" fieldtype=\"nested\"><FIELDS>"),
            std::string::npos);
  EXPECT_NE(xml.find("LeaseEnd=\"20300324\""), std::string::npos);
  // Milliseconds follow the seconds without a separator: 30 seconds and 250 ms become "30250".
  EXPECT_NE(xml.find("At=\"13:45:30250\""), std::string::npos);
  EXPECT_NE(xml.find("Stamp=\"18991230T06:00:00000\""), std::string::npos);
  EXPECT_NE(
      xml.find("<cdsAccommodation><ROWcdsAccommodation RowState=\"4\" AccommID=\"X1\" AreaSqft=\"100.5\"/>"),
      std::string::npos)
      << "nested rows are logged with their master's changes";

  Schedule t;
  t.master.SetXMLData(xml);
  // Comparing the whole text also covers the metadata and the change log, not only the values.
  EXPECT_EQ(t.master.XMLData(), xml);
  t.master.First();
  EXPECT_EQ(t.master.FieldByName("TenantName").AsString(), "Caf\xC3\xA9 <&> \"Bar\"\nline 2");
  EXPECT_EQ(t.master.FieldByName("Picture").AsString(), std::string("\x00\xFF\x10", 3));
  EXPECT_EQ(t.master.FieldByName("Big").AsLargeInt(), 9000000000LL);
  // The detail count follows the master cursor: two rows under A1, and one under A2 after Next.
  EXPECT_EQ(t.accom.RecordCount(), 2);
  EXPECT_TRUE(t.accom.Locate("AccommID", "X2"));
  EXPECT_TRUE(t.accom.FieldByName("AreaSqft").IsNull());
  t.master.Next();
  EXPECT_TRUE(t.master.FieldByName("Rent").IsNull());
  EXPECT_EQ(t.accom.RecordCount(), 1);
  EXPECT_EQ(t.accom.FieldByName("AccommID").AsString(), "Y1");

  // a dataset without persistent fields takes the packet's fields
  TClientDataSet plain;
  plain.SetXMLData(xml);
  // Thirteen plain fields and the nested one, which counts as a single field.
  EXPECT_EQ(plain.FieldCount(), 14);
  // The type comes from SUBTYPE="Money"; fieldtype "r8" alone would not tell currency from float.
  EXPECT_EQ(plain.FieldByName("Amount").DataType(), TFieldType::ftCurrency);
  EXPECT_EQ(plain.XMLData(), xml);
}

TEST(Packet, ReadsTimesWithOrWithoutAMillisecondPoint) {
  const std::string head =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
      "<FIELD attrname=\"At\" fieldtype=\"time\"/><FIELD attrname=\"Stamp\" fieldtype=\"dateTime\"/>"
      "<FIELD attrname=\"Lines\" fieldtype=\"nested\"><FIELDS><FIELD attrname=\"N\" fieldtype=\"i4\"/>"
      "</FIELDS><PARAMS/></FIELD></FIELDS><PARAMS/></METADATA><ROWDATA>";
  // The rows also vary the tag of the nested row, which may be ROWLines or just ROW.
  struct Case {
    const char* row;
    int ms;
  } cases[] = {
      {"<ROW At=\"13:45:30250\" Stamp=\"20240105T13:45:30250\"><Lines><ROWLines N=\"1\"/></Lines></ROW>",
       250},
      {"<ROW At=\"13:45:30.250\" Stamp=\"20240105T13:45:30.250\"><Lines><ROW N=\"1\"/></Lines></ROW>", 250},
      {"<ROW At=\"13:45:30\" Stamp=\"20240105T13:45:30\"><Lines><ROWLines N=\"1\"/></Lines></ROW>", 0},
  };
  for (const Case& c : cases) {
    TClientDataSet cd;
    TClientDataSet lines;
    cd.SetXMLData(head + c.row + "</ROWDATA></DATAPACKET>");
    // The unchecked cast holds because the packet declares Lines as nested. Linking after the load
    // must still show the rows of the current record.
    lines.SetDataSetField(static_cast<TDataSetField*>(&cd.FieldByName("Lines")));
    const TDateTime t = EncodeTime(13, 45, 30, c.ms);
    EXPECT_DOUBLE_EQ(cd.FieldByName("At").AsDateTime(), t) << c.row;
    EXPECT_DOUBLE_EQ(cd.FieldByName("Stamp").AsDateTime(), EncodeDate(2024, 1, 5) + t) << c.row;
    EXPECT_EQ(lines.RecordCount(), 1) << c.row;
  }
}

TEST(Packet, DataCopiesBetweenDatasetsAndFiles) {
  Schedule s;
  Fill(s);
  TClientDataSet copy;
  // The copy has no persistent fields, so it takes its fields from the data. The edit that follows
  // shows that the two datasets share no rows.
  copy.SetData(s.master.Data());
  EXPECT_EQ(copy.RecordCount(), 2);
  copy.First();
  copy.Edit();
  copy.FieldByName("ID").SetAsString("Z9");
  copy.Post();
  s.master.First();
  EXPECT_EQ(s.master.FieldByName("ID").AsString(), "A1") << "a copy is not shared";

  const std::string path = (std::filesystem::temp_directory_path() / "kestro_dataset_packet.xml").string();
  s.master.SaveToFile(path);
  Schedule back;
  back.master.LoadFromFile(path);
  // The content is already in memory, so the file can go. The last check of the test relies on it
  // being gone: loading from the same path must raise EInOutError, while readable text that is no
  // packet raises EDatabaseError.
  std::remove(path.c_str());
  EXPECT_EQ(back.master.XMLData(), s.master.XMLData());
  std::stringstream blob;
  s.master.SaveToStream(blob);
  TClientDataSet fromBlob;
  fromBlob.LoadFromStream(blob);
  EXPECT_EQ(fromBlob.RecordCount(), 2);
  EXPECT_THROW(fromBlob.SetXMLData("<NOTAPACKET/>"), EDatabaseError);
  EXPECT_THROW(fromBlob.LoadFromFile(path), EInOutError);
}

TEST(Packet, PersistentFieldMissingFromThePacketFailsTheStrictLoad) {
  Schedule old(false, true);  // written before TenantName existed
  Fill(old);
  Schedule now;
  // SetXMLData wants every persistent field in the packet. The refused load must also leave the
  // dataset closed, not open with a part of the fields.
  EXPECT_THROW(now.master.SetXMLData(old.master.XMLData()), EDatabaseError);
  EXPECT_FALSE(now.master.Active());
}

TEST(Packet, SafeLoadKeepsTheTargetFields) {
  Schedule old(true, true);  // an extra field, and no TenantName
  Fill(old);
  old.master.First();
  old.master.Edit();
  // Gives the extra field a value, so that there is something to drop.
  old.master.FieldByName("Extra").SetAsString("drop");
  old.master.Post();
  Schedule now;
  // Unlike SetXMLData, this matches fields by name: a target field that the data lacks stays null,
  // and a source field that the target lacks is left out.
  now.master.LoadDataByFieldName(old.master.Data());
  EXPECT_EQ(now.master.RecordCount(), 2);
  EXPECT_EQ(now.master.FindField("Extra"), nullptr);
  EXPECT_EQ(now.master.FieldDefs().IndexOf("Extra"), -1) << "the extra value is dropped";
  now.master.First();
  EXPECT_TRUE(now.master.FieldByName("TenantName").IsNull());
  EXPECT_EQ(now.master.FieldByName("ID").AsString(), "A1");
  EXPECT_DOUBLE_EQ(now.master.FieldByName("Amount").AsFloat(), 1234.5);
  EXPECT_EQ(now.accom.RecordCount(), 2) << "nested rows are taken by name too";
  // The dropped field must not come back when the target is written again.
  EXPECT_EQ(now.master.XMLData().find("Extra"), std::string::npos);
}

namespace {

// Ends inside the open FIELDS element, so each user adds the field definitions and closes FIELDS
// and METADATA.
const char* const kHead =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";

// Runs a checking tool on a file; false when it refuses the file.
bool ToolAccepts(const std::string& command) {
  // The command goes to the shell as it is, so callers quote their paths. A tool that is not
  // installed also gives a non-zero status and counts as a refusal.
  return std::system((command + " > /dev/null 2>&1").c_str()) == 0;
}

}  // namespace

TEST(Packet, WithoutFieldDefinitionsIsRefusedAndTheTargetKeepsItsRows) {
  // Three ways to lack definitions: no METADATA at all, METADATA without FIELDS, and an empty
  // FIELDS element.
  const char* packets[] = {
      "<DATAPACKET Version=\"2.0\"><ROWDATA><ROW ID=\"X\"/></ROWDATA></DATAPACKET>",
      "<DATAPACKET Version=\"2.0\"><METADATA><PARAMS/></METADATA><ROWDATA><ROW "
      "ID=\"X\"/></ROWDATA></DATAPACKET>",
      "<DATAPACKET Version=\"2.0\"><METADATA><FIELDS/></METADATA><ROWDATA><ROW/></ROWDATA></DATAPACKET>",
  };
  for (const char* p : packets) {
    Schedule s;
    Fill(s);
    EXPECT_THROW(s.master.SetXMLData(p), EDatabaseError) << p;
    EXPECT_THROW(TDataPacket::FromXML(p), EDatabaseError) << p;
    // The refusal has to come before the old rows are cleared.
    EXPECT_EQ(s.master.RecordCount(), 2) << p;
  }
}

TEST(Packet, NestedFieldsTooDeepAreRefused) {
  std::string xml = "<DATAPACKET Version=\"2.0\"><METADATA>";
  // All opening tags come first and then all closing ones, giving 20000 levels of properly closed
  // elements. A reader without a depth limit would have to recurse through them all.
  for (int i = 0; i < 20000; ++i) xml += "<FIELDS><FIELD attrname=\"N\" fieldtype=\"nested\">";
  for (int i = 0; i < 20000; ++i) xml += "</FIELD></FIELDS>";
  xml += "</METADATA><ROWDATA/></DATAPACKET>";
  try {
    TDataPacket::FromXML(xml);
    // FAIL records the failure and returns from the test; the catch block is only reached by the
    // expected exception.
    FAIL() << "no error";
  } catch (const EDatabaseError& e) {
    // The text is checked because other faults in a packet raise the same exception type.
    EXPECT_NE(e.Message().find("deeper than"), std::string::npos) << e.Message();
  }
}

TEST(Packet, ReadsUi2AndSQLdateTimeFieldsAndCutsTextToItsWidth) {
  TClientDataSet cd;
  cd.SetXMLData(
      std::string(kHead) +
      "<FIELD attrname=\"Floor\" fieldtype=\"ui2\"/><FIELD attrname=\"Stamp\" fieldtype=\"SQLdateTime\"/>"
      "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"3\"/></FIELDS><PARAMS/></METADATA><ROWDATA>"
      "<ROW Floor=\"65535\" Stamp=\"20240105T13:45:30250\" Code=\"ABCDEF\"/></ROWDATA></DATAPACKET>");
  // 65535 is the largest unsigned 16-bit value and would come out as -1 if it were read as signed.
  EXPECT_EQ(cd.FieldByName("Floor").AsInteger(), 65535);
  EXPECT_DOUBLE_EQ(cd.FieldByName("Stamp").AsDateTime(),
                   EncodeDate(2024, 1, 5) + EncodeTime(13, 45, 30, 250));
  EXPECT_EQ(cd.FieldByName("Code").AsString(), "ABC") << "WIDTH 3";
}

// The platform writes a modified row with the attributes that changed only.
TEST(Packet, ModifiedRowTakesWhatItLacksFromItsOriginalRow) {
  TClientDataSet cd;
  // The log is read in threes: "2 1 8" says that row 2 is the modified form of row 1. The first
  // row has RowState 1, the original kept for undo, so two ROW elements give one record.
  cd.SetXMLData(
      std::string(kHead) +
      "<FIELD attrname=\"Code\" fieldtype=\"string\" WIDTH=\"10\"/><FIELD attrname=\"Qty\" fieldtype=\"i4\"/>"
      "<FIELD attrname=\"Note\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS>"
      "<PARAMS CHANGE_LOG=\"2 1 8\"/></METADATA><ROWDATA>"
      "<ROW RowState=\"1\" Code=\"A\" Qty=\"1\" Note=\"n\"/><ROW RowState=\"8\" Qty=\"5\" Note=\"\"/>"
      "</ROWDATA></DATAPACKET>");
  ASSERT_EQ(cd.RecordCount(), 1);
  EXPECT_EQ(cd.FieldByName("Code").AsString(), "A") << "from the original row";
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 5);
  EXPECT_TRUE(cd.FieldByName("Note").IsNull()) << "an empty attribute: the value became null";
  EXPECT_EQ(cd.UpdateStatus(), TUpdateStatus::usModified);
  // Undo goes back to the first row, so Qty is 1 again and Note regains its text.
  cd.CancelUpdates();
  EXPECT_EQ(cd.FieldByName("Qty").AsInteger(), 1);
  EXPECT_EQ(cd.FieldByName("Note").AsString(), "n");
}

TEST(Packet, ChangeStateReadsBackTheSame) {
  TClientDataSet cd;
  kestro_test::MakeStock(cd);
  cd.First();
  cd.Edit();
  cd.FieldByName("Qty").Clear();  // A: 1 -> null
  cd.Post();
  cd.Next();
  cd.Delete();  // B
  cd.AppendRecord({"D", 4});
  const std::string xml = cd.XMLData();
  // A's new version is written right after its original, which shifts the later rows: A is rows 1
  // and 2, B is 3, C is 4, D is 5. The entries then mean that row 2 modifies row 1 (8), row 3 is
  // deleted (2) and row 5 is inserted (4).
  EXPECT_NE(xml.find("<PARAMS CHANGE_LOG=\"2 1 8 3 0 2 5 0 4\" LCID=\"2057\"/>"), std::string::npos) << xml;

  TClientDataSet back;
  back.SetXMLData(xml);
  EXPECT_EQ(back.ChangeCount(), 3);
  // Loading must not add changes of its own, or the second text would differ from the first.
  EXPECT_EQ(back.XMLData(), xml);
  back.First();
  EXPECT_TRUE(back.FieldByName("Qty").IsNull()) << "a value cleared by the change stays cleared";
  back.CancelUpdates();
  // Undoing the three changes restores A's quantity, brings B back and removes D, so the original
  // values travelled in the packet too.
  EXPECT_EQ(kestro_test::StockRows(back), "A=1|B=2|C=3");
}

// Stray Windows-1252 bytes and control characters from outside.
TEST(Packet, TextFromOutsideIsValidUtf8AndWritesAsValidXml) {
  TClientDataSet cd;
  cd.FieldDefs().Add("Name", TFieldType::ftString, 40);
  cd.FieldDefs().Add("Notes", TFieldType::ftMemo);
  cd.CreateDataSet();
  // The literals are split so that a hex escape does not swallow the digits after it: "\xA3500"
  // would be read as one long escape.
  cd.AppendRecord({std::string("\xA3") + "500 p.a.\x1B\x01 tab\there", std::string("caf\xE9")});
  EXPECT_EQ(cd.FieldByName("Name").AsString(),
            "\xC2\xA3"
            "500 p.a.\x1B\x01 tab\there")
      << "Windows-1252 read";
  EXPECT_EQ(cd.FieldByName("Notes").AsString(), "caf\xC3\xA9");
  const std::string xml = cd.XMLData();
  // XML 1.0 does not allow these control characters, even as references, so they are left out of
  // the packet while the field itself keeps them. The tab is written as a reference because a
  // parser turns a raw tab in an attribute into a space.
  EXPECT_EQ(xml.find('\x1B'), std::string::npos);
  EXPECT_NE(xml.find("Name=\"\xC2\xA3"
                     "500 p.a. tab&#9;here\""),
            std::string::npos)
      << xml;

  // a packet written by another program with a raw Latin-1 byte
  TClientDataSet other;
  other.SetXMLData(std::string(kHead) +
                   "<FIELD attrname=\"Name\" fieldtype=\"string\" WIDTH=\"10\"/></FIELDS>"
                   "<PARAMS/></METADATA><ROWDATA><ROW Name=\"\xA3"
                   "5\"/></ROWDATA></DATAPACKET>");
  EXPECT_EQ(other.FieldByName("Name").AsString(),
            "\xC2\xA3"
            "5");

  // field names that are no XML names keep their text in "fieldname"
  TClientDataSet odd;
  odd.FieldDefs().Add(std::string("Rent \xA3\x1B"), TFieldType::ftInteger);
  odd.FieldDefs().Add("Caf\xC3\xA9", TFieldType::ftInteger);
  odd.FieldDefs().Add(
      "Line\xE2\x80\xA8"
      "Break",
      TFieldType::ftInteger);  // U+2028 is no name character
  odd.CreateDataSet();
  odd.AppendRecord({1, 2, 3});
  const std::string oddXml = odd.XMLData();
  // An accented letter is a legal name character, so this field keeps its own name as the
  // attribute name.
  EXPECT_NE(oddXml.find("attrname=\"Caf\xC3\xA9\""), std::string::npos) << oddXml;
  TClientDataSet oddBack;
  oddBack.SetXMLData(oddXml);
  EXPECT_EQ(oddBack.FieldByName("Caf\xC3\xA9").AsInteger(), 2);
  // Read by position, because the \x1B in this field's name cannot be written in XML 1.0.
  EXPECT_EQ(oddBack.Fields()[0].AsInteger(), 1);
  EXPECT_EQ(oddBack
                .FieldByName("Line\xE2\x80\xA8"
                             "Break")
                .AsInteger(),
            3);

  kestro_test::TempFolder dir("kestro_packet");
  const std::string path = (dir.Path() / "packet.xml").string();
  cd.SaveToFile(path);
  // Comes after the checks that need no tool, so a machine without xmllint still runs those and
  // skips only the outside validation.
  if (!ToolAccepts("command -v xmllint")) GTEST_SKIP() << "xmllint is not installed (libxml2-utils)";
  EXPECT_TRUE(ToolAccepts("xmllint --noout '" + path + "'")) << xml;
  odd.SaveToFile(path);
  EXPECT_TRUE(ToolAccepts("xmllint --noout '" + path + "'")) << oddXml;
}

TEST(Packet, AHundredThousandFieldsOpenInLinearTime) {
  // Each field found by name once: a search per field took 16 to 22 seconds.
  constexpr int kFields = 100000;
  std::string xml =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (int i = 0; i < kFields; ++i)
    xml += "<FIELD attrname=\"F" + std::to_string(i) + "\" fieldtype=\"i4\"/>";
  // Only the first and the last field have a value; the rest are absent from the row.
  xml += "</FIELDS><PARAMS/></METADATA><ROWDATA><ROW F0=\"1\" F99999=\"2\"/></ROWDATA></DATAPACKET>";
  // The clock starts after the text is built, so it covers two loads, one write and a few lookups
  // by name. A steady clock is not affected by changes to the system time.
  const auto start = std::chrono::steady_clock::now();
  TClientDataSet ds;
  ds.SetXMLData(xml);
  ASSERT_EQ(ds.FieldCount(), kFields);
  EXPECT_EQ(ds.FieldByName("F99999").AsInteger(), 2);
  TClientDataSet back;
  back.SetXMLData(ds.XMLData());
  EXPECT_EQ(back.FieldByName("F0").AsInteger(), 1);
  // A few seconds, under the sanitizers and a loaded machine too; many minutes with a search per field.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}
