/*
 * Stores named valuations and their revisions, and turns a stored revision back into a model or an
 * opened file. The code of the current valuation ties the calls together: adding or loading a
 * valuation sets it, and AddARevision writes to it and raises when there is none. Both ways of
 * loading pass through RevisionFileText, which tests the password before it reads the file text.
 * Texts are checked and the model is written out before a transaction starts, because the body of
 * a transaction may run more than once. A connection must be open before the store is used.
 */
#include "data/database/dmDBLink.h"

#include <fstream>

#include "common/ORULib.h"
#include "data/database/DBRowID.h"
#include "data/database/KestroDBSchema.h"
#include "data/database/PasswordDigest.h"
#include "model/holdings/ORUHoldingObject.h"
#include "model/holdings/ORUPortfolioManager.h"
#include "model/results/ORUCFDataRecord.h"
#include "model/scenarios/ORUScenario.h"
#include "model/settings/ORUGlobalValuationSettings.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUObjectSaver.h"
#include "platform/Clock.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UserInteraction.h"

// The settings directory is joined as it stands, so it must end with its path separator: /cfg/
// gives /cfg/ORUKestroDatabase.udl.
std::string TDBLinkDM::UDLPathName(const std::string& AIniFileName, const std::string& ASettingsDirectory) {
  return DBLinkPathFromIni(AIniFileName, ASettingsDirectory + "ORUKestroDatabase.udl");
}

// The tables can be ensured only on an open connection. Errors go to the caller, unlike in
// Initialise.
void TDBLinkDM::Connect(const TDBLink& ALink) {
  FConnection.Open(ALink);
  FConnection.EnsureTables(RevisionStoreTables());
}

bool TDBLinkDM::Initialise(const std::string& AIniFileName, const std::string& ASettingsDirectory) {
  // An open connection is kept even if the arguments name another link file.
  if (Connected()) return true;
  try {
    Connect(ReadDBLinkFile(UDLPathName(AIniFileName, ASettingsDirectory)));
    return true;
  } catch (const std::exception& e) {
    // Connect may fail after the opening, while the tables are ensured. Without this closing,
    // Connected() could stay true and the next Initialise would report success at once.
    FConnection.Close();
    UserInteraction().ShowError(std::string("Could not connect to database: ") + e.what());
    return false;
  }
}

TRevisionFigures RevisionFiguresFor(TORUHoldingObject& AObject) {
  TRevisionFigures f;
  const TValType type = AObject.ValuationType();
  // A type that is neither IRR nor DCF is recorded as Traditional.
  f.LastCalcType = type == vtIRR ? "IRR" : type == vtDCF ? "DCF" : "Traditional";
  TORUScenario* scenario = type == vtTrad  ? AObject.LastTradScenario()
                           : type == vtDCF ? AObject.LastDCFScenario()
                                           : nullptr;
  // With no scenario or no main record, net and gross keep the 0 of the struct, while rent, ERV
  // and area below are still taken.
  if (TORUCFDataRecord* main = scenario ? scenario->MainCFDataRecord() : nullptr) {
    const bool trad = type == vtTrad;
    f.LastNetValue = trad ? main->GetTraditionalValueWithPurchaseCosts() : main->DCFValueWithPurchaseCosts();
    f.LastGrossValue =
        trad ? main->GetTraditionalValueWithoutPurchaseCosts() : main->DCFValueWithoutPurchaseCosts();
  }
  f.TotalRent = AObject.GetTotalCurrentContractedRent(false).ToDouble();
  f.TotalERV = AObject.GetTotalERV().ToDouble();
  f.TotalArea = AObject.GetTotalArea();
  if (TORUGlobalValuationSettings* g = AObject.GlobalValuationSettings())
    f.ValuationDate = g->ValuationDate();
  return f;
}

std::string TDBLinkDM::AddAValuation(const std::string& AName) {
  // Checked ahead of the transaction, so an unfit name is met before a row is written.
  CheckColumnText(*DBTable("ORU_Valuations").FindColumn("Name"), TVariant(AName));
  std::string code;
  TDateTime now = Now();
  std::string user = GetWindowsUserName();
  FConnection.RunInTransaction([&] {
    // Drawn inside the transaction so that a repeated try gets a new key.
    code = MakeRowID();
    FConnection.Exec(
        "INSERT INTO ORU_Valuations (ValuationCode, Name, CreatedDate, OwnerName, LastAmendedDate, "
        "LastAmendedBy, "
        "LastGrossValue, LastNetValue, TotalRent, TotalERV, TotalArea, Password) "
        "VALUES (:p, :p, :p, :p, :p, :p, 0, 0, 0, 0, 0, '')",
        {TVariant(code), TVariant(AName), TVariant::FromDateTime(now), TVariant(user),
         TVariant::FromDateTime(now), TVariant(user)});
  });
  // Set after the transaction is through, so a failed insert leaves the earlier valuation current.
  // By now the code is the key of the try that succeeded.
  FCurrentValuationCode = code;
  return code;
}

// The user answers the dialog before the transaction opens, so no transaction is held while the
// dialog is on screen.
bool TDBLinkDM::AddARevision(TORUPortfolioManager& AManager, const TRevisionFigures& AFigures,
                             const TRevisionDialog& ADialog) {
  if (FCurrentValuationCode.empty()) throw Exception("No valuation is selected");
  TVariant name = FConnection.QueryValue("SELECT Name FROM ORU_Valuations WHERE ValuationCode = :p",
                                         {TVariant(FCurrentValuationCode)});
  if (name.IsNull()) throw Exception("No valuation is selected");
  TVariant count = FConnection.QueryValue("SELECT COUNT(*) FROM ORU_Revisions WHERE ValuationCode = :p",
                                          {TVariant(FCurrentValuationCode)});
  TDBRevision rev;
  rev.RevisionCode = MakeRowID();
  rev.ValuationCode = FCurrentValuationCode;
  // Proposed from the number of stored revisions: with two stored it is v3. The dialog may change
  // it.
  rev.RevisionName = "v" + std::to_string(count.AsInt64() + 1);
  rev.RevisionDate = Now();
  rev.AddedBy = GetWindowsUserName();
  // Without a dialog the revision is accepted as it stands. The dialog edits rev itself, so the
  // name, status, notes and current flag it leaves there are what is stored.
  bool accepted = !ADialog || ADialog(rev, name.AsString());

  // Made once, outside the transaction, so a repeated try need not write the model out again.
  const std::string fileText = TORUObjectSaver::FileText(&AManager);
  const TDBTable& revisions = DBTable("ORU_Revisions");
  for (const auto& [column, value] : {std::pair{"RevisionName", rev.RevisionName},
                                      {"AddedBy", rev.AddedBy},
                                      {"Status", rev.Status},
                                      {"Notes", rev.Notes},
                                      {"YourRef", rev.YourRef},
                                      {"DataFile", fileText}})
    CheckColumnText(*revisions.FindColumn(column), TVariant(value));
  FConnection.RunInTransaction([&] {
    rev.RevisionCode = MakeRowID();  // afresh on every try: a try may fail on a taken key
    if (accepted) {
      // Must come before the insert; the other way round, the new row would lose its flag with the
      // rest.
      if (rev.IsCurrentVersion)
        FConnection.Exec("UPDATE ORU_Revisions SET IsCurrentVersion = 'F' WHERE ValuationCode = :p",
                         {TVariant(FCurrentValuationCode)});
      FConnection.Exec(
          "INSERT INTO ORU_Revisions (RevisionCode, ValuationCode, RevisionName, RevisionDate, AddedBy, "
          "DataFile, "
          "Status, Notes, YourRef, IsCurrentVersion) VALUES (:p, :p, :p, :p, :p, :p, :p, :p, :p, :p)",
          {TVariant(rev.RevisionCode), TVariant(rev.ValuationCode), TVariant(rev.RevisionName),
           TVariant::FromDateTime(rev.RevisionDate), TVariant(rev.AddedBy), TVariant(fileText),
           TVariant(rev.Status), TVariant(rev.Notes), TVariant(rev.YourRef),
           TVariant(rev.IsCurrentVersion ? "T" : "F")});
    }
    FConnection.Exec(
        "UPDATE ORU_Valuations SET LastAmendedBy = :p, LastAmendedDate = :p WHERE ValuationCode = :p",
        {TVariant(GetWindowsUserName()), TVariant::FromDateTime(Now()), TVariant(FCurrentValuationCode)});
    // The valuation row therefore shows the figures of its current version, which need not be the
    // newest revision.
    if (accepted && rev.IsCurrentVersion)
      FConnection.Exec(
          "UPDATE ORU_Valuations SET LastGrossValue = :p, LastNetValue = :p, LastCalcType = :p, TotalArea = "
          ":p, "
          "TotalERV = :p, TotalRent = :p, LastValuationDate = :p WHERE ValuationCode = :p",
          {TVariant(AFigures.LastGrossValue), TVariant(AFigures.LastNetValue),
           TVariant(AFigures.LastCalcType), TVariant(AFigures.TotalArea), TVariant(AFigures.TotalERV),
           TVariant(AFigures.TotalRent), TVariant::FromDateTime(AFigures.ValuationDate),
           TVariant(FCurrentValuationCode)});
  });
  return accepted;
}

// Leaves DataFile out, so a listing does not fetch whole valuation files. Revisions of the same
// date are ordered by name as text, which puts v10 before v2.
TDBResult TDBLinkDM::GetRevisionsForValuation(const std::string& AValuationCode) {
  return FConnection.Query(
      "SELECT RevisionCode, ValuationCode, RevisionName, RevisionDate, AddedBy, Status, Notes, YourRef, "
      "IsCurrentVersion FROM ORU_Revisions WHERE ValuationCode = :p ORDER BY RevisionDate, RevisionName",
      {TVariant(AValuationCode)});
}

TDBResult TDBLinkDM::GetValuations() {
  return FConnection.Query(
      "SELECT ValuationCode, Name, CreatedDate, LastAmendedDate, LastAmendedBy, LastValuationDate, Comments, "
      "YourRef, "
      "LastGrossValue, LastNetValue, LastCalcType, PortfolioName, PermissionGroup, OwnerName, TotalRent, "
      "TotalERV, "
      "TotalArea, SearchTags FROM ORU_Valuations ORDER BY LastAmendedDate DESC");
}

// The codes are matched without case, and the stored spelling of the valuation code is handed back
// for use as the current one. Both results are set only on success.
bool TDBLinkDM::RevisionFileText(const std::string& AValuationCode, const std::string& ARevisionCode,
                                 const TPasswordPrompt& APrompt, std::string& AValuationCodeFound,
                                 std::string& AText) {
  TDBResult val = FConnection.Query(
      "SELECT ValuationCode, Password FROM ORU_Valuations WHERE LOWER(ValuationCode) = LOWER(:p)",
      {TVariant(AValuationCode)});
  if (val.Rows.empty()) throw Exception(kRevisionNotFoundMessage);
  std::string digest = val.Rows[0][1].AsString();
  // An empty digest marks a valuation without a password, and no prompt is shown.
  if (!digest.empty()) {
    std::string typed;
    // A missing prompt, a cancelled one and a wrong password end alike, with the same message.
    if (!APrompt || !APrompt(typed) || !VerifyPasswordDigest(typed, digest)) {
      UserInteraction().FlashMessage(kAccessDeniedMessage, 1);
      return false;
    }
  }
  // The revision must belong to the valuation whose password was just tested; a code from another
  // valuation counts as not found.
  TDBResult rev = FConnection.Query(
      "SELECT DataFile FROM ORU_Revisions WHERE ValuationCode = :p AND LOWER(RevisionCode) = LOWER(:p)",
      {val.Rows[0][0], TVariant(ARevisionCode)});
  if (rev.Rows.empty()) throw Exception(kRevisionNotFoundMessage);
  AValuationCodeFound = val.Rows[0][0].AsString();
  AText = rev.Rows[0][0].AsString();
  return true;
}

std::unique_ptr<TORUPortfolioManager> TDBLinkDM::GetAsPortfolioManager(const std::string& AValuationCode,
                                                                       const std::string& ARevisionCode,
                                                                       const TPasswordPrompt& APrompt) {
  std::string code, text;
  if (!RevisionFileText(AValuationCode, ARevisionCode, APrompt, code, text)) return nullptr;
  TStringList lines;
  lines.SetText(text);
  // root owns the loaded object until the cast has succeeded, so an object of another kind is
  // freed when the exception leaves.
  std::unique_ptr<TORUSaveableObject> root(TORUObjectLoader::LoadObject(lines));
  auto* manager = dynamic_cast<TORUPortfolioManager*>(root.get());
  if (!manager) throw Exception("Invalid class typecast");
  root.release();
  FCurrentValuationCode = code;
  return std::unique_ptr<TORUPortfolioManager>(manager);
}

bool TDBLinkDM::LoadARevision(const std::string& AValuationCode, const std::string& ARevisionCode,
                              const std::string& ATempDirectory, const TPasswordPrompt& APrompt,
                              const std::function<bool(const std::string&)>& AOpenFile) {
  std::string code, text;
  if (!RevisionFileText(AValuationCode, ARevisionCode, APrompt, code, text)) return false;
  const std::string path = IncludeTrailingPathDelimiter(ATempDirectory) + "temploadfromdb.okf";
  {
    // Binary mode keeps the line breaks as stored, and trunc replaces the text of an earlier load.
    // The inner block closes the file before AOpenFile gets the path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw Exception("Could not write " + path);
  }
  // The current valuation changes only after the file has been opened, so after a failure new
  // revisions still go to the earlier one.
  if (!AOpenFile || !AOpenFile(path)) return false;
  FCurrentValuationCode = code;
  return true;
}

// An empty password is stored as an empty text, not as a digest, because RevisionFileText takes an
// empty column as unprotected.
void TDBLinkDM::SetValuationPassword(const std::string& AValuationCode, const std::string& APassword) {
  FConnection.Exec("UPDATE ORU_Valuations SET Password = :p WHERE ValuationCode = :p",
                   {TVariant(APassword.empty() ? std::string() : MakePasswordDigest(APassword)),
                    TVariant(AValuationCode)});
}
