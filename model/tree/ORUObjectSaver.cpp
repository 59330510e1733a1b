#include "model/tree/ORUObjectSaver.h"

#include <string_view>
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
    FLineStart = FText.size();
    return FText;
  }
  // Only valid UTF-8 goes out, whatever an object holds.
  void EndLine() {
    const std::string_view line = std::string_view(FText).substr(FLineStart);
    if (!IsValidUtf8(line)) FText.replace(FLineStart, std::string::npos, ToValidUtf8(line));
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
  std::string FText;      // the line being built, or the file's text not yet written
  size_t FLineStart = 0;  // where the line being built begins in FText
  std::unordered_map<const TORUClassInfo*, std::string> FKeys;
};

void TORUObjectSaver::WriteObject(TORUSaveableObject* ARoot, TLineWriter& AOut) {
  // Depth first without recursion: the objects still to write, the next on top.
  std::vector<TORUSaveableObject*> pending{ARoot};
  std::vector<TORUSaveableObject*> below;
  while (!pending.empty()) {
    TORUSaveableObject* object = pending.back();
    pending.pop_back();
    const TORUClassInfo& info = object->ClassInfo();
    if (std::type_index(typeid(*object)) != info.Type()) {
      throw Exception("Class of object " + object->ORUID() + " does not declare its own class info (" +
                      info.ClassName() + " found)");
    }
    FCurrentHeader = AOut.KeyFor(info);
    FCurrentHeader += ':';
    FCurrentHeader += EscapeFileValue(object->ORUID());  // one line whatever the id
    ObjectWritten(object);
    AOut.BeginLine();
    AOut.EndLine();
    AOut.BeginLine().append("[").append(FCurrentHeader).append("]");
    AOut.EndLine();
    for (const TORUPropInfo& prop : info.Properties()) {
      const std::string value = GetPropertyText(*object, prop);
      AOut.BeginLine().append(prop.Name).append("=").append(value);
      AOut.EndLine();
    }
    // Its contained objects, then its children.
    below.clear();
    object->GetListOfContainedObjects(below);
    if (auto* node = dynamic_cast<TORUObject*>(object)) {
      for (int i = 0; i < node->NumberOfChildren(); ++i) below.push_back(node->Child(i));
    }
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
      if (*it) pending.push_back(*it);
    }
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
  WriteEnding(out);
  out.Flush();
  file.Commit();
}

// An empty line, then the time of writing: a reader knows the file is whole.
void TORUObjectSaver::WriteEnding(TLineWriter& AOut) {
  AOut.BeginLine();
  AOut.EndLine();
  AOut.BeginLine().append("FileCreated=").append(DateTimeToStr(Now()));
  AOut.EndLine();
}

std::string TORUObjectSaver::FileText(TORUSaveableObject* AObject) {
  TStringList lines;
  TORUObjectSaver saver;
  TLineWriter out(lines);
  saver.WriteObject(AObject, out);
  WriteEnding(out);
  return lines.Text();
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
