#pragma once
// TClientDataSet: the in-memory dataset with a change log, save points,
// cursor clones, nested detail datasets, providers and data packets (the XML
// data-packet form on streams, files and blobs).

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Provider.h"
#include "platform/dataset/Variant.h"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

// Both forms are the XML data packet; the names are kept for callers that
// choose one (the binary form is not a separate layout here).
enum class TDataPacketFormat { dfBinary, dfXML, dfXMLUTF8 };

class TClientDataSet : public TDataSet {
 public:
  TClientDataSet();
  ~TClientDataSet() override;

  // Builds an empty dataset from FieldDefs, or from the persistent fields
  // when there are no definitions, and opens it.
  void CreateDataSet();

  // ---- packets
  TDataPacket Data() const;               // empty when closed
  void SetData(const TDataPacket& data);  // replaces the content (and opens)
  std::string XMLData() const;
  void SetXMLData(const std::string& xml);
  void SaveToStream(std::ostream& out, TDataPacketFormat format = TDataPacketFormat::dfBinary) const;
  void LoadFromStream(std::istream& in);
  void SaveToFile(const std::string& fileName, TDataPacketFormat format = TDataPacketFormat::dfBinary) const;
  void LoadFromFile(const std::string& fileName);
  // Loads a packet keeping this dataset's own fields: values are taken by
  // field name without case, packet fields the dataset lacks are dropped
  // and fields the packet lacks stay null; nested datasets likewise.
  void LoadDataByFieldName(const TDataPacket& data);

  // ---- change log
  bool LogChanges() const;
  void SetLogChanges(bool v);
  int ChangeCount() const;
  void CancelUpdates();
  void MergeChangeLog();
  bool RevertRecord();  // undoes the changes of the current record
  // Save points: reading takes one; writing one back undoes the logged
  // changes made since (later save points become invalid). A save point
  // costs what the changes after it log. Merging, cancelling or applying
  // the change log invalidates the save points taken before.
  int SavePoint();
  void SetSavePoint(int savePoint);

  // ---- clones
  // Shares this source's records. With reset, no filter, index or range is
  // taken; otherwise the source's are (keepSettings keeps the clone's own).
  void CloneCursor(TClientDataSet& source, bool reset, bool keepSettings = false);

  // ---- nested detail
  TDataSetField* DataSetField() const { return dataSetField_; }
  void SetDataSetField(TDataSetField* field);

  // ---- provider
  // Not owned: forgotten when the provider is freed.
  TDataSetProvider* Provider() const { return provider_; }
  void SetProvider(TDataSetProvider* p);
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  // Sends the change log to the provider; successful changes leave the log.
  // Returns the number of errors.
  int ApplyUpdates(int maxErrors);
  void Refresh();  // reopens from the provider, keeping the current record when it is still there

 protected:
  void OpenData() override;
  void CurrentRecordChanged() override;

 private:
  friend class TDataSet;
  friend class TDataSetField;
  friend class TDataSetProvider;
  void BindToMaster();
  std::vector<TUpdateRow> BuildDelta(std::vector<TRow*>& rows, std::vector<int>& kinds) const;

  TDataSetField* dataSetField_ = nullptr;
  TDataSetProvider* provider_ = nullptr;
  TParams params_;
};
