/*
 * Gives the screens their shared prompts, flash messages, report windows, user folder paths and
 * screenshots. The prompts and report windows build a form on the stack over the main window, run
 * it modally and, for prompts, read the answer from its edit box afterwards. A screenshot passes
 * along a chain: SaveScreenshotAsJPEG grabs the screen through CopyScreenToBitmap and hands the
 * picture to SaveImageAsJPEG, where Compress writes it row by row with libjpeg.
 */
#include "common/ui/ORUVisualLib.h"

#include <jpeglib.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include "common/ORULib.h"
#include "common/ui/Flashmes.h"
#include "common/ui/GetDateMultiLine.h"
#include "common/ui/Getdate.h"
#include "common/ui/Showtext.h"
#include "common/ui/TORUdit.h"
#include "common/ui/fmGetPassword.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"

// Null when no QMainWindow exists; the forms that use this as their parent then have none.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(w)) return main;
  return nullptr;
}

// ---- flash messages -------------------------------------------------------------

bool ShowFlashMessage(const QString& text, double seconds) {
  TORUFlashMessage flash;
  flash.Label1->setText(text);
  // Keeps the interval within what an int can hold: 1.5 seconds gives 1500, a negative time gives
  // 0, and so does NaN or infinity.
  const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000, 0.0, 2147483647.0) : 0.0;
  flash.Timer1->setInterval(static_cast<int>(std::nearbyint(ms)));
  // exec() does not return until the dialog closes, so the timer has to be running before it.
  flash.Timer1->start();
  flash.exec();
  return true;
}

// Returns while the message is still showing. The window is created without a parent, so no parent
// will delete it.
TORUFlashMessage* OpenFlashMessage(const QString& text, const QColor& colour) {
  auto* flash = new TORUFlashMessage();
  if (colour.isValid() && colour != flash->palette().color(QPalette::Active, QPalette::Button))
    flash->SetColor(colour);
  flash->Label1->setText(text);
  flash->show();
  // Paints at once instead of waiting for the event loop, so the text is visible even if the
  // caller goes straight into long work.
  flash->repaint();
  return flash;
}

// ---- prompts ------------------------------------------------------------------------

QString AskForText(const QString& caption, const QString& defaultText, const QString& prompt,
                   bool multiLine) {
  // The result of exec() is not looked at in either branch: the answer is whatever the edit box
  // holds once the form has closed.
  QString answer;
  if (multiLine) {
    TGetDateMultiLineForm form(MainWindow());
    form.setWindowTitle(caption);
    form.Label1->setText(prompt);
    form.ORUdit1->setPlainText(defaultText);
    form.exec();
    answer = form.ORUdit1->toPlainText();
  } else {
    TGetDateForm form(MainWindow());
    form.setWindowTitle(caption);
    form.Label1->setText(prompt);
    form.ORUdit1->setText(defaultText);
    form.exec();
    answer = form.ORUdit1->text();
  }
  return QString::fromStdString(Trim(answer.toStdString()));
}

QString AskForText(const QString& defaultText, const QString& prompt, bool multiLine) {
  return AskForText(QString(), defaultText, prompt, multiLine);
}

QString AskForPassword(const QString& defaultText, const QString& prompt) {
  TGetPasswordForm form(MainWindow());
  form.setWindowTitle(QString());
  form.Label1->setText(prompt);
  form.ORUdit1->setText(defaultText);
  form.exec();
  // Not trimmed, unlike the answer of AskForText, so blanks at either end stay part of the
  // password.
  return form.ORUdit1->text();
}

void LayOutLinePrompt(QDialog& dialog, QLabel& label, QWidget& edit, QPushButton*& okButton,
                      QPushButton*& cancelButton) {
  auto* layout = new QVBoxLayout(&dialog);
  label.setWordWrap(true);
  label.setBuddy(&edit);
  auto* buttons = new QDialogButtonBox(&dialog);
  // Translated through the dialog's meta-object, so the text is looked up in the context of the
  // dialog's own class.
  okButton = buttons->addButton(dialog.metaObject()->tr("OK", nullptr), QDialogButtonBox::AcceptRole);
  cancelButton = buttons->addButton(dialog.metaObject()->tr("Cancel", nullptr), QDialogButtonBox::RejectRole);
  okButton->setDefault(true);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(&label);
  layout->addWidget(&edit);
  layout->addStretch();
  layout->addWidget(buttons);
}

// ---- report lines ------------------------------------------------------------------------

void ShowReportLines(const TStringList& lines, const QString& caption) {
  // The form is given a non-const pointer, so it works on a copy and the caller's list stays as it
  // was. The copy is declared before the form and therefore outlives it.
  TStringList copy;
  for (int i = 0; i < lines.Count(); ++i) copy.Add(lines[i]);
  TAReportForm form(MainWindow());
  if (!caption.isEmpty()) form.setWindowTitle(caption);
  form.DisplayReport(&copy);
  form.exec();
}

void ShowReportLines(const QStringList& lines, const QString& caption) {
  TStringList copy;
  for (const QString& line : lines) copy.Add(line.toStdString());
  ShowReportLines(copy, caption);
}

// ---- user folders ------------------------------------------------------------------------

std::string GetUserFolder(int kind, const std::string& subfolder, bool create, bool* fellBack) {
  if (fellBack) *fellBack = false;
  // "Leases\Old" becomes "ORU/Leases/Old"; an empty subfolder becomes "General" without the
  // prefix.
  std::string name = subfolder.empty() ? std::string("General") : StringReplace(subfolder, "\\", "/");
  if (!subfolder.empty() && !StartsText("ORU/", name)) name = "ORU/" + name;

  std::string folder;
  if (kind == ufDesktop) {
    folder = UserDesktopFolder();
  } else {
    static const char* const kWords[] = {"", "Temp", "Settings", "Templates", "", "Export"};
    folder = IncludeTrailingPathDelimiter(UserDocumentsFolder() + name);
    // The kind is the index into kWords, so the order of the words must match the kind values:
    // kind 2 with "Leases" ends in "ORU/Leases/Settings/". A kind outside 1 to 5 adds nothing.
    if (kind >= 1 && kind <= 5) folder += std::string(kWords[kind]) + "/";
  }
  // Only a failed creation falls back to the program folder. When create is false the path is
  // returned without a look at whether it exists.
  if (create && !DirectoryExists(folder) && !ForceDirectories(folder)) {
    if (fellBack) *fellBack = true;
    return ProgramFolder();
  }
  return folder;
}

// ---- screenshots ------------------------------------------------------------------------

void CopyScreenToBitmap(int x, int y, int width, int height, QImage& bitmap) {
  if (width == 0 || height == 0) return;
  bitmap = QImage(width, height, QImage::Format_RGB32);
  // A new QImage has undefined contents. After the fill, a missing screen or a failed grab leaves
  // a black picture of the requested size.
  bitmap.fill(Qt::black);
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QPixmap grabbed = screen->grabWindow(0, x, y, width, height);
  if (grabbed.isNull()) return;
  QPainter painter(&bitmap);
  // On a high-density screen the grab can hold more pixels than were asked for; drawing it by its
  // device pixel ratio fits it to the bitmap.
  painter.drawPixmap(0, 0, grabbed);
}

void SaveScreenshotAsJPEG(const std::string& fileName) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no screen the size is -1 by -1, which makes a null image, and SaveImageAsJPEG then
  // throws.
  const QSize size = screen ? screen->geometry().size() : QSize();
  QImage bitmap;
  CopyScreenToBitmap(0, 0, size.width(), size.height(), bitmap);
  SaveImageAsJPEG(bitmap, fileName);
}

namespace {

struct JpegError {
  // Must stay the first member: JpegErrorExit casts libjpeg's pointer to mgr back to the whole
  // JpegError.
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
};

// libjpeg does not expect its error_exit to return, and the default one ends the process; this one
// jumps back into Compress instead.
void JpegErrorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// Compresses the rows; false when libjpeg reports an error.
bool Compress(const QImage& rgb, std::FILE* out) {
  jpeg_compress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegErrorExit;
  // Set before the first libjpeg call that can fail. An error lands here with a non-zero result.
  // The jump skips destructors, so the code below must not create objects that need one.
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, out);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // Picks its defaults from in_color_space, so that has to be set first.
  jpeg_set_defaults(&info);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Each row is fetched by itself because QImage pads rows to a multiple of 4 bytes: 5 pixels
    // take 15 bytes but occupy 16. jpeg_write_scanlines advances next_scanline, which ends the
    // loop.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

void SaveImageAsJPEG(const QImage& image, const std::string& fileName) {
  // Checked before fopen, so an empty picture does not create or truncate the file.
  if (image.isNull()) throw EInOutError("Cannot save an empty picture to " + fileName);
  // Three bytes a pixel in red, green, blue order, as the settings in Compress declare.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::FILE* out = std::fopen(fileName.c_str(), "wb");
  if (!out) throw EInOutError("Cannot create file \"" + fileName + "\"");
  const bool ok = Compress(rgb, out);
  // Closing flushes the last buffered bytes, so a full disk may show up only here. The file is
  // closed even when Compress failed.
  const bool closed = std::fclose(out) == 0;
  if (!ok || !closed) throw EInOutError("Cannot write file \"" + fileName + "\"");
}
