/*
 * Carries a font and its colour between a font-choosing dialog and an INI file. Execute changes
 * Font only, while the two INI methods move Font and FontColor together. FileName gives both of
 * them the same file, so what one saves the other finds as long as the object's name and
 * IniFileName stay the same.
 */
#include "common/ui/Orufont.h"

#include <QFontDialog>

#include "platform/IniFile.h"

namespace {

// Colours are stored as the platform's 0x00BBGGRR integers.
int ColourToInt(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

// Undoes ColourToInt: red is the low byte, so 0x0080FF gives red 255, green 128 and blue 0. Alpha
// is not kept.
QColor IntToColour(int v) { return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

}  // namespace

TORUFontDlg::TORUFontDlg(QObject* parent, const QString& name) : QObject(parent) { setObjectName(name); }

bool TORUFontDlg::Execute(QWidget* parent) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, Font, parent);
  if (ok) Font = chosen;
  return ok;
}

std::string TORUFontDlg::FileName() const {
  return (IniFileName.isEmpty() ? Name() + ".ini" : IniFileName).toStdString();
}

void TORUFontDlg::SaveToIniFile() {
  TMemIniFile ini(FileName());
  const std::string section = Name().toStdString();
  ini.WriteString(section, "Font Name", Font.family().toStdString());
  ini.WriteInteger(section, "Font Size", qRound(Font.pointSizeF()));
  ini.WriteInteger(section, "Font Color", ColourToInt(FontColor));
  ini.WriteBool(section, "Bold", Font.bold());
  ini.WriteBool(section, "Italic", Font.italic());
  ini.UpdateFile();
}

void TORUFontDlg::LoadFromIniFile() {
  TMemIniFile ini(FileName());
  const std::string section = Name().toStdString();
  Font.setFamily(QString::fromStdString(ini.ReadString(section, "Font Name", Font.family().toStdString())));
  const int size = ini.ReadInteger(section, "Font Size", qRound(Font.pointSizeF()));
  // A font sized in pixels reports a point size of -1, and QFont takes only point sizes above
  // zero, so such a value leaves the current size as it is.
  if (size > 0) Font.setPointSize(size);
  FontColor = IntToColour(ini.ReadInteger(section, "Font Color", ColourToInt(FontColor)));
  const bool bold = ini.ReadBool(section, "Bold", false);
  const bool italic = ini.ReadBool(section, "Italic", false);
  if (bold || italic) {
    Font.setBold(bold);
    Font.setItalic(italic);
    Font.setUnderline(false);
    Font.setStrikeOut(false);
  }
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_Orufont.cpp"
