/*
 * Writes the PDF in three steps: it opens the file, sets up a writer on it, and hands the HTML,
 * footer and writer to PaintReportPages, whose page count is the answer. Resolution, metadata and
 * page layout are all set before the painting starts. A file that cannot be opened or written in
 * full ends in an Exception.
 */
#include "reports/export/ReportPdf.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>

#include "platform/Exceptions.h"

namespace {

QString XmlEscaped(const std::string& AText) { return QString::fromStdString(AText).toHtmlEscaped(); }

// The owner goes into XML and must be escaped: a name such as "A & B" would otherwise break the
// packet. An empty owner gives "ORU Kestro" as the creator.
QByteArray Metadata(const std::string& AOwner) {
  const QString xmp =
      QStringLiteral(
          "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
          "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
          "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
          "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
          "xmlns:pdf='http://ns.adobe.com/pdf/1.3/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
          "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>ORUKestroReport</rdf:li></rdf:Alt></dc:title>"
          "<dc:creator><rdf:Seq><rdf:li>%1</rdf:li></rdf:Seq></dc:creator>"
          "<pdf:Keywords>Valuation</pdf:Keywords><pdf:Producer>ORU Kestro</pdf:Producer>"
          "<xmp:CreatorTool>ORU Kestro</xmp:CreatorTool>"
          "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
          .arg(XmlEscaped(AOwner.empty() ? std::string("ORU Kestro") : AOwner));
  return xmp.toUtf8();
}

int Resolution(TDPISettingsForPDF ADPI) { return ADPI == TDPISettingsForPDF::dpi128 ? 128 : 96; }

}  // namespace

int WriteReportPdf(const QString& AHTML, const std::string& AFileName, const TReportPdfOptions& AOptions) {
  QFile file(QString::fromStdString(AFileName));
  if (!file.open(QIODevice::WriteOnly)) throw Exception("Cannot create the file " + AFileName);
  int pages = 0;
  {
    // The inner block ends the writer's life before the file is closed, since the writer holds a
    // pointer to it.
    QPdfWriter writer(&file);
    writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_4);
    writer.setResolution(Resolution(AOptions.DPI));
    writer.setCreator(QStringLiteral("ORU Kestro"));
    writer.setTitle(QStringLiteral("ORUKestroReport"));
    writer.setDocumentXmpMetadata(Metadata(AOptions.OwnerName));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4),
                                     AOptions.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0.5, 0.5, 0.5, 0.5), QPageLayout::Inch));
    pages = PaintReportPages(AHTML, AOptions.Footer, writer);
  }
  file.close();
  // Writes are buffered, so a full disk may show only on close; that is why the error is read
  // after it.
  if (file.error() != QFileDevice::NoError) throw Exception("Cannot write the file " + AFileName);
  return pages;
}
