#pragma once
// TSimpleHTMLViewer: shows one HTML page with Print, PDF and OK; the window
// keeps its place and size between uses.

#include <QDialog>

class QTextBrowser;
class TStringList;

class TSimpleHTMLViewer : public QDialog {
  Q_OBJECT
 public:
  explicit TSimpleHTMLViewer(QWidget* AParent = nullptr);
  ~TSimpleHTMLViewer() override;

  // Shows the lines as a page, modally.
  static void ShowHTML(const TStringList& SomeHTML, QWidget* AParent = nullptr);

  // Writes the page to the Temp folder's "Report.pdf" and answers its path.
  std::string ExportToPDF(bool ALandscape) const;

  QTextBrowser* SimpleViewer = nullptr;

 private:
  void PrintClick();
  void PdfClick();
};
