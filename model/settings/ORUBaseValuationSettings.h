#pragma once
// Named settings sets and the lists that hold them. A set's short name is its
// Description.

#include <string>
#include <utility>
#include <vector>

#include "model/tree/ORUObject.h"

class TORUBaseValuationSettings : public TORUObject {
 public:
  explicit TORUBaseValuationSettings(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

  const std::string& Description() const { return FDescription; }
  void SetDescription(const std::string& AValue) { FDescription = AValue; }

  std::string ShortName() const override;

 protected:
  std::string FDescription;
};

class TORUBaseValuationSettingsList : public TORUObject {
 public:
  explicit TORUBaseValuationSettingsList(TORUObject* AParent = nullptr);
  ORU_DECLARE_CLASS_INFO();

 protected:
  // Sets in list order, each with its entry text (an ORUID or empty).
  template <class T>
  using TSetList = std::vector<std::pair<std::string, T*>>;

  // Frees every set of the list, then empties it.
  template <class T>
  static void FreeSetsInList(TSetList<T>& AList) {
    for (auto& e : AList) delete e.second;
    AList.clear();
  }
};
