// The ground every screen stands on: windows whose subscriptions end with
// them, and detail frames bound to their object through the published
// property table.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/dmKestro.h"
#include "app/ui/ORUBaseFrame.h"
#include "app/ui/frUnitManager.h"
#include "common/ui/TORUdit.h"
#include "model/holdings/ORUTenancy.h"
#include "tests/app/KestroTestHome.h"

namespace {

class FrameGroundTest : public kestro_test::KestroTestHome {};

TEST_F(FrameGroundTest, TreeFrameDestroyedWhileItsNotifierFiresIsNeverCalled) {
  // QPointer turns null when the frame is deleted, which lets the test see the deletion without
  // touching freed memory.
  QPointer<TUnitManagerFrame> frame;
  // Subscribed before the frame, so it runs first and frees the frame; the
  // frame's own handler must then not run (the sanitizers would catch it).
  TORUSubscription killer = dm->NotifyMoveToNextItem.Subscribe("test", [&](TORUNotify*) { delete frame; });
  frame = new TUnitManagerFrame;
  // The list is in order of subscription, which proves that the deleting handler stands ahead of
  // the frame's.
  EXPECT_EQ(dm->NotifyMoveToNextItem.GetListOfSubscribers(), "test,UnitManagerFrame");
  dm->NotifyMoveToNextItem.SendBeforeChangeMessage();
  EXPECT_TRUE(frame.isNull());
  // Deleting the frame in the middle of the send took its own entry off the list and left the
  // other one.
  EXPECT_EQ(dm->NotifyMoveToNextItem.GetListOfSubscribers(), "test");
  for (TORUNotify* n : {&dm->NotifyNewFileLoaded, &dm->NotifyAddNewTenancy, &dm->NotifyShowFindForm})
    EXPECT_EQ(n->GetListOfSubscribers(), "") << n->Name();
  // A send to a notifier the frame has left must find no stale handler.
  EXPECT_NO_THROW(dm->NotifyNewFileLoaded.SendBeforeChangeMessage());
  EXPECT_NO_THROW(dm->NotifyNewFileLoaded.SendAfterChangeMessage());
}

// A tenancy that records the order its setters run in.
class TRecordingTenancy : public TORUTenancy {
 public:
  using TORUTenancy::TORUTenancy;
  // Each override notes its name before handing the value on, so Calls holds the order in which
  // the setters were entered, whether or not the value differs.
  void SetCurrentRentPA(Currency AValue) override {
    Calls.push_back("CurrentRentPA");
    TORUTenancy::SetCurrentRentPA(AValue);
  }
  void SetLeaseStart(TDateTime AValue) override {
    Calls.push_back("LeaseStart");
    TORUTenancy::SetLeaseStart(AValue);
  }
  std::vector<std::string> Calls;
};

// A detail frame as a screen writes one: a field table and its edits.
class TTermsFrame : public TBaseFrame {
 public:
  // Each row pairs a caption with a published property. The order matters twice: rows are matched
  // by position to the edits given to BindFields, and values are written back in this order.
  static constexpr TFrameField kFields[] = {{"Tenant", "TenantName"},
                                            {"Lease start", "LeaseStart"},
                                            {"Rent pa", "CurrentRentPA"},
                                            {"Vacant", "CurrentlyVacant"}};

  // The table can be replaced, which lets the binding test below pass faulty ones to the same four
  // edits. The span does not own its rows, so they must outlive the frame.
  explicit TTermsFrame(QWidget* AOwner, std::span<const TFrameField> AFields = kFields) : TBaseFrame(AOwner) {
    auto* layout = new QVBoxLayout(this);
    edTenant = new QLineEdit(this);
    edStart = new TORUdit(this);
    edStart->SetDataType(dtDateFull);
    edRent = new TORUdit(this);
    edRent->SetDecimalPlaces(2);
    cbVacant = new QCheckBox("Vacant", this);
    for (QWidget* w : std::initializer_list<QWidget*>{edTenant, edStart, edRent, cbVacant})
      layout->addWidget(w);
    // Comes last, since the edits must exist and the date edit must have its data type before they
    // are matched to properties.
    BindFields(TORUTenancy::StaticClassInfo(), AFields, {edTenant, edStart, edRent, cbVacant});
  }
  TORUSaveableObject* GetDisplayObject() const override { return FTenancy; }
  void SetDisplayObject(TORUSaveableObject* Value) override {
    // The cast gives null both for a null Value and for an object that is not a tenancy, so the
    // frame then shows nothing.
    FTenancy = dynamic_cast<TORUTenancy*>(Value);
    TBaseFrame::SetDisplayObject(Value);
    UpdateFrame();
  }

  QLineEdit* edTenant;
  TORUdit* edStart;
  TORUdit* edRent;
  QCheckBox* cbVacant;

 private:
  TORUTenancy* FTenancy = nullptr;  // not owned
};

// Finds an edit by its accessible name. TTermsFrame sets none itself, so a match shows that the
// binding took the caption from the table. Null when no child has that name.
QWidget* ByCaption(QWidget& AFrame, const QString& ACaption) {
  for (QWidget* w : AFrame.findChildren<QWidget*>())
    if (w->accessibleName() == ACaption) return w;
  return nullptr;
}

TEST_F(FrameGroundTest, BoundFrameReadsAndWritesInTheTablesOrder) {
  TRecordingTenancy tenancy;
  tenancy.TenantName = "Acme Ltd";
  tenancy.SetLeaseStart(45658);                           // 1 January 2025
  tenancy.SetCurrentRentPA(Currency::FromRaw(12345678));  // 1,234.5678: more decimals than shown
  // The set-up above went through the recording setters too, so their entries are dropped.
  tenancy.Calls.clear();

  TTermsFrame frame(nullptr);
  frame.SetDisplayObject(&tenancy);
  ASSERT_EQ(ByCaption(frame, "Tenant"), frame.edTenant);
  ASSERT_EQ(ByCaption(frame, "Rent pa"), frame.edRent);
  EXPECT_EQ(frame.edTenant->text(), "Acme Ltd");
  EXPECT_EQ(frame.edStart->text(), "01/Jan/2025");
  // The literal is split because a hex escape takes in every hex digit that follows: unsplit, the
  // 1 of 1,234.57 would become part of \xA3.
  EXPECT_EQ(frame.edRent->text(), QString::fromUtf8("\xC2\xA3"
                                                    "1,234.57"));
  EXPECT_FALSE(frame.cbVacant->isChecked());

  // Only the tenant changes: the rent shown rounded keeps its exact value.
  frame.edTenant->setText("Acme Holdings Ltd");
  frame.UpdateObject();
  EXPECT_EQ(tenancy.TenantName, "Acme Holdings Ltd");
  EXPECT_EQ(tenancy.CurrentRentPA(), Currency::FromRaw(12345678));
  EXPECT_EQ(tenancy.LeaseStart(), 45658);
  // Both setters ran although neither edit was touched, so the rent was written back as 1,234.5678
  // and not as the 1,234.57 on screen. TenantName is a plain field and leaves no entry.
  EXPECT_EQ(tenancy.Calls, (std::vector<std::string>{"LeaseStart", "CurrentRentPA"}));

  frame.edRent->setText("25k");
  // setText does not leave the edit as a user would, so the formatting that reads 25k as 25,000 is
  // called by hand.
  frame.edRent->FormatData();
  frame.edStart->setText("1 Apr 2025");
  frame.cbVacant->setChecked(true);
  frame.UpdateObject();
  EXPECT_EQ(tenancy.CurrentRentPA(), Currency::FromInt(25000));
  // 90 days after 45658: 31 in January, 28 in February and 31 in March.
  EXPECT_EQ(tenancy.LeaseStart(), 45748);
  EXPECT_TRUE(tenancy.CurrentlyVacant());

  frame.SetDisplayObject(nullptr);
  EXPECT_EQ(frame.edTenant->text(), "");
  EXPECT_EQ(frame.edRent->text(), "");
  EXPECT_NO_THROW(frame.UpdateObject()) << "nothing shown, nothing written";
}

TEST_F(FrameGroundTest, BindingChecksItsTableWhenTheFrameIsMade) {
  struct Case {
    const char* name;
    std::vector<TFrameField> fields;
    const char* message;
  } cases[] = {
      {"unknown property",
       {{"Tenant", "TenantsName"},
        {"Lease start", "LeaseStart"},
        {"Rent pa", "CurrentRentPA"},
        {"Vacant", "CurrentlyVacant"}},
       "TORUTenancy publishes no property TenantsName (field \"Tenant\")"},
      {"edit of the wrong kind",
       {{"Tenant", "TenantName"},
        {"Lease start", "CurrentRentPA"},
        {"Rent pa", "CurrentRentPA"},
        {"Vacant", "CurrentlyVacant"}},
       "The edit of \"Lease start\" cannot show TORUTenancy.CurrentRentPA"},
      {"an edit too many", {{"Tenant", "TenantName"}}, "TORUTenancy: 1 fields but 4 edits"},
  };
  // The constructor itself must throw, so a faulty table shows up when the frame is made and not
  // when an object is first displayed. Each row has one fault: a misspelt property, a rent given
  // to the date edit, and a table shorter than its list of edits.
  for (const Case& c : cases) {
    try {
      TTermsFrame frame(nullptr, c.fields);
      // Reached only when the constructor returned, which means the fault went unnoticed.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.name;
    }
  }
}

}  // namespace
