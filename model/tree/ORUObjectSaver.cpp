#include "model/tree/ORUObjectSaver.h"

#include <typeindex>
#include <unordered_map>
#include <vector>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUPropertyText.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Clock.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"

TORUObjectSaver::TORUObjectSaver() = default;
TORUObjectSaver::~TORUObjectSaver() = default;

void TORUObjectSaver::ObjectWritten(TORUSaveableObject*) {}

// Where the lines of one save go: into a string list, or straight into the
// file with CRLF after each, through a buffer of a fixed size, so a large tree
// is held neither line by line nor whole. Each line is built in place. Class
// keys are found once per class.
class TORUObjectSaver::TLineWriter {
 public:
  explicit TLineWriter(TStringList& ALines) : FLines(&ALines) {}
  explicit TLineWriter(TTextFileWriter& AFile) : FFile(&AFile) { FText.reserve(kChunk + kChunk / 4); }

  // The buffer to append the line to; EndLine closes the line.
  std::string& BeginLine() {
    if (FLines) FText.clear();
    return FText;
  }
  void EndLine() {
    if (FLines) {
      FLines->Add(FText);
      return;
    }
    FText.append("\r\n");
    if (FText.size() >= kChunk) Flush();
  }
  void Flush() {
    if (!FFile) return;
    FFile->Write(FText);
    FText.clear();
  }

  const std::string& KeyFor(const TORUClassInfo& AInfo) {
    auto it = FKeys.find(&AInfo);
    if (it == FKeys.end()) it = FKeys.emplace(&AInfo, ClassKeyFor(AInfo)).first;
    return it->second;
  }

 private:
  static constexpr size_t kChunk = size_t{1} << 18;
  TStringList* FLines = nullptr;
  TTextFileWriter* FFile = nullptr;
  std::string FText;  // the line being built, or the file's text not yet written
  std::unordered_map<const TORUClassInfo*, std::string> FKeys;
};

void TORUObjectSaver::WriteObject(TORUSaveableObject* AObject, TLineWriter& AOut) {
  const TORUClassInfo& info = AObject->ClassInfo();
  if (std::type_index(typeid(*AObject)) != info.Type()) {
    throw Exception("Class of object " + AObject->ORUID() + " does not declare its own class info (" +
                    info.ClassName() + " found)");
  }
  FCurrentHeader = AOut.KeyFor(info);
  FCurrentHeader += ':';
  FCurrentHeader += EscapeFileValue(AObject->ORUID());  // one line whatever the id
  ObjectWritten(AObject);
  AOut.BeginLine();
  AOut.EndLine();
  AOut.BeginLine().append("[").append(FCurrentHeader).append("]");
  AOut.EndLine();
  for (const TORUPropInfo& prop : info.Properties()) {
    const std::string value = GetPropertyText(*AObject, prop);
    AOut.BeginLine().append(prop.Name).append("=").append(value);
    AOut.EndLine();
  }
  std::vector<TORUSaveableObject*> contained;
  AObject->GetListOfContainedObjects(contained);
  for (TORUSaveableObject* part : contained) {
    if (part) WriteObject(part, AOut);
  }
  if (auto* node = dynamic_cast<TORUObject*>(AObject)) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) WriteObject(node->Child(i), AOut);
  }
}

void TORUObjectSaver::CreateStringListForObject(TORUSaveableObject* AObject, TStringList& ALines) {
  ALines.Clear();
  TLineWriter out(ALines);
  WriteObject(AObject, out);
}

void TORUObjectSaver::SaveORUObjects(TORUSaveableObject* AObject, const std::string& AFileName) {
  // The lines of CreateStringListForObject, then the closing ones, CRLF after each.
  TTextFileWriter file(AFileName, true);
  TLineWriter out(file);
  WriteObject(AObject, out);
  out.BeginLine();
  out.EndLine();
  out.BeginLine().append("FileCreated=").append(DateTimeToStr(Now()));
  out.EndLine();
  out.Flush();
  file.Commit();
}

void TORUObjectSaver::SaveObject(TORUSaveableObject* AObject, const std::string& AFileName) {
  TORUObjectSaver saver;
  saver.SaveORUObjects(AObject, AFileName);
}

void TORUObjectSaver::SaveObject(TORUSaveableObject* AObject, TStringList& ALines) {
  TORUObjectSaver saver;
  saver.CreateStringListForObject(AObject, ALines);
}

bool TORUObjectSaver::HasObjectBeenModifiedFromFile(TORUSaveableObject* AObject,
                                                    const std::string& AFileName) {
  if (!FileExists(AFileName)) return true;
  TStringList fileLines;
  for (const TORUFileSection& section : ParseValuationFileText(ReadTextFile(AFileName))) {
    fileLines.Add("[" + std::string(section.Name) + "]");
    for (const TORUFileLine& line : section.Lines()) {
      if (line.HasEquals && SameFileKey(line.Key, "FileCreated")) continue;
      std::string text(line.HasEquals ? line.Key : line.Value);
      if (line.HasEquals) text.append("=").append(line.Value);
      fileLines.Add(text);
    }
    fileLines.Add("");
  }
  TStringList objectLines;
  SaveObject(AObject, objectLines);
  return Trim(fileLines.Text()) != Trim(objectLines.Text());
}
