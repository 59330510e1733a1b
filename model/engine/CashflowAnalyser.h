#pragma once
// The rent-profile slicer: cuts a stepped rent profile (dated rents, each in
// force until the next starts) into the blocks a traditional valuation
// capitalises: horizontal layers (hardcore and top slice) or vertical
// term-and-reversion blocks, each cut again at the ERV and, for layers, at
// the starting rent. Its sorts are the slicer's own double loops: their tie
// rules are part of the result and are not strict orderings.

#include <memory>
#include <string>
#include <vector>

#include "platform/Currency.h"
#include "platform/TDateTime.h"

enum TTraditionalValuationMethod : int { tvmLayer, tvmTermAndReversion };

class TCashflowAnalyser;
class TCashflowInputs;

class TCashflowInput {
 public:
  TCashflowInput(TCashflowInputs* ACollection, Currency AIncome, TDateTime AStartDate);

  TDateTime StartDate() const { return FStartDate; }
  void SetStartDate(TDateTime AValue);  // a different value signals a change
  // A rent per year; negative for an outgoing.
  double Income() const { return FIncome; }
  void SetIncome(double AValue);  // a different value signals a change
  // Copies the date, the income and the tag.
  void Assign(const TCashflowInput& ASource);

 private:
  friend class TCashflowInputs;
  friend class TCashflowAnalyser;
  TCashflowInputs* FCollection;
  TDateTime FStartDate;
  double FIncome;
  bool FTag = false;  // merged into another input's block during a run
};

// The inputs of an analyser. A change to an item, an addition or a deletion
// reruns the owner's slicing, except while the collection sorts itself.
// Cleared items are kept for later additions.
class TCashflowInputs {
 public:
  explicit TCashflowInputs(TCashflowAnalyser* AOwner) : FOwner(AOwner) {}
  TCashflowInputs(const TCashflowInputs&) = delete;
  TCashflowInputs& operator=(const TCashflowInputs&) = delete;

  TCashflowAnalyser* Owner() const { return FOwner; }
  TCashflowInput* Add(Currency AIncome, TDateTime AStartDate);
  TCashflowInput* Add();
  // Removes the input only when it belongs to this collection.
  void Delete(TCashflowInput* AInput);
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TCashflowInput* Items(int AIndex) const;  // null when out of range
  void ClearTags();
  // The latest start date; today's date when there is no input.
  TDateTime MaxStartDate() const;
  // Ascending by start date.
  void SortByStartdate();
  // Ascending by income; an input is also moved ahead of one with the same
  // income and the same start date.
  void SortByIncome();

 private:
  friend class TCashflowInput;
  void Changed();
  void MoveItem(int AFrom, int ATo);

  TCashflowAnalyser* FOwner;
  std::vector<std::unique_ptr<TCashflowInput>> FItems;
  std::vector<std::unique_ptr<TCashflowInput>> FSpare;  // cleared, for reuse
  bool FSorting = false;
};

class TCashflowOutput {
 public:
  TDateTime StartDate = 0;
  TDateTime EndDate = 0;
  double HighAmount = 0;
  double LowAmount = 0;
  bool Overrented() const { return FOverrented; }
  double Amount() const { return HighAmount - LowAmount; }

 private:
  friend class TCashflowAnalyser;
  bool FOverrented = false;
};

// Cleared outputs are kept for later additions.
class TCashflowOutputs {
 public:
  TCashflowOutputs() = default;
  TCashflowOutputs(const TCashflowOutputs&) = delete;
  TCashflowOutputs& operator=(const TCashflowOutputs&) = delete;

  TCashflowOutput* Add(Currency AHiAmount, Currency ALoAmount, TDateTime AStartDate, TDateTime AEndDate);
  TCashflowOutput* Add();
  void Delete(TCashflowOutput* AOutput);  // only an output of this collection
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TCashflowOutput* Items(int AIndex) const;  // null when out of range
  // By start date; outputs of one start date by LowAmount (see the .cpp).
  void Sort();

 private:
  void MoveItem(int AFrom, int ATo);
  std::vector<std::unique_ptr<TCashflowOutput>> FItems;
  std::vector<std::unique_ptr<TCashflowOutput>> FSpare;  // cleared, for reuse
};

class TCashflowAnalyser {
 public:
  TCashflowAnalyser();
  virtual ~TCashflowAnalyser();
  TCashflowAnalyser(const TCashflowAnalyser&) = delete;
  TCashflowAnalyser& operator=(const TCashflowAnalyser&) = delete;

  TDateTime StartDate() const { return FStartDate; }
  void SetStartDate(TDateTime AValue) { FStartDate = AValue; }
  // May be +infinity for an open end.
  TDateTime EndDate() const { return FEndDate; }
  void SetEndDate(TDateTime AValue) { FEndDate = AValue; }
  TTraditionalValuationMethod ValuationMethod() const { return FValuationMethod; }
  void SetValuationMethod(TTraditionalValuationMethod AValue);  // a different value reruns the slicing
  Currency Erv() const { return FErv; }
  void SetErv(Currency AValue) { FErv = AValue; }
  Currency StartRent() const { return FStartRent; }
  void SetStartRent(Currency AValue) { FStartRent = AValue; }
  const std::string& DateTimeFormat() const { return FDateTimeFormat; }
  void SetDateTimeFormat(const std::string& AValue) { FDateTimeFormat = AValue; }
  int LabelCount() const { return FLabelCount; }
  void SetLabelCount(int AValue) { FLabelCount = AValue; }
  TCashflowInputs& Inputs() { return FInputs; }
  const TCashflowInputs& Inputs() const { return FInputs; }
  void SetInputs(const TCashflowInputs& AValue);  // copies the given items
  const TCashflowOutputs& Outputs() const { return FOutputs; }

  void AddInput(Currency AIncome, TDateTime AStartDate);
  int NumberOfInputs() const { return FInputs.Count(); }
  TCashflowInput* GetInput(int AIndex) const { return FInputs.Items(AIndex); }
  int NumberOfOutputs() const { return FOutputs.Count(); }
  TCashflowOutput* GetOutput(int AIndex) const { return FOutputs.Items(AIndex); }
  void ClearAllInputs();
  void ClearAllOutputs() { FOutputs.Clear(); }
  void Reset();   // inputs and outputs
  void Redraw();  // outputs
  // While updating, the slicing methods return at once; EndUpdate reruns it.
  void BeginUpdate() { FUpdating = true; }
  void EndUpdate();

  virtual void Recalculate();
  void SliceIntoLayers();
  void SliceIntoTermAndReversion();

  // Built-in sample profiles: each resets the analyser, sets the dates and
  // loads its inputs inside one update bracket. TestCase11 does nothing.
  void TestCase01();
  void TestCase02();
  void TestCase03();
  void TestCase04();
  void TestCase05();
  void TestCase06();
  void TestCase07();
  void TestCase08();
  void TestCase09();
  void TestCase10();
  void TestCase11();

 private:
  // Cuts the outputs present before the cut at iLevel (ERV or starting rent).
  void CutAt(Currency iLevel, bool iSetOverrentedWhenWhole);
  void LoadProfile(int AStartYear, int AEndYear, const std::vector<std::pair<int, double>>& AInputs);

  TDateTime FStartDate;
  TDateTime FEndDate;
  TTraditionalValuationMethod FValuationMethod = tvmLayer;
  Currency FErv;
  Currency FStartRent;
  TCashflowInputs FInputs;
  TCashflowOutputs FOutputs;
  std::string FDateTimeFormat = "MM/YY";
  int FLabelCount = 6;
  bool FUpdating = false;
  // SliceIntoLayers' working lists, kept for their room.
  std::vector<TCashflowInput*> FByDate;
  std::vector<int> FWork;
};
