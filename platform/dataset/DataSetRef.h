#pragma once
// A reference to a dataset that it does not own: Get() becomes null when the
// dataset is freed. Not copyable (the dataset calls back into it).

class TDataSet;

class TDataSetRef {
 public:
  TDataSetRef() = default;
  ~TDataSetRef() { Reset(nullptr); }
  TDataSetRef(const TDataSetRef&) = delete;
  TDataSetRef& operator=(const TDataSetRef&) = delete;

  TDataSet* Get() const { return dataSet_; }
  void Reset(TDataSet* ds);

 private:
  TDataSet* dataSet_ = nullptr;
  int observer_ = 0;
};
