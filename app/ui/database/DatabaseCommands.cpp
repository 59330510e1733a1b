/*
 * Carries out the valuation database commands by linking dialogs, the open file and two stores
 * that are created on first use. Commands that take just a parent widget fetch these shared
 * objects themselves and run inside Guarded, which turns exceptions into an error message. Files
 * loaded through the browser or the current record pass through OpenLoadedValuation, which asks
 * about unsaved changes before it replaces the open file. Revisions go through TDBLinkDM instead,
 * which is initialised with the ini file and settings folder before valuations or revisions are
 * added or listed.
 */
#include "app/ui/database/DatabaseCommands.h"

#include <QFileDialog>
#include <QPointer>
#include <filesystem>
#include <memory>

#include "app/dmKestro.h"
#include "app/ui/database/fmDBAddNewRevision.h"
#include "app/ui/database/fmDBConnection.h"
#include "app/ui/database/fmDBRevisions.h"
#include "app/ui/database/fmDBValuationGroups.h"
#include "app/ui/database/fmKestroDB.h"
#include "app/ui/database/fmManageAnalysisGroups.h"
#include "app/ui/database/fmSaveFileToDB.h"
#include "common/ui/ORUQtText.h"
#include "data/database/dmDBLink.h"
#include "data/database/dmKestroDB.h"
#include "model/holdings/ORUEstate.h"
#include "model/holdings/ORUPortfolio.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

TdmdKestroDB& KestroDatabase() {
  // The initialiser runs once, so the settings folder is taken from the main data module as it
  // stands at the first call; without one at that moment the folder keeps its default.
  static std::unique_ptr<TdmdKestroDB> module = [] {
    auto m = std::make_unique<TdmdKestroDB>();
    if (TKestroDM* dm = KestroDM()) m->SettingsDirectory = dm->SettingsDirectory();
    return m;
  }();
  return *module;
}

TDBLinkDM& RevisionStore() {
  static std::unique_ptr<TDBLinkDM> store = std::make_unique<TDBLinkDM>();
  return *store;
}

namespace {

// QPointer turns null when the window is destroyed, so the next ShowDatabaseBrowser builds a new
// one instead of using a dangling pointer.
QPointer<TKestroDBForm>& BrowserWindow() {
  static QPointer<TKestroDBForm> form;
  return form;
}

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
    QPointer<TKestroDBForm>& form = BrowserWindow();
    if (!form) {
      form = new TKestroDBForm(AParent);
      // The callbacks look up the data module and its manager at each call, because the open file
      // can be replaced while this window stays up.
      form->CurrentFileReference = [] {
        TKestroDM* dm = KestroDM();
        TORUPortfolioManager* m = dm ? dm->PortfolioManager() : nullptr;
        TORUEstate* e = m ? m->GetEstate(0) : nullptr;
        return e ? e->PropertyReference : std::string();
      };
      form->CurrentFile = []() -> TORUPortfolioManager* {
        TKestroDM* dm = KestroDM();
        return dm ? dm->PortfolioManager() : nullptr;
      };
      form->OnLoadFile = [](std::unique_ptr<TORUPortfolioManager> AManager) {
        if (TKestroDM* dm = KestroDM()) OpenLoadedValuation(*dm, std::move(AManager));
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
    // Checked before the calculation and the store, so a record already known to be locked costs
    // no further work.
    if (estate && db.IsRecordForPropAndReportGroupLocked(estate->PropertyReference, details.ReportGroup)) {
      UserInteraction().ShowMessage(kLockedRecordMessage);
      return;
    }
    if (estate) estate->DoLastCalculation();
    // The store can still report a lock after the check above. That case gets a warning here;
    // other standard exceptions go on to Guarded.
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

bool OpenLoadedValuation(TKestroDM& ADM, std::unique_ptr<TORUPortfolioManager> AManager) {
  // False covers both a missing manager and a cancelled save question; in either case the open
  // file is untouched.
  if (!AManager || !ADM.PromptToSaveIfDataChanged(false)) return false;
  // A new file first, so the loaded valuation has no file name to be saved over.
  ADM.CreateNewFile(false);
  ADM.NotifyNewFileLoaded.SendBeforeChangeMessage();
  // The destructor sends the closing message on every way out, so listeners get the matching
  // "after" even if preparing or handing over throws.
  struct AfterChange {
    TKestroDM& dm;
    ~AfterChange() { dm.NotifyNewFileLoaded.SendAfterChangeMessage(); }
  } after{ADM};
  // Must come before the move, which leaves AManager empty.
  AManager->PrepareForValuation();
  ADM.SetPortfolioManager(std::move(AManager));
  return true;
}

void LoadFromCurrentPropertyValuationRecord(QWidget* AParent) {
  Guarded([&] {
    // An existing browser window does the load itself, since it holds the current row; otherwise
    // the database module is prepared and its own current record is used.
    if (TKestroDBForm* form = BrowserWindow()) {
      form->LoadCurrent();
      return;
    }
    TKestroDM* dm = KestroDM();
    if (!dm) return;
    TdmdKestroDB& db = KestroDatabase();
    db.PrepareDatabase();
    db.OpenAllDataSets();
    OpenLoadedValuation(*dm, db.LoadOKFFileFromCurrentPropValRecord(dm->TempDirectory()));
  });
  (void)AParent;
}

// With one property the name is that property's, with three it is the portfolio's. Without a
// portfolio just the blank and the date remain.
std::string NewValuationDefaultName(TORUPortfolioManager& AManager) {
  std::string name;
  if (TORUPortfolio* portfolio = AManager.GetPortfolio(0)) {
    TORUEstate* estate = portfolio->NumberOfProperties() == 1 ? portfolio->GetEstate(0) : nullptr;
    name = estate ? estate->DisplayName() : portfolio->DisplayName();
  }
  return name + " " + DateToStr(Date());
}

void AddRevisionToCurrentValuation(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent) {
  TORUPortfolioManager* manager = ADM.PortfolioManager();
  TORUHoldingObject* object = ADM.CurrentHoldingObject();
  // With no holding selected, the revision's figures come from the first portfolio.
  if (!object && manager) object = manager->GetPortfolio(0);
  if (!manager || !object) return;
  if (!AStore.IsThereACurrentValuation()) {
    UserInteraction().ShowMessage(
        "No valuation of the database is open, so there is nothing to add a revision to. Create one first "
        "(Database, Create new valuation record in database), or open a revision (Database, Open "
        "Revision...).");
    return;
  }
  if (!AStore.Initialise(ADM.IniFileName(), ADM.SettingsDirectory())) return;
  // The store calls back into the dialog for the revision's details, and the message appears only
  // if it reports that a revision was added.
  const bool added = AStore.AddARevision(
      *manager, RevisionFiguresFor(*object), [AParent](TDBRevision& ARevision, const std::string& AName) {
        return TAddNewDBRevisionForm::ShowAddRevisionForm(ARevision, AName, AParent);
      });
  if (added) UserInteraction().FlashMessage("Revision saved", 1);
}

void CreateNewValuationRecord(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent) {
  TORUPortfolioManager* manager = ADM.PortfolioManager();
  if (!manager) return;
  const std::string name = UserInteraction().AskForText("ORU Kestro", "Enter a name for your new valuation",
                                                        NewValuationDefaultName(*manager));
  // Trimming serves the test only: a name of blanks stops the command, while any other name is
  // stored as typed.
  if (Trim(name).empty()) return;
  if (!AStore.Initialise(ADM.IniFileName(), ADM.SettingsDirectory())) return;
  // Comes first because AddRevisionToCurrentValuation stops with a message when the store has no
  // current valuation.
  AStore.AddAValuation(name);
  UserInteraction().FlashMessage("New valuation created", 1);
  AddRevisionToCurrentValuation(ADM, AStore, AParent);
}

void ShowRevisionList(TKestroDM& ADM, TDBLinkDM& AStore, QWidget* AParent) {
  Guarded([&] {
    if (!AStore.Initialise(ADM.IniFileName(), ADM.SettingsDirectory())) return;
    TDBRevisionsForm::ShowForm(
        AStore, ADM.TempDirectory(),
        [&ADM](const std::string& APath) {
          if (!ADM.PromptToSaveIfDataChanged(false)) return false;
          ADM.LoadORUKestroFile(APath);
          return ADM.PortfolioManager() != nullptr;
        },
        AParent);
  });
}

void LocateUDLFile(TKestroDM& ADM, QWidget* AParent) {
  const QString chosen = QFileDialog::getOpenFileName(
      AParent, "Locate DB Connection File", ToQ(ADM.SettingsDirectory()), "UDL Files (*.udl);;Any File (*)");
  // A cancelled dialog returns an empty path, and DB.ini stays unchanged.
  if (chosen.isEmpty()) return;
  TMemIniFile ini(ADM.SettingsDirectory() + "DB.ini");
  ini.WriteString("DB", "UDLPath", ToStd(chosen));
  // TMemIniFile keeps changes in memory, so the new path reaches the disk only with this call.
  ini.UpdateFile();
}

void ConfigureDataLink(TKestroDM& ADM, QWidget* AParent) {
  const std::string path =
      DBLinkPathSetting(ADM.IniFileName(), ADM.SettingsDirectory() + "ORUKestroDatabase.udl");
  std::error_code ec;
  // The error_code form reports an unreadable path as "not a regular file" instead of throwing,
  // which matters because this command runs outside Guarded.
  if (!std::filesystem::is_regular_file(path, ec)) {
    UserInteraction().ShowMessage(
        "Sorry, your database connection does not yet exist. You need to enable the database first.");
    return;
  }
  TDBConnectionForm::EditLinkFile(path, AParent);
}
