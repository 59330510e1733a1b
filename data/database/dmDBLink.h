#pragma once
// TDBLinkDM: the store of named valuations, each with its history of
// revisions holding whole valuation files (tables ORU_Valuations and
// ORU_Revisions). At most one revision of a valuation is its current
// version; marking one current clears the others in the same transaction.

#include <functional>
#include <memory>
#include <string>

#include "data/database/DBConnection.h"
#include "platform/TDateTime.h"

class TORUHoldingObject;
class TORUPortfolioManager;

inline constexpr const char* kAccessDeniedMessage = "Access denied - incorrect or missing password";
inline constexpr const char* kRevisionNotFoundMessage = "Error locating that revision file";
inline constexpr const char* kRevisionStatuses[] = {"Draft", "For review", "Final", "Other"};

// The revision being added, as the "Add new revision" dialog edits it.
struct TDBRevision {
  std::string RevisionCode;
  std::string ValuationCode;
  std::string RevisionName;
  TDateTime RevisionDate = 0;
  std::string AddedBy;
  std::string Status = "Draft";
  std::string Notes;
  std::string YourRef;
  bool IsCurrentVersion = false;
};

// Figures of the valued file given with a revision (money in currency units).
struct TRevisionFigures {
  std::string LastCalcType;  // "IRR", "DCF" or "Traditional"
  double LastGrossValue = 0;
  double LastNetValue = 0;
  double TotalRent = 0;
  double TotalERV = 0;
  double TotalArea = 0;
  TDateTime ValuationDate = 0;
};

// The figures a revision of AObject carries: the calculation type by its
// valuation type, the main record's values of its last scenario of that
// type (net with purchase costs, gross without; none for IRR), its rent,
// ERV and area, and the valuation date of its global settings.
TRevisionFigures RevisionFiguresFor(TORUHoldingObject& AObject);

class TDBLinkDM {
 public:
  // Shows the revision dialog; false when cancelled.
  using TRevisionDialog = std::function<bool(TDBRevision& ARevision, const std::string& AValuationName)>;
  // Asks the valuation's password; false when the user gave none.
  using TPasswordPrompt = std::function<bool(std::string& APassword)>;

  TDBLinkDM() = default;

  // The data-link path: key UDLPath of section DB of the program INI file.
  static std::string UDLPathName(const std::string& AIniFileName, const std::string& ASettingsDirectory);
  void Connect(const TDBLink& ALink);
  // Connects through the data-link file when not connected; a failure is
  // shown as "Could not connect to database: ..." and answers false.
  bool Initialise(const std::string& AIniFileName, const std::string& ASettingsDirectory);
  bool Connected() const { return FConnection.Connected(); }
  TDBConnection& DBConnection() { return FConnection; }

  // A new valuation; it becomes the current one. Returns its code.
  std::string AddAValuation(const std::string& AName);
  // Appends a revision holding the manager's file to the current valuation
  // after the dialog accepted it; the valuation row is stamped as amended
  // either way, and takes the figures when the revision is the current version.
  bool AddARevision(TORUPortfolioManager& AManager, const TRevisionFigures& AFigures,
                    const TRevisionDialog& ADialog);
  TDBResult GetRevisionsForValuation(const std::string& AValuationCode);
  TDBResult GetValuations();
  bool IsThereACurrentValuation() const { return !FCurrentValuationCode.empty(); }
  const std::string& CurrentValuationCode() const { return FCurrentValuationCode; }
  void SetCurrentValuationCode(const std::string& ACode) { FCurrentValuationCode = ACode; }

  // The revision's file as a manager owned by the caller; null when the
  // password was refused (the user is told). Raises when not found.
  std::unique_ptr<TORUPortfolioManager> GetAsPortfolioManager(const std::string& AValuationCode,
                                                              const std::string& ARevisionCode,
                                                              const TPasswordPrompt& APrompt);
  // Writes the revision's file to ATempDirectory + "temploadfromdb.okf" and
  // hands that path to AOpenFile (the program opens it as its current file);
  // the valuation becomes the current one. False when the password was
  // refused or the file could not be opened. Raises when not found.
  bool LoadARevision(const std::string& AValuationCode, const std::string& ARevisionCode,
                     const std::string& ATempDirectory, const TPasswordPrompt& APrompt,
                     const std::function<bool(const std::string&)>& AOpenFile);
  // Protects a valuation with a password (empty = open to all).
  void SetValuationPassword(const std::string& AValuationCode, const std::string& APassword);

 private:
  // The revision's file text after the password test; false when refused.
  bool RevisionFileText(const std::string& AValuationCode, const std::string& ARevisionCode,
                        const TPasswordPrompt& APrompt, std::string& AValuationCodeFound, std::string& AText);

  TDBConnection FConnection;
  std::string FCurrentValuationCode;
};
