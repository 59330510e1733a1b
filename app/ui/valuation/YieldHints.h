#pragma once
// The hover hints that explain the yields of the valuation pages: one line
// per basis, the rent the yield is taken on and the yield itself. The text
// is the hint component's mark-up (<b>, <br> and <ind x="..."> indents);
// HintToRichText turns it into Qt rich text with the indents as table columns.

#include <QString>
#include <string>

class TORUCFDataRecord;
class TORUHoldingObjectCFDataRecord;

std::string InitialYieldsHintText(const TORUCFDataRecord& ARecord);
std::string PurchaseYieldsHintText(const TORUHoldingObjectCFDataRecord& ARecord);
std::string ExitYieldsHintText(const TORUHoldingObjectCFDataRecord& ARecord);
std::string ReversionaryYieldHintText(const TORUCFDataRecord& ARecord);

// Each <br>-separated line becomes a table row, each <ind x="..."> starts a
// new cell; <b> and </b> pass through. Empty text stays empty.
QString HintToRichText(const std::string& AHint);
