#pragma once

// Small windows and routines shared by every screen: flash messages, text
// prompts, the report-lines window, the per-user folders and screenshots.

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <string>

class QDialog;
class QLabel;
class QPushButton;
class QWidget;
class TORUFlashMessage;
class TStringList;

// Shows text in a flash window for the given seconds, then frees it. Answers true.
bool ShowFlashMessage(const QString& text, double seconds);

// Shows a flash window without waiting, in the main window's colour or in
// the given colour when that is not the button-face colour (an invalid
// colour counts as button face). It hides itself after a second; the caller
// deletes it.
TORUFlashMessage* OpenFlashMessage(const QString& text, const QColor& colour = QColor());

// A line (or several lines) of text; the answer is trimmed, "" on Cancel.
QString AskForText(const QString& defaultText, const QString& prompt, bool multiLine = false);
QString AskForText(const QString& caption, const QString& defaultText, const QString& prompt, bool multiLine);
// A password typed behind '*'; the answer untrimmed, "" on Cancel.
QString AskForPassword(const QString& defaultText, const QString& prompt);
// Lays out a one-line prompt dialog: the label (word-wrapped, the edit's
// buddy) above the edit, then OK (the default button) and Cancel, which
// accept and reject the dialog.
void LayOutLinePrompt(QDialog& dialog, QLabel& label, QWidget& edit, QPushButton*& okButton,
                      QPushButton*& cancelButton);

// Shows the lines in a window that can print them, until it is closed.
// The caller's list is not changed.
void ShowReportLines(const TStringList& lines, const QString& caption = QString());
void ShowReportLines(const QStringList& lines, const QString& caption = QString());

// Kinds of GetUserFolder.
enum TUserFolderKind { ufTemp = 1, ufSettings = 2, ufTemplates = 3, ufDesktop = 4, ufExport = 5 };

// A per-user working folder, ending with '/': the documents folder + the folder
// name ("General", or "ORU/" + subfolder) + the kind's word; kind 4 is the
// user's desktop. When create is set and the folder cannot be made, the
// program's folder is answered instead and *fellBack is set: never hand
// such an answer to a delete routine.
std::string GetUserFolder(int kind, const std::string& subfolder, bool create, bool* fellBack = nullptr);

// The folder of the program's own files: the documents folder + "ORU Kestro/".

// Copies the screen area at (x, y) into bitmap; nothing when width or height is 0.
void CopyScreenToBitmap(int x, int y, int width, int height, QImage& bitmap);
// The whole screen saved as a JPEG file. Raises EInOutError when the file cannot be written.
void SaveScreenshotAsJPEG(const std::string& fileName);
// Writes the image as a JPEG file (libjpeg's default quality).
void SaveImageAsJPEG(const QImage& image, const std::string& fileName);

// The program's main window, or null.
QWidget* MainWindow();
