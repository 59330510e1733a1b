#pragma once
// TEventListFrame: the projected events of a tenancy or ground rent (the
// pop-up of the next-review edits), with the tenancy's rent indexation and
// upward-only reviews.

#include <QFrame>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableWidget;
class QWidget;
class TORUEventList;
class TORUTenancy;
class TORUrzEdit;

class TEventListFrame : public QFrame {
  Q_OBJECT
 public:
  explicit TEventListFrame(QWidget* AOwner = nullptr);

  // At most this many events are listed.
  static constexpr int kMaxEvents = 120;

  void SetTenancy(TORUTenancy* ATenancy);  // not owned
  TORUTenancy* Tenancy() const { return FTenancy; }
  // Prepares the tenancy for valuation, then lists its events.
  void ShowListOfEvents();
  void ShowListOfEvents(const TORUEventList& E);

  QTableWidget* grEventList;
  QWidget* pnlIndexing;
  QCheckBox* cbIndexedReviews;
  TORUrzEdit* edSimpleIndexationAmount;
  TORUrzEdit* edIndexingAllocation;
  QComboBox* cbIndexationType;
  TORUrzEdit* edEffectiveDate;
  QPushButton* btnApply;
  QCheckBox* cbUpwardOnlyReviews;
  QPushButton* btnOK;

 signals:
  void OkClicked();

 private:
  void IndexedReviewsClicked();
  void WriteIndexing();
  void ShowEffectiveDate();

  TORUTenancy* FTenancy = nullptr;
  bool FFilling = false;
};
