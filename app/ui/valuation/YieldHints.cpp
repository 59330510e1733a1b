/*
 * Writes the yield hints as small mark-up strings and converts such strings to an HTML table for
 * Qt. The text functions take rents and yields from a cash-flow record and put them in the same
 * three-part line: basis, rent, yield. HintToRichText relies on that shape, splitting first at the
 * breaks and then at the indents.
 */
#include "app/ui/valuation/YieldHints.h"

#include <QRegularExpression>
#include <QStringList>

#include "model/results/ORUCFDataRecord.h"
#include "platform/SysUtils.h"

namespace {

std::string Rent(double AValue) { return FloatToStrF(AValue, TFloatFormat::ffCurrency, 12, 0); }
// Takes a fraction and leaves the percent sign to the caller: 0.0525 gives "5.25".
std::string Yield(double AFraction) { return FloatToStrF(AFraction * 100, TFloatFormat::ffNumber, 12, 2); }

// The two initial-yield lines, with the yield of each basis from AYieldFor.
template <class F>
std::string InitialLines(const TORUCFDataRecord& ARecord, F AYieldFor) {
  // AYieldFor gets the method and returns a fraction, so the initial and purchase hints share the
  // wording and rents and differ just in how the yield is worked out.
  return "On Contracted Rent of <ind x=\"140\">" + Rent(ARecord.InitContractedRent) + " <ind x=\"230\"><b>" +
         Yield(AYieldFor(iymContractedRent)) + "%</b><br>On Initial Rent of <ind x=\"140\">" +
         Rent(ARecord.InitInitialRent) + " <ind x=\"230\"><b>" + Yield(AYieldFor(iymInitialRent)) + "%</b>";
}

}  // namespace

std::string InitialYieldsHintText(const TORUCFDataRecord& ARecord) {
  return InitialLines(ARecord, [&](TInitialYieldMethod AMethod) {
    return ARecord.InitYieldValueWithoutPurchaseCostsForMethod(AMethod);
  });
}

std::string PurchaseYieldsHintText(const TORUHoldingObjectCFDataRecord& ARecord) {
  return InitialLines(ARecord, [&](TInitialYieldMethod AMethod) {
    // The yield is taken on the record's own purchase price, while the rents shown beside it are
    // still the initial ones from InitialLines.
    return ARecord.GetPurchInitYieldFromPriceForMethod(AMethod, ARecord.PurchasePrice);
  });
}

std::string ExitYieldsHintText(const TORUHoldingObjectCFDataRecord& ARecord) {
  const auto yield = [&](TExitYieldMethod AMethod) {
    return Yield(ARecord.GetSaleInitYieldFromPriceForMethod(AMethod, ARecord.SalePrice));
  };
  return "On Last Rent Received of <ind x=\"140\">" + Rent(ARecord.ExitLastRentRecieved) +
         "<ind x=\"230\"><b>" + yield(eyOnLastRentReceived) +
         "%</b><br>On Last Passing Rent of <ind x=\"140\">" + Rent(ARecord.ExitLastPassingRent) +
         "<ind x=\"230\"><b>" + yield(eyOnLastRentPassing) +
         "%</b><br>On ERV at End Date of <ind x=\"140\">" + Rent(ARecord.ExitERVAtValuationEndDate) +
         "<ind x=\"230\"><b>" + yield(eyOnERVAtValuationEndDate) + "%</b>";
}

std::string ReversionaryYieldHintText(const TORUCFDataRecord& ARecord) {
  return "On Reversionary Rent of <ind x=\"140\">" + Rent(ARecord.ExitYieldRent()) + " <ind x=\"230\"><b>" +
         Yield(ARecord.RevYieldValueWithoutPurchaseCosts()) + "%</b>";
}

QString HintToRichText(const std::string& AHint) {
  if (AHint.empty()) return {};
  // Built once and reused on later calls. The digits of the indent are matched but not kept, so
  // 140 and 230 have no effect on the table's layout.
  static const QRegularExpression kIndent(QStringLiteral("<ind x=\"\\d+\">"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kBreak(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
  QString html = QStringLiteral("<table cellspacing=\"0\" cellpadding=\"1\">");
  for (const QString& line : QString::fromStdString(AHint).split(kBreak)) {
    html += QStringLiteral("<tr>");
    // A line with two indents gives three cells, for instance "On Initial Rent of", the rent and
    // the yield in bold. A line without an indent gives a single cell.
    const QStringList cells = line.split(kIndent);
    for (int i = 0; i < cells.size(); ++i) {
      const QString align = i == 0 ? QStringLiteral("left") : QStringLiteral("right");
      // Trimming drops the blanks some hint lines have before an indent, so they do not shift the
      // right-aligned figures.
      html += QStringLiteral("<td align=\"%1\" style=\"padding-right:12px\">%2</td>")
                  .arg(align, cells[i].trimmed());
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table>");
}
