#pragma once
// TdmdCDSUtils: routines for client datasets shared by the property dataset
// and the Varnel module: the safe load of a stored packet into a dataset
// whose fields have changed since it was written, copying records field by
// field by type, difference lists of two records or two datasets, and small
// housekeeping. The cp_ routines make a temporary instance for one call.

#include "platform/dataset/ClientDataSet.h"

#include <functional>
#include <iosfwd>
#include <string>

class TdmdCDSUtils {
 public:
  TdmdCDSUtils();

  // The difference list: Index, FieldName, OriginalValue, NewValue,
  // Changed, DisplayName, ChangeType, ID1, ID2.
  TClientDataSet cdDiff;

  bool HideCodeFieldsInDiff() const { return hideCodeFieldsInDiff_; }
  void SetHideCodeFieldsInDiff(bool hide);

  // The safe load: the stored packet (from the stream when given, else from
  // the file) goes into the dataset keeping the dataset's own fields; rows
  // are taken by field name, nested datasets alike. A packet that cannot be
  // read leaves the dataset unchanged.
  void SafeLoadCDS(TClientDataSet& dataset, const std::string& fileName, std::istream* stream = nullptr);
  static void cp_SafeLoadCDS(TClientDataSet& dataset, const std::string& fileName);
  void SafeSetCDSXMLData(TClientDataSet& dataset, const std::string& xml);
  static void cp_SafeSetCDSXMLData(TClientDataSet& dataset, const std::string& xml);
  void SafeSetCDSBinaryData(TClientDataSet& dataset, TDataSet& source, const std::string& blobFieldName);
  static void cp_SafeSetCDSBinaryData(TClientDataSet& dataset, TDataSet& source,
                                      const std::string& blobFieldName);

  // Copies records by field type into the destination (appending, or
  // editing its current record when updateCurrent). The progress callback,
  // when given, receives the destination's record count after each record.
  void CopyDataFromCDS(TDataSet& source, TDataSet& destination, bool justCurrentRecord, bool updateCurrent,
                       const std::function<void(const std::string&)>& progress = nullptr);
  static void cp_CopyDataFromCDS(TDataSet& source, TDataSet& destination, bool justCurrentRecord,
                                 bool updateCurrent);
  void CopyFieldsFromDataSet(TDataSet& source, TClientDataSet& destination, bool copyData);

  // XML data packets of difference lists.
  static std::string DiffDataSets(TDataSet& first, TDataSet& second, bool justChanges);
  std::string DiffDatasetsComplete(TDataSet& first, TDataSet& second, const std::string& keyFieldName,
                                   const std::string& secondKeyFieldName);
  static std::string cp_DiffDatasetsComplete(TDataSet& first, TDataSet& second,
                                             const std::string& keyFieldName,
                                             const std::string& secondKeyFieldName);

  void SetSensibleColumnWidths(TDataSet& dataset);
  // Replaces an integer field of a closed dataset by a float field of the
  // same name, label, provider flags and display format; the old field is
  // freed. Returns the new field.
  TField& ConvertFieldFromIntegerToFloat(TDataSet& dataset, TField& field);

  static void cp_SaveDataset(TClientDataSet& dataset);
  static void cp_CutDatasetDownToSize(TDataSet& dataset, int recordLimit);
  static void cp_CloseAndCreateDataset(TClientDataSet& dataset);
  static void cp_RefreshCDSFromAnotherCDSUsingCloneCursor(TDataSet& source, TClientDataSet& destination,
                                                          const std::string& keyFieldName,
                                                          const TVariant& keyValue);

 private:
  void RecreateDiff();
  void AppendDiff(const std::string& fieldName, const std::string& displayName, const std::string& original,
                  const std::string& value, bool changed, const std::string& id1, const std::string& id2,
                  const std::string& changeType);
  bool hideCodeFieldsInDiff_ = false;
};
