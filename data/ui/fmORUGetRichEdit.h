#pragma once
// TRichEditForm: the never-shown window holding one rich-text control,
// RichEdit1, into which a rich-text (or plain) blob is loaded for its text.

#include <QWidget>
#include <string>

class QTextEdit;

class TRichEditForm : public QWidget {
  Q_OBJECT
 public:
  explicit TRichEditForm(QWidget* AParent = nullptr);

  QTextEdit* RichEdit1 = nullptr;

  // Loads rich text (or plain text) into RichEdit1.
  void LoadRichText(const std::string& AContent);
  // Every character of RichEdit1 in Tahoma, 9 points.
  void ApplyFormatting();
  // The lines of RichEdit1 joined by CR LF.
  std::string Lines() const;
};
