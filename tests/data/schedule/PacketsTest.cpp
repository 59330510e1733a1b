// The whole module as a packet, the scrambled schedule file and the Varnel
// file: round trips, refusals, passwords.

#include "ScheduleFixture.h"

#include "common/ORULib.h"
#include "data/schedule/dmVarnel.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Binary mode keeps line ends untouched, so files can be compared byte for byte. A file that
// cannot be opened gives an empty string.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces any earlier contents. The stream closes on return, so a loader called next sees the
// complete file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Every printable byte of Windows-1252 (the five it leaves undefined
// included), tabs and line breaks, and characters beyond it.
std::string AwkwardText() {
  std::string bytes = "\t\n";
  // The counter is an int because a char could not count past 0xFF and the loop would not end.
  for (int b = 0x20; b <= 0xFF; ++b) bytes += static_cast<char>(b);
  // The added characters take two, three and four bytes in UTF-8 and have no place in
  // Windows-1252, so text squeezed through that code page would lose them.
  return Windows1252ToUtf8(bytes) + " \xCE\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80";
}

// Fills the fixture's dataset with one crowded row and one nearly empty row, plus title, caption,
// setting and field list, so that a round trip has a value to lose in each part. The helpers copy
// this dataset into another and compare the two.
class SchedulePackets : public ScheduleTest {
 protected:
  SchedulePackets() {
    AddRow([](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString("Alpha House");
      r.FieldByName("TenantName").SetAsString("Acme Ltd");
      r.FieldByName("CurrentRent").SetAsFloat(12345.678);
      r.FieldByName("AreaSqFt").SetAsFloat(1000.25);
      // The added 0.25 is six in the morning: the time of day must survive, not just the date.
      r.FieldByName("LeaseEnd").SetAsDateTime(EncodeDate(2031, 3, 24) + 0.25);
      r.FieldByName("UnitIndex").SetAsInteger(7);
      // More than 65535 characters, beyond what a 16-bit length could hold, with the awkward text
      // at the end where a cut would remove it.
      r.FieldByName("Notes").SetAsString(std::string(70000, 'n') + AwkwardText());
      r.FieldByName("FullAddress").SetAsString(AwkwardText());
    });
    // Appended while Alpha House is the current row, so the line is nested under that unit; Beta
    // Court has none.
    pd->cdAccommodation.Append();
    pd->cdAccommodation.FieldByName("Description").SetAsString("Ground floor");
    pd->cdAccommodation.FieldByName("AreaSqft").SetAsFloat(500.5);
    pd->cdAccommodation.Post();
    AddRow([](TDataSet& r) {
      r.FieldByName("PropertyName").SetAsString("Beta Court");
      r.FieldByName("TenantName").SetAsString("Vacant");
      r.FieldByName("Vacant").SetAsBoolean(true);
    });
    pd->Title = "Schedule \xE2\x82\xAC";
    pd->SetGroup1Caption("Region");
    pd->WriteSetting("Colour", "Blue");
    pd->UsedStringFields().Add("TenantName");
    // What loading runs on the rows, run once here so that both sides compare alike.
    pd->BuildAdditionalData();
    pd->SetPropertyLevelIDs();
  }

  std::string Path(const char* name) const { return (folder_.Path() / name).string(); }

  // Rows, fields and nested lines equal, nulls included.
  static void ExpectSameSchedule(TdmdPropertyDataset& a, TdmdPropertyDataset& b) {
    // An ASSERT leaves only this helper, not the calling test, which carries on with its next
    // statement.
    ASSERT_TRUE(b.cdSchedule.Active());
    ASSERT_EQ(a.cdSchedule.RecordCount(), b.cdSchedule.RecordCount());
    a.cdSchedule.First();
    b.cdSchedule.First();
    // Both schedules advance together, so rows must come in the same order as well as hold the
    // same values. Both cursors end up past the last row.
    for (int row = 1; !a.cdSchedule.Eof(); ++row, a.cdSchedule.Next(), b.cdSchedule.Next()) {
      for (TField* f : a.cdSchedule.Fields()) {
        // Calculated fields are not stored data, and the nested dataset is compared line by line
        // further down.
        if (f->FieldKind() != TFieldKind::fkData || f->DataType() == TFieldType::ftDataSet) continue;
        const TField& g = b.cdSchedule.FieldByName(f->FieldName());
        // Checked apart from the value so that a null which comes back as an empty text or zero is
        // reported as such.
        EXPECT_EQ(f->IsNull(), g.IsNull()) << "row " << row << " field " << f->FieldName();
        EXPECT_EQ(f->Value(), g.Value())
            << "row " << row << " field " << f->FieldName() << ": " << f->AsString().substr(0, 80) << " / "
            << g.AsString().substr(0, 80);
      }
      // The accommodation lines shown are those of the current schedule row, so this comparison
      // has to happen inside the row loop.
      ASSERT_EQ(a.cdAccommodation.RecordCount(), b.cdAccommodation.RecordCount()) << "row " << row;
      for (a.cdAccommodation.First(), b.cdAccommodation.First(); !a.cdAccommodation.Eof();
           a.cdAccommodation.Next(), b.cdAccommodation.Next())
        for (TField* f : a.cdAccommodation.Fields())
          EXPECT_EQ(f->Value(), b.cdAccommodation.FieldByName(f->FieldName()).Value())
              << "row " << row << " line field " << f->FieldName();
    }
  }

  // Prepares the one-field dataset that carries a packet. The appended record is left unposted,
  // ready for SaveDataToCDS to write into.
  static void Holder(TClientDataSet& holder) {
    holder.AddField<TBlobField>("cdPropertyData");
    holder.CreateDataSet();
    holder.Append();
  }

  // The fixture's module copied into another through a packet.
  void LoadFixtureInto(TdmdPropertyDataset& target) {
    TClientDataSet holder;
    Holder(holder);
    pd->SaveDataToCDS(holder);
    target.LoadDataFromCDS(holder);
  }

  // Answers questions from a queue and records the prompts, so password tests run without a
  // dialog.
  UserInteractionGuard ui_;
};

TEST_F(SchedulePackets, PacketRoundTripKeepsEveryRowFieldAndPart) {
  TdmdPropertyDataset other;
  LoadFixtureInto(other);
  ExpectSameSchedule(*pd, other);
  EXPECT_EQ(other.Title, pd->Title);
  EXPECT_EQ(other.Group1Caption(), "Region");
  EXPECT_EQ(other.ReadSetting("Colour", ""), "Blue");
  EXPECT_EQ(other.UsedStringFields().CommaText(), pd->UsedStringFields().CommaText());
  // A packet in the current layout must not raise the flag that the next test expects for an older
  // one.
  EXPECT_FALSE(other.SafeLoad);
}

// Packets are nested three deep: the file holds cdPropertyData, which holds cdScheduleData, which
// holds the rows. The test unpacks the middle one, swaps in the older schedule and packs
// everything again.
TEST_F(SchedulePackets, OlderScheduleLayoutLoadsByFieldNameAndIsReported) {
  TClientDataSet older;  // a schedule written with fewer fields, one of them unknown today
  older.AddField<TStringField>("PropertyName", 75);
  older.AddField<TFloatField>("CurrentRent");
  older.AddField<TStringField>("RetiredField", 10);
  older.CreateDataSet();
  older.AppendRecord({TVariant("Old House"), TVariant(900.0), TVariant("x")});
  TClientDataSet holder;
  Holder(holder);
  pd->SaveDataToCDS(holder);
  TClientDataSet inner;
  inner.SetXMLData(holder.FieldByName("cdPropertyData").AsString());
  inner.Edit();
  inner.FieldByName("cdScheduleData").SetAsString(older.XMLData());
  inner.Post();
  holder.Edit();
  holder.FieldByName("cdPropertyData").SetAsString(inner.XMLData());
  holder.Post();
  const std::string file = Path("older.orupf");
  {
    TClientDataSet outer;
    outer.AddField<TBlobField>("cdPropertyData");
    outer.AddField<TStringField>("Password", 30);
    outer.CreateDataSet();
    // The empty variant leaves the password null, so loading asks no question.
    outer.AppendRecord({TVariant(holder.FieldByName("cdPropertyData").AsString()), TVariant()});
    WriteBytes(file, outer.XMLData());
  }
  TdmdVarnel reader;
  EXPECT_TRUE(reader.LoadData(file).Successful);
  // The load succeeds, yet the flag reports that the layout differed.
  EXPECT_TRUE(reader.SafeLoad());
  TdmdPropertyDataset& loaded = reader.PropertyDataset();
  ASSERT_EQ(loaded.cdSchedule.RecordCount(), 1);
  loaded.cdSchedule.First();
  EXPECT_EQ(loaded.cdSchedule.FieldByName("PropertyName").AsString(), "Old House");
  EXPECT_DOUBLE_EQ(loaded.cdSchedule.FieldByName("CurrentRent").AsFloat(), 900);
  // A field the older schedule did not have stays null, while the retired one is passed over.
  EXPECT_TRUE(loaded.cdSchedule.FieldByName("TenantName").IsNull());
}

TEST_F(SchedulePackets, ClosedScheduleSavesEmptyScheduleBlobAndStillLoadsTheOtherParts) {
  pd->cdSchedule.Close();
  TClientDataSet holder;
  Holder(holder);
  pd->SaveDataToCDS(holder);
  // cdSave still holds the record of the last save, so its parts can be inspected directly.
  EXPECT_TRUE(pd->cdSave.FieldByName("cdScheduleData").IsNull());
  EXPECT_FALSE(pd->cdSave.FieldByName("cdBandDatasets").IsNull()) << "the band packet is always written";
  TdmdPropertyDataset other;
  // Opened beforehand so that the inactive state checked below must come from the load itself.
  other.ResetCDSchedule();
  other.LoadDataFromCDS(holder);
  EXPECT_FALSE(other.cdSchedule.Active());
  EXPECT_EQ(other.Title, pd->Title);
  EXPECT_EQ(other.ReadSetting("Colour", ""), "Blue");
}

TEST_F(SchedulePackets, CaptionWithoutCustomNamesBecomesOneCustomName) {
  // Removes the custom names but keeps the caption set in the constructor, from which loading has
  // to build the Group1 entry.
  pd->cdCustomFieldNames.Close();
  TdmdPropertyDataset other;
  LoadFixtureInto(other);
  ASSERT_EQ(other.cdCustomFieldNames.RecordCount(), 1);
  EXPECT_EQ(other.cdCustomFieldNames.FieldByName("FieldName").AsString(), "Group1");
  EXPECT_EQ(other.cdCustomFieldNames.FieldByName("UserName").AsString(), "Region");
}

TEST_F(SchedulePackets, ScrambledTextComesBackForEveryByte) {
  std::string all;
  for (int b = 0; b <= 0xFF; ++b) all += static_cast<char>(b);
  const std::string text = Windows1252ToUtf8(all);
  const std::string once = InvertStringBytes(text);
  // Without this check an inversion that did nothing would pass the round trip below.
  EXPECT_NE(once, text);
  EXPECT_EQ(InvertStringBytes(once), text);
}

TEST_F(SchedulePackets, ScheduleFileRoundTripIsScrambledAndKeepsAnyText) {
  const std::string file = Path("schedule.vpf");
  pd->SaveScheduleToXMLFile(file);
  const std::string bytes = ReadBytes(file);
  // A clear-text property name in the file would mean the scrambling was skipped.
  EXPECT_EQ(bytes.find("Alpha House"), std::string::npos) << "the schedule is stored scrambled";
  TdmdPropertyDataset other;
  other.LoadScheduleFromXMLFile(file);
  ExpectSameSchedule(*pd, other);
  EXPECT_EQ(other.Title, pd->Title);
  EXPECT_EQ(other.UsedStringFields().CommaText(), pd->UsedStringFields().CommaText());
}

TEST_F(SchedulePackets, VarnelFileRoundTripThroughItsExtensions) {
  for (const char* name : {"export.orupf", "older.vpf"}) {
    SCOPED_TRACE(name);
    const std::string file = Path(name);
    // The two formats have different writers, but a single LoadData reads both and chooses by
    // extension.
    if (ExtractFileExt(file) == ".vpf") {
      pd->SaveScheduleToXMLFile(file);
    } else {
      TdmdVarnel writer;
      LoadFixtureInto(writer.PropertyDataset());
      writer.SaveData(file);
    }
    TdmdVarnel reader;
    const TVarnelFileLoadedRecord r = reader.LoadData(file);
    EXPECT_TRUE(r.Successful);
    EXPECT_FALSE(r.IncorrectPassword);
    ExpectSameSchedule(*pd, reader.PropertyDataset());
  }
}

TEST_F(SchedulePackets, BrokenOrForeignFilesAreRefusedAndChangeNothing) {
  const std::string good = Path("good.orupf");
  TdmdVarnel writer;
  writer.SaveData(good);
  const std::string goodBytes = ReadBytes(good);
  TClientDataSet foreign;
  foreign.AddField<TStringField>("Name", 20);
  foreign.CreateDataSet();
  foreign.AppendRecord({TVariant("x")});
  const std::string scheduleFile = Path("good.vpf");
  pd->SaveScheduleToXMLFile(scheduleFile);
  const std::string scheduleBytes = ReadBytes(scheduleFile);
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"empty file", "a.orupf", "", "is not an ORU Varnel file"},
      {"not a packet", "b.orupf", "PK\x03\x04 binary junk", "is not an ORU Varnel file"},
      {"truncated Varnel file", "c.orupf", goodBytes.substr(0, goodBytes.size() / 2),
       "is not an ORU Varnel file"},
      {"a packet of another dataset", "d.orupf", foreign.XMLData(), "holds no property data"},
      {"truncated schedule file", "e.vpf", scheduleBytes.substr(0, scheduleBytes.size() - 40),
       "is not a schedule file"},
      {"Varnel file named as a schedule file", "f.vpf", goodBytes, "is not a schedule file"},
      {"schedule file whose schedule is not scrambled XML", "g.vpf",
       [&] {
         // Built by a function called on the spot: a proper packet with the expected field, whose
         // content is not scrambled, so the refusal has to come from the inner layer.
         TClientDataSet d;
         d.AddField<TMemoField>("cdScheduleData");
         d.CreateDataSet();
         d.AppendRecord({TVariant("plain text")});
         return d.XMLData();
       }(),
       "is not a schedule file"},
  };
  // One reader serves the whole list, refilled before each case, so a refusal that left traces
  // would show in the comparison after it.
  TdmdVarnel reader;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reader holds the fixture's schedule; a refused file must leave it.
    LoadFixtureInto(reader.PropertyDataset());
    const std::string file = Path(c.name);
    WriteBytes(file, c.bytes);
    try {
      reader.LoadData(file);
      // Reached only if no exception was thrown; without it a wrongly accepted file would pass
      // unnoticed.
      ADD_FAILURE() << "loaded";
    } catch (const EDatabaseError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      // rfind with position 0 tests whether the message starts with this text, and 0 is its result
      // on a match.
      EXPECT_EQ(std::string(e.what()).rfind("Sorry, \"", 0), 0u) << e.what();
    }
    ExpectSameSchedule(*pd, reader.PropertyDataset());
  }
}

TEST_F(SchedulePackets, OtherExtensionReportsFailureAndLoadsNothing) {
  const std::string file = Path("schedule.txt");
  WriteBytes(file, "anything");
  TdmdVarnel reader;
  reader.PropertyDataset().ResetCDSchedule();
  // An unknown extension is reported through the result, not by the exception that a damaged file
  // raises.
  const TVarnelFileLoadedRecord r = reader.LoadData(file);
  EXPECT_FALSE(r.Successful);
  EXPECT_EQ(reader.PropertyDataset().cdSchedule.RecordCount(), 0);
}

// Adds a way to produce a file with a password, which SaveData by itself does not write.
class VarnelPasswords : public SchedulePackets {
 protected:
  // A file of the fixture's schedule carrying a password, as the sister product writes.
  std::string FileWithPassword(const char* password) {
    const std::string file = Path("locked.orupf");
    TdmdVarnel writer;
    LoadFixtureInto(writer.PropertyDataset());
    writer.SaveData(file);
    TClientDataSet raw;
    // Opens the file as a plain dataset, sets the one field and writes the packet back, leaving
    // the property data as it was.
    raw.LoadFromFile(file);
    raw.Edit();
    raw.FieldByName("Password").SetAsString(password);
    raw.Post();
    WriteBytes(file, raw.XMLData());
    return file;
  }
};

TEST_F(VarnelPasswords, PasswordInAnyCaseOpensTheFileAndIsNotWrittenBack) {
  const std::string file = FileWithPassword("Secret");
  // The answer must be queued before LoadData asks. It differs from the stored password in case
  // alone.
  ui_.Scripted()->QueueText("sEcReT");
  TdmdVarnel reader;
  const TVarnelFileLoadedRecord r = reader.LoadData(file);
  EXPECT_TRUE(r.Successful);
  ASSERT_EQ(ui_.Scripted()->Prompts().size(), 1u);
  EXPECT_EQ(ui_.Scripted()->Prompts()[0], "Please enter the password for this file");
  // The reader reports the password as spelt in the file, not as typed.
  EXPECT_EQ(reader.Password(), "Secret");
  ExpectSameSchedule(*pd, reader.PropertyDataset());

  const std::string saved = Path("saved.orupf");
  reader.SaveData(saved);
  EXPECT_EQ(ReadBytes(saved).find("Secret"), std::string::npos);
  TClientDataSet raw;
  raw.LoadFromFile(saved);
  EXPECT_TRUE(raw.FieldByName("Password").AsString().empty());
  EXPECT_TRUE(raw.FieldByName("cdJobData").IsNull());
  EXPECT_TRUE(raw.FieldByName("ExpiryDate").IsNull());
}

TEST_F(VarnelPasswords, ThePasswordIsAskedByTheMaskedQuestionWhenTheProgramGivesOne) {
  const std::string file = FileWithPassword("Secret");
  std::vector<std::string> asked;
  // A static hook shared by every TdmdVarnel. When it is set, it is asked in place of the ordinary
  // text prompt.
  TdmdVarnel::OnAskPassword = [&](const std::string& APrompt) {
    asked.push_back(APrompt);
    return std::string("secret");
  };
  TdmdVarnel reader;
  const TVarnelFileLoadedRecord r = reader.LoadData(file);
  // Reset before the checks, because the hook would otherwise outlive the test and keep a
  // reference to the local vector.
  TdmdVarnel::OnAskPassword = nullptr;
  EXPECT_TRUE(r.Successful);
  EXPECT_EQ(asked, std::vector<std::string>{"Please enter the password for this file"});
  EXPECT_TRUE(ui_.Scripted()->Prompts().empty());  // never as plain text
}

TEST_F(VarnelPasswords, WrongPasswordLoadsAndMergesNothing) {
  const std::string file = FileWithPassword("Secret");
  ui_.Scripted()->QueueText("guess");
  TdmdVarnel reader;
  // Opens an empty schedule so that the count of 0 shows that nothing was loaded.
  reader.PropertyDataset().ResetCDSchedule();
  const TVarnelFileLoadedRecord r = reader.LoadData(file);
  EXPECT_FALSE(r.Successful);
  EXPECT_TRUE(r.IncorrectPassword);
  EXPECT_EQ(reader.PropertyDataset().cdSchedule.RecordCount(), 0);

  // The first load used up its answer, and merging asks again.
  ui_.Scripted()->QueueText("guess");
  reader.MergeData(file);
  EXPECT_EQ(reader.PropertyDataset().cdSchedule.RecordCount(), 0);
}

TEST_F(SchedulePackets, TransferRecordCarriesScheduleAndFieldLists) {
  TPDDataTransferRecord rec;
  // A marker value: if it is still there afterwards, the closed schedule did not touch this part
  // of the record.
  rec.cdScheduleData = TVariant("unchanged");
  TdmdPropertyDataset closed;
  closed.GetPropertyDatasetData(rec);
  EXPECT_EQ(rec.cdScheduleData.AsString(), "unchanged") << "a closed schedule leaves the record's schedule";

  pd->ClearUsedFieldLists();
  pd->UsedFloatFields().Add("ERV");
  pd->UsedStringFields().Add("TenantName");
  pd->GetPropertyDatasetData(rec);
  // The lists are joined into one text with float fields ahead of string fields, and the receiving
  // side must sort each name back into its own list.
  EXPECT_EQ(rec.UsedFields, "ERV,TenantName");
  // The two texts run in parallel: the field named in the first takes the custom name at the same
  // place in the second, so Group2 is labelled Fund.
  rec.ExcelFields = "Group2";
  rec.ExcelFieldsCustomNames = "Fund";
  TdmdPropertyDataset other;
  other.SetPropertyDatasetData(rec);
  ExpectSameSchedule(*pd, other);
  EXPECT_EQ(other.UsedFloatFields().IndexOf("ERV"), 0);
  EXPECT_EQ(other.cdSchedule.FieldByName("Group2").DisplayLabel(), "Fund");
}

TEST_F(SchedulePackets, MergedFileRowsAreNamedAfterTheFile) {
  const std::string file = Path("North Portfolio.orupf");
  TdmdVarnel writer;
  LoadFixtureInto(writer.PropertyDataset());
  writer.SaveData(file);
  TdmdVarnel target;
  target.MergeData(file);
  TdmdPropertyDataset& merged = target.PropertyDataset();
  ASSERT_EQ(merged.cdSchedule.RecordCount(), 2);
  // The label is the file name without folder and extension, and it goes to both merged rows.
  for (merged.cdSchedule.First(); !merged.cdSchedule.Eof(); merged.cdSchedule.Next())
    EXPECT_EQ(merged.cdSchedule.FieldByName("DataSetName").AsString(), "North Portfolio");
}

TEST_F(SchedulePackets, FailedSaveKeepsTheOldFile) {
  const std::string file = Path("keep.orupf");
  TdmdVarnel writer;
  writer.SaveData(file);
  const std::string before = ReadBytes(file);
  // Saving writes to a temporary file beside the target first. A directory of that name blocks it,
  // so the save must throw before the old file is touched.
  std::filesystem::create_directory(file + ".tmp~");  // the temporary file cannot be made
  EXPECT_THROW(writer.SaveData(file), Exception);
  EXPECT_EQ(ReadBytes(file), before);
}

}  // namespace
