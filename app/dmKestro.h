#pragma once
// TKestroDM: the hub of the desktop program. One instance (KestroDM()) lives
// from before the main window until the end of the program. It answers where
// the user's files live, keeps the settings files, the lookup lists and the
// recent-files list, and announces changes through its notifiers. It never
// shows a window itself: questions and messages go through the
// user-interaction service.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell/KestroActionList.h"
#include "model/tree/ORUNotify.h"
#include "model/tree/ORUValuationsLib.h"
#include "platform/dataset/ClientDataSet.h"

class TORUCashFlowObject;
class TORUEstate;
class TORUHoldingObject;
class TORUPortfolio;
class TORUPortfolioManager;
class TORUTenancy;
class TORUTenancyValuationSettings;
class TStringList;

class TKestroDM {
 public:
  TKestroDM();   // the creation steps; becomes KestroDM()
  ~TKestroDM();  // the shut-down steps
  // A further module beside the program's (the regression suite's file
  // cases own one): the same creation steps with its own new file, but
  // KestroDM() stays as it is, and at its end the settings files, the Temp
  // folder and the backups are left to the current module.
  struct TSecondModule {};
  explicit TKestroDM(TSecondModule);
  TKestroDM(const TKestroDM&) = delete;
  TKestroDM& operator=(const TKestroDM&) = delete;

  // ---- the current valuation file
  TORUPortfolioManager* PortfolioManager() const { return fPortfolioManager.get(); }
  // Takes the manager over (the old one is freed) and takes the saving
  // method from its default settings.
  void SetPortfolioManager(std::unique_ptr<TORUPortfolioManager> AManager);
  // Hands the current manager to the caller; none is held until one is set.
  std::unique_ptr<TORUPortfolioManager> TakePortfolioManager();
  const std::string& CurrentFilePath() const { return FCurrentFilePath; }
  TSavingMethod SavingMethod() const { return FSavingMethod; }
  void SetSavingMethod(TSavingMethod AValue);

  void CreateNewFile(bool AddSamples);
  // Replaces the current file by sample data: one portfolio with one estate of
  // random units (0: the estate's own default number) and a random name.
  void GenerateRandomPortfolio(int iNumOfTenancies = 0);
  // Opens an okf file; an empty name asks for one. Raises with the
  // loader's message and the file name when the file cannot be read; the
  // current file is then unchanged.
  void LoadORUKestroFile(const std::string& AFileName);
  // Saves the file; an empty name asks for one (AFileName then names the
  // file chosen). False when cancelled or when the save failed (said).
  bool SaveAsORUKestroFile(std::string& AFileName, bool AddToRecentFiles);
  bool SaveCurrentFile();
  bool HasFileBeenModified();
  // True when the caller may go on: saved, not wanted, or nothing to save.
  bool PromptToSaveIfDataChanged(bool SuppressPrompt);
  void DoBackUpFile();
  void LoadFileFromRecentFileList(int Index);
  // Imports a Tolvar Brindex file (an empty name asks) as the current file,
  // after the save question unless LoadWithoutPromptingToSave; the groups no
  // tenancy follows are removed. A file that cannot be read raises and the
  // current file stays.
  void LoadTolvarFile(const std::string& FileName, bool LoadWithoutPromptingToSave);
  // "Save as Tolvar TVX File...": writes the current file in version 2.04 (asks for the name).
  void SaveAsTolvarFile();
  // Writes the current file as a Tolvar file under the suggested name and
  // hands it to the mail program.
  void EmailAsTolvarFile();
  // Saves the file under the suggested okf name (recent list updated) and hands it to the mail program.
  void EmailAsORUKestroFile();
  // After the save question: one portfolio merged from the files, in order,
  // as the current file (no file name). A file that cannot be read is said
  // and the current file stays.
  void MergeFilesIntoOnePortfolio(const std::vector<std::string>& iFileNames);
  // One message with every file attached.
  void EmailMultipleAttachments(const std::vector<std::string>& Attachments);
  void EmailScreenshot(const std::string& AFileName);
  // Makes the program the desktop's handler of tvx files (a failure is ignored).
  void SetTolvarFileAssociation();
  // The current file's path with AExtension (".tvx"), else a name in the
  // Temp folder made from the portfolio's or first property's name, else
  // from today's date.
  std::string SuggestedFileName(const std::string& AExtension) const;
  // A file to mail: SuggestedFileName's name in the Temp folder, so that
  // nothing beside the open valuation is written or overwritten.
  std::string MailFileName(const std::string& AExtension) const;
  // Hands the message to the mail program; when none takes it, says so and
  // where the attachments are. False then.
  bool MailFiles(const std::string& ASubject, const std::string& ABody,
                 const std::vector<std::string>& AAttachments);
  // ---- valuation groups (each announces NotifyValSettingsChanged when it changed the groups)
  // "Prime", "Secondary" and "Tertiary" groups for the units of CurrentEstate.
  void SetUpValuationGroupsBasedOnCovenants();
  void SetUpValuationGroupForCovenant(const std::string& CovenantName, TORUEstate* AnEstate);
  // The "Over Rented" group for the overrented units of CurrentEstate.
  void SetUpValuationGroupForOverRented();
  void AddValuationGroupForEveryUnitInHoldingObject(TORUHoldingObject* AHoldingObject);  // an estate only
  void AddValuationGroupForEveryPropertyInPortfolio(TORUPortfolio* iPort);
  void AddValuationGroupForTenancy(TORUCashFlowObject* iTenancy);                // a unit or ground rent only
  void ResetValuationGroupsForHoldingObject(TORUHoldingObject* AHoldingObject);  // an estate only
  void ResetAllValuationGroupsInPortfolio(TORUPortfolio* APortfolio);
  // Deletes every valuation group that nothing follows, except the default.
  void ClearUnusedGroups();
  // Every unit of the first estate of the first portfolio after the first
  // moves to a new estate of its own in that portfolio.
  void MoveUnitsToOwnProperty();
  // Rewrites every cost formula of the file in its explicit variables; shows
  // what changed and tells the open frame when anything did.
  void CheckCostFormulas();
  // Every cost at any depth below the current holding object gets ARate as its rate.
  void ApplyCommonRateToAllCosts(double ARate);
  // The hint over a unit: the summary of its part in the last traditional or
  // DCF valuation, in the hint HTML (<IND x=".."> columns). Empty without a
  // valuation, for an IRR valuation and on any error. Sets HintHidePause to
  // 25000 ms when it makes a text.
  std::string CreateHTMLHintForTenancy(TORUTenancy* ATenancy);
  // How long the program's hints stay up, in milliseconds.
  int HintHidePause = 3500;
  // Hands a message with its attachments to the desktop's mail program (no
  // recipient); tests install their own. False when it could not be handed over.
  std::function<bool(const std::string& ASubject, const std::string& ABody,
                     const std::vector<std::string>& AAttachments)>
      OnSendMail;

  // The file dialogs, installed by the program's windows. Each answers the
  // chosen path or "" when cancelled; none installed means cancel.
  std::function<std::string(const std::string& AFolder)> OnAskOpenFileName;
  std::function<std::string(const std::string& AFolder, const std::string& AFileName)> OnAskSaveFileName;

  // ---- folders (each ends in "/")
  std::string HomeDirectory() const;
  std::string SettingsDirectory() const;
  std::string TempDirectory() const;
  std::string TemplatesDirectory() const;
  std::string MacroDirectory() const;
  std::string ScriptsDirectory() const;
  std::string DataDirectory() const;  // not created
  void SetDataDirectory(const std::string& NewPath);
  std::string BackupDirectory() const;  // created on every call
  std::string IniFileName() const;
  std::string IniFileName2() const;

  // ---- settings
  std::string GetLogoForReport() const;
  void SetLogoForReport(const std::string& LogoPath);
  bool SaveBackups() const { return fSaveBackups; }
  void SetSaveBackups(bool Value);
  bool DBEnabled() const { return fDBEnabled; }
  void SetDBEnabled(bool Value);
  bool TestingMode() const { return fTestingMode; }
  void SetTestingMode(bool Value) { fTestingMode = Value; }
  bool IsVantelUser() const;
  // Fills AList from the Vantel list file, writing the default list first
  // when the file is missing.
  void GetValuationGroupNamesListForVantel(TStringList& AList) const;

  std::string VersionNo;
  std::string UserEmail;
  std::string UserName;

  // ---- lookup lists
  void GetUsesAsStringList(TStringList& AList);
  void GetRegionsAsStringList(TStringList& AList);
  void GetUsesAsDataSet(TClientDataSet& ADataSet) const;
  void GetRegionsAsDataSet(TClientDataSet& ADataSet) const;
  int GetUseIndexForUse(const std::string& AUse);
  int GetRegionIndexForRegion(const std::string& ARegion);
  TClientDataSet& cdUseList() { return FUseList; }
  TClientDataSet& cdRegionList() { return FRegionList; }
  TClientDataSet& cdCovenants() { return FCovenants; }

  // ---- recent files (newest first, at most 10)
  void AddEntryToRecentFiles(const std::string& AFileName);
  void GetRecentFileList(std::vector<std::string>& AList) const;  // names without folders
  std::string GetFullPathForRecentFile(int Index) const;          // "" when out of range
  void RemoveEntryFromRecentFiles(int Index);
  const std::vector<std::string>& RecentFiles() const { return fRecentfiles; }

  // ---- backups
  // Backups folder + now as "yyyy mm dd hh_mm_ss.okf".
  std::string BackupFileName() const;
  static std::string BackupFileNameFor(double ANow);
  // Deletes the files (not folders) of the backup folder older than 28 days.
  void DeleteOldBackups() const;

  // ---- machine reachability: a TCP connection to the test host with a
  // time-out ([Internet] TestHost and TestPort of orukestro.ini).
  bool CheckForInternetConnection();

  // ---- current object and modes
  TORUCashFlowObject* CurrentlyDisplayedObjectForEditing() const { return fCurrentlyDisplayedObject; }
  void SetCurrentlyDisplayedObjectForEditing(TORUCashFlowObject* AObject);
  TORUTenancyValuationSettings* CurrentlyDisplayedValuationSettingGroup() const { return fDisplayedSettings; }
  void SetCurrentlyDisplayedValuationSettingGroup(TORUTenancyValuationSettings* AGroup);
  TValType CurrentValuationMode() const { return fCurrentValuationMode; }
  void SetCurrentValuationMode(TValType AValue);
  bool ShowTradSlicesChart() const { return FShowTradSlicesChart; }
  void SetShowTradSlicesChart(bool AValue);
  double TargetPropertyValue() const { return fTargetPropertyValue; }
  void SetTargetPropertyValue(double AValue);
  double LastPurchasePrice = 0;
  bool PinAccWindowOpen = false;

  // The displayed object when it is a portfolio or estate, else its first
  // ancestor that is not a data object; null when nothing is displayed.
  TORUHoldingObject* CurrentHoldingObject() const;
  // CurrentHoldingObject when it is an estate, else the first estate of the
  // first portfolio; null when there is none.
  TORUEstate* CurrentEstate() const;
  TORUPortfolio* CurrentPortfolio() const;  // at or above CurrentHoldingObject
  // The displayed holding object, or the estate above a displayed unit.
  TORUHoldingObject* CurrentValuationObject() const;
  TORUEstate* TopLevelEstate() const;

  // Moves through the tree valuing each estate until the tree comes back to
  // a portfolio. Stops when no portfolio can be reached or an object comes
  // round again; a call while one runs does nothing.
  void RefreshAllValuations(const std::function<void(int AStep, const std::string& AName)>& AProgress = {});
  // Values the displayed estate (the valuation command).
  std::function<void()> OnDoValuation;
  // "Do Valuation": the valuation screen values its object by the method of its active page.
  void anDoValuationExecute();
  // A page's run of the "Do Valuation" notice has prepared AObject and everything below it.
  void RunPrepared(const TORUCashFlowObject* AObject);
  // While that notice is sent, and the tree is as the run left it: AObject
  // stands as the run prepared it (nothing between can change an object).
  bool PreparedByTheRunJustEnded(const TORUCashFlowObject* AObject) const;

  // ---- the commands of the program with their state (the windows show them)
  TKestroActionList ActionList1;

  // ---- notifier operations
  void MoveToNextItem() { NotifyMoveToNextItem.SendBeforeChangeMessage(); }
  void MoveToPreviousItem() { NotifyMoveToPreviousItem.SendBeforeChangeMessage(); }
  void SendRefreshMessage() { NotifyNewFileLoaded.SendAfterChangeMessage(); }
  void CostTypeHasChanged() { NotifyCostTypeChanged.SendAfterChangeMessage(); }
  void DisableNotificationMessages() { SetSixNotifiersDisabled(true); }
  void EnableNotificationMessages() { SetSixNotifiersDisabled(false); }

  TORUNotify NotifyNewFileLoaded{"NotifyNewFileLoaded"};
  TORUNotify NotifyNewCalculation{"NotifyNewCalculation"};
  TORUNotify NotifyValSettingsChanged{"NotifyValSettingsChanged"};
  TORUNotify NotifyDisplayValSettingsChanged{"NotifyDisplayValSettingsChanged"};
  TORUNotify NotifyCurrentlyDisplayedObjectChange{"NotifyCurrentlyDisplayedObjectChange"};
  TORUNotify NotifyEstateDetailsChanged{"NotifyEstateDetailsChanged"};
  TORUNotify NotifyMoveToNextItem{"NotifyMoveToNextItem"};
  TORUNotify NotifyMoveToPreviousItem{"NotifyMoveToPreviousItem"};
  TORUNotify NotifySaveCurrentData{"NotifySaveCurrentData"};
  TORUNotify NotifyRedrawTreeViewReSelectCurrentObj{"NotifyRedrawTreeViewReSelectCurrentObj"};
  TORUNotify NotifyShowFindForm{"NotifyShowFindForm"};
  TORUNotify NotifyAddNewProperty{"NotifyAddNewProperty"};
  TORUNotify NotifyAddNewTenancy{"NotifyAddNewTenancy"};
  TORUNotify NotifyAddNewHeadLease{"NotifyAddNewHeadLease"};
  TORUNotify NotifyAddNewLoan{"NotifyAddNewLoan"};
  TORUNotify NotifyAddNewLoanForPortfolio{"NotifyAddNewLoanForPortfolio"};
  TORUNotify NotifyAddNewCostForPortfolio{"NotifyAddNewCostForPortfolio"};
  TORUNotify NotifyAddNewCostForProperty{"NotifyAddNewCostForProperty"};
  TORUNotify NotifyAddNewCostForTenancy{"NotifyAddNewCostForTenancy"};
  TORUNotify NotifyAddNewVacantUnitCostForProperty{"NotifyAddNewVacantUnitCostForProperty"};
  TORUNotify NotifyAddNewVacantUnitCostForTenancy{"NotifyAddNewVacantUnitCostForTenancy"};
  TORUNotify NotifyAddNewLetUnitCostForProperty{"NotifyAddNewLetUnitCostForProperty"};
  TORUNotify NotifyAddNewLetUnitCostForTenancy{"NotifyAddNewLetUnitCostForTenancy"};
  TORUNotify NotifyAddNewFromDateCostForProperty{"NotifyAddNewFromDateCostForProperty"};
  TORUNotify NotifyAddNewFromDateCostForTenancy{"NotifyAddNewFromDateCostForTenancy"};
  TORUNotify NotifyCurrentObjectHasBeenEditedElsewhere{"NotifyCurrentObjectHasBeenEditedElsewhere"};
  TORUNotify notifyShowDBBrowser{"notifyShowDBBrowser"};
  TORUNotify nfyValuationModeChanged{"nfyValuationModeChanged"};
  TORUNotify notifyPropertyValueTargetRequest{"notifyPropertyValueTargetRequest"};
  TORUNotify NotifyCostTypeChanged{"NotifyCostTypeChanged"};

 private:
  void Create();
  void SetSixNotifiersDisabled(bool AValue);
  void MoveFilesFromOldDirectoryToNew();
  void LoadLookupLists();
  void SaveRecentFiles() const;
  void LoadRecentFiles();
  void EmptyTempFolder() const;
  std::string ReadIni(const std::string& ASection, const std::string& AKey,
                      const std::string& ADefault) const;
  bool ReadIniBool(const std::string& ASection, const std::string& AKey, bool ADefault) const;
  void WriteIni(const std::string& ASection, const std::string& AKey, const std::string& AValue) const;

  void ReplaceManager(std::unique_ptr<TORUPortfolioManager> AManager);
  // Runs an operation on the groups; the group shown for editing is let go
  // when the operation deleted it, then the change is announced.
  void ChangeValuationGroups(const std::function<void()>& AOperation);
  bool SendMail(const std::string& ASubject, const std::string& ABody,
                const std::vector<std::string>& AAttachments);
  void ShowGuessedFormulae(TORUPortfolioManager& AManager, bool AWithGroundRents = true) const;
  std::string FileText(TORUPortfolioManager& AManager) const;

  std::unique_ptr<TORUPortfolioManager> fPortfolioManager;
  std::string FCurrentFilePath;
  std::string FNewFileText;  // the text of the file as CreateNewFile made it
  TSavingMethod FSavingMethod = smToFile;
  TClientDataSet FUseList;
  TClientDataSet FRegionList;
  TClientDataSet FCovenants;
  std::vector<std::string> fRecentfiles;
  TORUCashFlowObject* fCurrentlyDisplayedObject = nullptr;  // not owned
  bool fSendingNewCalculation = false;
  const TORUCashFlowObject* fRunPrepared = nullptr;  // compared only, never followed
  unsigned long long fRunPreparedTree = 0;
  TORUTenancyValuationSettings* fDisplayedSettings = nullptr;  // not owned
  TValType fCurrentValuationMode = vtIRR;
  bool FShowTradSlicesChart = false;
  double fTargetPropertyValue = 0;
  bool fTestingMode = false;
  bool fSecondModule = false;
  bool fSaveBackups = true;
  bool fDBEnabled = false;
  bool fInternetConnection = false;
  bool fRefreshing = false;
};

// The one instance while it exists, else null.
TKestroDM* KestroDM();
