#include "common/ui/TORUdit.h"

#include "platform/FormatSettings.h"
#include "platform/SysUtils.h"

TORUdit::TORUdit(QWidget* parent) : TORUCustomEdit(parent) {}

std::string TORUdit::FullDateText(TDateTime d) const {
  const std::string sep = "\"" + std::string(1, FormatSettings().DateSeparator) + "\"";
  return FormatDateTime(
      DateFormat() == dfLong ? "dd" + sep + "mmm" + sep + "yyyy" : "dd" + sep + "mm" + sep + "yyyy", d);
}

// Its own meta-object code, so that a program using this file alone does not link the others.
#include "moc_TORUdit.cpp"
