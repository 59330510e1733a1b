#include "app/ui/database/DatabaseCommands.h"

#include <QPointer>
#include <memory>

#include "app/dmKestro.h"
#include "app/ui/database/fmDBValuationGroups.h"
#include "app/ui/database/fmKestroDB.h"
#include "app/ui/database/fmManageAnalysisGroups.h"
#include "app/ui/database/fmSaveFileToDB.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/UserInteraction.h"

TdmdKestroDB& KestroDatabase() {
  static std::unique_ptr<TdmdKestroDB> module = [] {
    auto m = std::make_unique<TdmdKestroDB>();
    if (TKestroDM* dm = KestroDM()) m->SettingsDirectory = dm->SettingsDirectory();
    return m;
  }();
  return *module;
}

namespace {

// Runs a database command; its failure is shown, never passed on.
template <typename F>
void Guarded(F&& ACommand) {
  try {
    ACommand();
  } catch (const std::exception& e) {
    UserInteraction().ShowError(e.what());
  }
}

}  // namespace

void ShowDatabaseBrowser(QWidget* AParent) {
  Guarded([&] {
    static QPointer<TKestroDBForm> form;
    if (!form) {
      form = new TKestroDBForm(AParent);
      form->CurrentFileReference = [] {
        TKestroDM* dm = KestroDM();
        TORUPortfolioManager* m = dm ? dm->PortfolioManager() : nullptr;
        TORUEstate* e = m ? m->GetEstate(0) : nullptr;
        return e ? e->PropertyReference : std::string();
      };
      form->OnLoadFile = [](std::unique_ptr<TORUPortfolioManager> AManager) {
        if (TKestroDM* dm = KestroDM()) dm->SetPortfolioManager(std::move(AManager));
      };
      if (TKestroDM* dm = KestroDM()) form->TempDirectory = dm->TempDirectory();
      form->Initialise(&KestroDatabase());
    }
    form->show();
    form->raise();
  });
}

void SaveCurrentFileToDatabase(QWidget* AParent) {
  Guarded([&] {
    TKestroDM* dm = KestroDM();
    TORUPortfolioManager* manager = dm ? dm->PortfolioManager() : nullptr;
    if (!manager) return;
    TORUPortfolio* portfolio = manager->GetPortfolio(0);
    TORUEstate* estate = manager->GetEstate(0);
    TdmdKestroDB& db = KestroDatabase();
    TValuationDetailsForDB details = TSaveFileToDBForm::ShowForSaveFile(
        db, portfolio ? portfolio->PortfolioName : std::string(), estate, AParent);
    if (!details.Proceed) return;
    if (estate && db.IsRecordForPropAndReportGroupLocked(estate->PropertyReference, details.ReportGroup)) {
      UserInteraction().ShowMessage(kLockedRecordMessage);
      return;
    }
    if (estate) estate->DoLastCalculation();
    try {
      db.StoreFileInDatabase(*manager, details);
    } catch (const ERecordLocked& e) {
      UserInteraction().MessageDlg(e.Message(), TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    }
  });
}

void ShowValuationGroups(QWidget* AParent) {
  Guarded([&] { TDBValuationGroupsForm::ShowForm(KestroDatabase(), AParent); });
}

void ShowAnalysisGroups(QWidget* AParent) {
  Guarded([&] { TAnalysisGroupsForm::DisplayAnalysisGroupsForm(KestroDatabase(), AParent); });
}
