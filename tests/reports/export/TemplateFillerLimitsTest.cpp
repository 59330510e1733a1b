// The template filler refuses a template whose zip directory claims parts
// larger than a workbook's limits before unpacking them, and a failed fill
// leaves nothing at the output path and names the template.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Exceptions.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/excel/ORUDataSetToExcel.h"
#include "reports/export/XlsxTemplateFiller.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Bytes(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Sets the unpacked size that the zip's central directory gives the part.
void ClaimSize(std::string& AZip, const std::string& APart, std::uint32_t ASize) {
  const std::string signature("PK\x01\x02", 4);
  for (size_t at = AZip.find(signature); at != std::string::npos; at = AZip.find(signature, at + 4)) {
    const auto byte = [&](size_t AOffset) { return static_cast<unsigned char>(AZip[at + AOffset]); };
    const size_t nameLength = byte(28) | byte(29) << 8;
    if (AZip.compare(at + 46, nameLength, APart) != 0) continue;
    for (int i = 0; i < 4; ++i) AZip[at + 24 + i] = static_cast<char>(ASize >> (8 * i) & 0xFF);
    return;
  }
  ADD_FAILURE() << "no part " << APart;
}

TEST(TemplateFiller, APartClaimingGigabytesIsRefusedAndNoCopyIsLeft) {
  kestro_test::TempFolder folder;
  TClientDataSet source;
  source.AddField(TFieldType::ftString, "Unit", 20);
  source.CreateDataSet();
  source.AppendRecord({"Unit A"});
  TORUDataSetToExcel exporter;
  exporter.SetDataSet(&source);
  exporter.SheetName = "Rents";
  const std::string sound = (folder.Path() / "sound.xlsx").string();
  exporter.ExecuteSaveAndClose(sound);
  std::string bytes = Bytes(sound);
  ClaimSize(bytes, "xl/worksheets/sheet1.xml", 0xFFFFFF00u);
  const std::string crafted = (folder.Path() / "crafted.xlsx").string();
  std::ofstream(crafted, std::ios::binary) << bytes;

  const std::string output = (folder.Path() / "filled.xlsx").string();
  const auto none = [](const std::string&) -> TDataSet* { return nullptr; };
  try {
    TXlsxTemplateFiller::Fill(crafted, output, none);
    ADD_FAILURE() << "no error";
  } catch (const Exception& e) {
    const std::string message = e.what();
    EXPECT_EQ(message.rfind("The template " + crafted + " could not be filled: ", 0), 0u) << message;
    EXPECT_NE(message.find("too large"), std::string::npos) << message;
    EXPECT_EQ(message.find(output), std::string::npos) << message;
  }
  EXPECT_FALSE(std::filesystem::exists(output));
  // the sound template fills
  TXlsxTemplateFiller::Fill(sound, output, none);
  EXPECT_TRUE(std::filesystem::exists(output));
}

}  // namespace
