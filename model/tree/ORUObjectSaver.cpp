#include "model/tree/ORUObjectSaver.h"

#include <typeindex>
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

void TORUObjectSaver::WriteObject(TORUSaveableObject* AObject, TStringList& ALines) {
  const TORUClassInfo& info = AObject->ClassInfo();
  if (std::type_index(typeid(*AObject)) != info.Type()) {
    throw Exception("Class of object " + AObject->ORUID() + " does not declare its own class info (" +
                    info.ClassName() + " found)");
  }
  FCurrentHeader = ClassKeyFor(info) + ":" + EscapeFileValue(AObject->ORUID());  // one line whatever the id
  ObjectWritten(AObject);
  ALines.Add("");
  ALines.Add("[" + FCurrentHeader + "]");
  for (const TORUPropInfo& prop : info.Properties()) {
    ALines.Add(prop.Name + "=" + GetPropertyText(*AObject, prop));
  }
  std::vector<TORUSaveableObject*> contained;
  AObject->GetListOfContainedObjects(contained);
  for (TORUSaveableObject* part : contained) {
    if (part) WriteObject(part, ALines);
  }
  if (auto* node = dynamic_cast<TORUObject*>(AObject)) {
    for (int i = 0; i < node->NumberOfChildren(); ++i) WriteObject(node->Child(i), ALines);
  }
}

void TORUObjectSaver::CreateStringListForObject(TORUSaveableObject* AObject, TStringList& ALines) {
  ALines.Clear();
  WriteObject(AObject, ALines);
}

void TORUObjectSaver::SaveORUObjects(TORUSaveableObject* AObject, const std::string& AFileName) {
  TStringList lines;
  CreateStringListForObject(AObject, lines);
  lines.Add("");
  lines.Add("FileCreated=" + DateTimeToStr(Now()));
  lines.SetLineBreak("\r\n");
  WriteTextFile(AFileName, lines.Text(), TTextEncoding::Utf8Bom);
}

void TORUObjectSaver::SaveObject(TORUSaveableObject* AObject, const std::string& AFileName) {
  TORUObjectSaver saver;
  saver.SaveORUObjects(AObject, AFileName);
}

void TORUObjectSaver::SaveObject(TORUSaveableObject* AObject, TStringList& ALines) {
  TORUObjectSaver saver;
  saver.CreateStringListForObject(AObject, ALines);
}

bool TORUObjectSaver::HasObjectBeenModifiedFromFile(TORUSaveableObject* AObject, const std::string& AFileName) {
  if (!FileExists(AFileName)) return true;
  TStringList fileLines;
  for (const TORUFileSection& section : ParseValuationFileText(ReadTextFile(AFileName))) {
    fileLines.Add("[" + section.Name + "]");
    for (const TORUFileLine& line : section.Lines) {
      if (line.HasEquals && SameText(line.Key, "FileCreated")) continue;
      fileLines.Add(line.HasEquals ? line.Key + "=" + line.Value : line.Value);
    }
    fileLines.Add("");
  }
  TStringList objectLines;
  SaveObject(AObject, objectLines);
  return Trim(fileLines.Text()) != Trim(objectLines.Text());
}
