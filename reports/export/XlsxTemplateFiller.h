#pragma once
// Fills an .xlsx template from datasets, working on the workbook's XML.
// A cell whose text is "##dataset##field" takes that field's value. A
// defined name "__dataset__" marks the rows repeated once per record of the
// dataset: the rows are copied for each record, every row, defined name and
// merged cell below moves down, and a name or merged cell spanning the block
// grows with it. Markers outside a block take the dataset's first record.
// A dataset that is missing or empty leaves its block once, its markers
// blank. A marker naming a field the dataset lacks is an error.

#include <functional>
#include <string>

class TDataSet;

class TXlsxTemplateFiller {
 public:
  // The dataset of a name, or null when there is none.
  using TDataSetLookup = std::function<TDataSet*(const std::string& ADataSetName)>;

  // Reads ATemplate, fills it and writes AOutput (replacing a file there).
  // Throws Exception naming the template with the reason (file, XML,
  // unknown field, parts larger than a workbook's limits); nothing is then
  // left at AOutput.
  static void Fill(const std::string& ATemplate, const std::string& AOutput, const TDataSetLookup& ADataSets);

 private:
  static void FillCopy(const std::string& ATemplate, const std::string& AOutput,
                       const TDataSetLookup& ADataSets);
};
