#pragma once

// Font dialog that keeps its font in an INI file: the file IniFileName (else
// the dialog's name + ".ini"), the section the dialog's name.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>

class TORUFontDlg : public QObject {
  Q_OBJECT

 public:
  explicit TORUFontDlg(QObject* parent = nullptr, const QString& name = "ORUFontDlg");

  QFont Font;
  QColor FontColor = Qt::black;
  QString IniFileName;

  QString Name() const { return objectName(); }

  // Lets the user choose a font; true when confirmed.
  bool Execute(QWidget* parent = nullptr);
  void SaveToIniFile();
  void LoadFromIniFile();

 private:
  std::string FileName() const;
};
