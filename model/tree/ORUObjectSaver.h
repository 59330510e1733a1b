#pragma once
// TORUObjectSaver: writes an object tree as valuation-file text: one section
// per object, depth-first (the object, its contained objects, its children),
// every published property in table order; then "FileCreated=". CRLF line
// ends; the file is UTF-8 with a byte-order mark.

#include <string>

class TORUSaveableObject;
class TStringList;

class TORUObjectSaver {
 public:
  TORUObjectSaver();
  virtual ~TORUObjectSaver();
  TORUObjectSaver(const TORUObjectSaver&) = delete;
  TORUObjectSaver& operator=(const TORUObjectSaver&) = delete;

  // Writes the file, replacing any of that name. EInOutError on failure.
  void SaveORUObjects(TORUSaveableObject* AObject, const std::string& AFileName);
  // The file's lines without the closing empty line and "FileCreated" line
  // (the list is cleared first).
  virtual void CreateStringListForObject(TORUSaveableObject* AObject, TStringList& ALines);

  static void SaveObject(TORUSaveableObject* AObject, const std::string& AFileName);
  static void SaveObject(TORUSaveableObject* AObject, TStringList& ALines);
  // The whole text SaveORUObjects writes, closing lines included (no byte-order mark).
  static std::string FileText(TORUSaveableObject* AObject);
  // True when the file is missing or its content differs from the object's text.
  static bool HasObjectBeenModifiedFromFile(TORUSaveableObject* AObject, const std::string& AFileName);

  const std::string& CurrentHeader() const { return FCurrentHeader; }

 protected:
  // Called after each section header is settled.
  virtual void ObjectWritten(TORUSaveableObject* AObject);

 private:
  class TLineWriter;
  void WriteObject(TORUSaveableObject* AObject, TLineWriter& AOut);
  static void WriteEnding(TLineWriter& AOut);
  std::string FCurrentHeader;
};
