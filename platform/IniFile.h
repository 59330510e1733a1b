#pragma once
// TMemIniFile: an INI file held in memory. Sections and keys keep the order
// in which they were read or added; lookups ignore case; for a duplicated
// section or key the first one wins. Comments and blank lines are kept, and
// lines that were not changed are written back exactly as read (an unchanged
// file is rewritten byte for byte). UpdateFile writes the file.
//
// Numbers and dates are stored in the file form: "." decimals, dates as the
// day serial.

#include <memory>
#include <string>
#include <vector>

#include "platform/StringList.h"
#include "platform/TDateTime.h"
#include "platform/TextFile.h"

class TMemIniFile {
 public:
  explicit TMemIniFile(const std::string& fileName = "");  // loads the file if it exists
  virtual ~TMemIniFile();
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  std::string ReadString(const std::string& section, const std::string& ident, const std::string& def) const;
  virtual void WriteString(const std::string& section, const std::string& ident, const std::string& value);
  int ReadInteger(const std::string& section, const std::string& ident, int def) const;
  void WriteInteger(const std::string& section, const std::string& ident, int value);
  // "." decimals; a decimal comma is accepted when the text has no '.'; bad text gives def.
  double ReadFloat(const std::string& section, const std::string& ident, double def) const;
  void WriteFloat(const std::string& section, const std::string& ident, double value);
  // "0" false, any other integer true, anything else def.
  bool ReadBool(const std::string& section, const std::string& ident, bool def) const;
  void WriteBool(const std::string& section, const std::string& ident, bool value);  // "1"/"0"
  // Written as the day serial; read from a serial or from date text.
  TDateTime ReadDate(const std::string& section, const std::string& ident, TDateTime def) const;
  void WriteDate(const std::string& section, const std::string& ident, TDateTime value);
  TDateTime ReadDateTime(const std::string& section, const std::string& ident, TDateTime def) const;
  void WriteDateTime(const std::string& section, const std::string& ident, TDateTime value);
  TDateTime ReadTime(const std::string& section, const std::string& ident, TDateTime def) const;
  void WriteTime(const std::string& section, const std::string& ident, TDateTime value);

  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& ident) const;
  void ReadSection(const std::string& section, TStringList& keys) const;
  void ReadSections(TStringList& sections) const;
  void ReadSectionValues(const std::string& section, TStringList& values) const;  // name=value lines
  virtual void EraseSection(const std::string& section);
  virtual void DeleteKey(const std::string& section, const std::string& ident);
  void Clear();

  // The file as lines / replace the whole content from lines.
  void GetStrings(TStringList& list) const;
  void SetStrings(const TStringList& list);
  // Writes the file (see Encoding). Throws EInOutError.
  void UpdateFile();

  const std::string& FileName() const { return fileName_; }
  void Rename(const std::string& newName, bool reload);
  // How UpdateFile encodes: UTF-8 with BOM for new files; a loaded file
  // keeps UTF-8 without BOM when it had none, anything else becomes UTF-8
  // with BOM. Lines end as in the loaded file (CRLF for new files).
  TTextEncoding Encoding() const { return encoding_; }
  void SetEncoding(TTextEncoding enc) { encoding_ = enc; }
  bool Modified() const { return modified_; }

 private:
  struct Line;
  struct Section;
  void LoadFromText(const std::string& text);
  std::string ContentText() const;
  const Section* FindSection(const std::string& name) const;
  Section* FindSection(const std::string& name);
  const Line* FindKey(const std::string& section, const std::string& ident) const;

  std::string fileName_;
  std::vector<std::unique_ptr<Section>> sections_;  // sections_[0] holds lines before any header
  TTextEncoding encoding_ = TTextEncoding::Utf8Bom;
  std::string lineBreak_ = "\r\n";
  bool finalLineBreak_ = true;
  bool modified_ = false;
};

// The write-through form: every change is written to the file at once.
class TIniFile : public TMemIniFile {
 public:
  explicit TIniFile(const std::string& fileName) : TMemIniFile(fileName) {}
  void WriteString(const std::string& section, const std::string& ident, const std::string& value) override;
  void EraseSection(const std::string& section) override;
  void DeleteKey(const std::string& section, const std::string& ident) override;
};
