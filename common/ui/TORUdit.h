#pragma once

// Typed edit box on a plain line edit (see TORUCustomEdit).

#include "common/ui/ORUCustomEdit.h"

class TORUdit : public TORUCustomEdit {
  Q_OBJECT

 public:
  explicit TORUdit(QWidget* parent = nullptr);

 protected:
  // dfLong "dd<sep>mmm<sep>yyyy", dfShort "dd<sep>mm<sep>yyyy", <sep> the date separator.
  std::string FullDateText(TDateTime d) const override;
};
