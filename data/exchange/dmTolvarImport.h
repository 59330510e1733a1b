#pragma once
// TTolvarImportDM: reads a Tolvar Brindex exchange file (*.tvx, versions
// 2.03 and 2.04) into a new valuation file, and writes a valuation file as
// one in version 2.04. A module lives for one read or one write.
//
// Reading builds a new portfolio manager that the caller owns: portfolios,
// properties, head leases, tenancies with their rent history, breaks and
// zones, valuation groups and costs. A file that is not a Tolvar file, or is
// cut short, raises "Error reading Tolvar File: " + the reason and builds
// nothing. Files are Windows-1252 text; the writer ends lines with CR LF.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/TDateTime.h"

class TORUAdvancedCost;
class TORUEstate;
class TORUPortfolioManager;
class TORUTenancy;
class TORUTenancyValuationSettings;
struct TTolvarSection;

enum TTolvarFilterTypes { tvxCosts, tvxValuation };

// The optional parts of a file to import.
class TTolvarFilter {
 public:
  TTolvarFilter() = default;
  TTolvarFilter(std::initializer_list<TTolvarFilterTypes> ATypes) {
    for (TTolvarFilterTypes t : ATypes) Include(t);
  }
  bool Contains(TTolvarFilterTypes AType) const { return FBits & Bit(AType); }
  void Include(TTolvarFilterTypes AType) { FBits |= Bit(AType); }
  void Exclude(TTolvarFilterTypes AType) { FBits &= ~Bit(AType); }
  bool Empty() const { return FBits == 0; }
  bool operator==(const TTolvarFilter&) const = default;

 private:
  static unsigned Bit(TTolvarFilterTypes AType) { return 1u << static_cast<unsigned>(AType); }
  unsigned FBits = 0;
};

enum TTolvarVersion { Tolvar203, Tolvar204 };

class TTolvarImportDM {
 public:
  TTolvarImportDM();
  ~TTolvarImportDM();
  TTolvarImportDM(const TTolvarImportDM&) = delete;
  TTolvarImportDM& operator=(const TTolvarImportDM&) = delete;

  // ---- reading
  // An empty name asks through OnAskOpenFileName; a cancelled question or a
  // missing file gives null without a message. ValuationDate 0 takes the
  // valuation date of the file's first portfolio or property record, else
  // leaves the new file's valuation date as made.
  std::unique_ptr<TORUPortfolioManager> ReadTolvarFile(const std::string& FileName, TDateTime ValuationDate);
  // The same from the file's bytes (Windows-1252).
  std::unique_ptr<TORUPortfolioManager> ReadTolvarText(const std::string& ABytes, TDateTime ValuationDate);
  static std::unique_ptr<TORUPortfolioManager> ImportTolvarFile(const std::string& FileName,
                                                                TDateTime ValuationDate, bool lTestMode);

  // What the last read could not take: each value that is not a number or
  // date of the file's form (left empty), and each record out of its place
  // (left out), naming its section, line and field. Shown after a read
  // unless in test mode.
  const std::vector<std::string>& ReadProblems() const { return fReadProblems; }
  std::string ReadProblemsText() const;

  TTolvarFilter TolvarFilter{tvxCosts, tvxValuation};
  bool TestMode = false;

  // ---- writing (always version 2.04, whatever Version says)
  // An empty name asks through OnAskSaveFileName; a cancelled question writes
  // nothing. Raises when the file cannot be written.
  static void SaveAsTolvarFile(TORUPortfolioManager& PM, const std::string& FileName, bool Confirm,
                               TTolvarVersion Version);
  // What of the file the format does not carry, in a few words each, and
  // the line "Not carried by the Tolvar format: ..." shown after a save
  // (with where it went) and after a read.
  static std::vector<std::string> NotCarried(TORUPortfolioManager& PM);
  static std::string NotCarriedText(TORUPortfolioManager& PM);
  // The id of an object in a written file (see TolvarFormat.h).
  static std::string ConvertORUToTolvarID(const std::string& AORUID, int AIndex);
  // The file's text as the writer makes it, in UTF-8 with CR LF line ends
  // (the file holds it in Windows-1252).
  std::string TolvarFileText(TORUPortfolioManager& PM, TTolvarVersion Version);

  // The program's dialogs. Each may stay unset: no filter question (both
  // parts imported), and cancel for the file questions.
  static std::function<bool(TTolvarFilter&)> OnGetFilter;
  static std::function<std::string()> OnAskOpenFileName;
  static std::function<std::string()> OnAskSaveFileName;

 private:
  // ---- reading
  std::unique_ptr<TORUPortfolioManager> BuildPortfolioManager(const std::vector<TTolvarSection>& ASections,
                                                              const std::vector<std::string>& AHeaderLines,
                                                              TDateTime ValuationDate);
  void ReadCost(TORUAdvancedCost& ACost, const TTolvarSection& ASection);
  void LinkValuationSets(TORUPortfolioManager& APM);

  std::string fTolvarMeasurementType;
  int fPropertyCount = 0;
  int fCurrentTenancyCount = 0;
  TDateTime fLastEventDate = 0;
  std::map<std::string, std::string> fValSetIDs;  // file's group id -> the set's ORUID
  std::vector<std::string> fReadProblems;
  std::set<const TORUTenancyValuationSettings*> fInterestSets;  // made from an interest's own record

  // ---- writing
  class TWriter;
};
