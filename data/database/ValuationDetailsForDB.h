#pragma once
// What the save dialog hands to the storing of a valuation file.

#include <string>

struct TValuationDetailsForDB {
  bool Proceed = false;
  std::string FileName;
  std::string FileID;
  std::string UserRef;
  std::string UserNotes;
  bool SaveAsValRecord = false;
  std::string ReportGroup;
  std::string AnalysisGroup1;
  std::string AnalysisGroup2;
  std::string AnalysisGroup3;
  std::string AnalysisGroup4;
  std::string Tags;
  bool PrivateView = false;
};
