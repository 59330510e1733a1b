#pragma once
// TORUProgressBarDisplay: a progress display driven through the
// user-interaction service (the program shows it as a small window with a
// Cancel button; tests record it).

#include <functional>
#include <string>

class TORUProgressBarDisplay {
 public:
  TORUProgressBarDisplay();
  ~TORUProgressBarDisplay();  // hides the display
  TORUProgressBarDisplay(const TORUProgressBarDisplay&) = delete;
  TORUProgressBarDisplay& operator=(const TORUProgressBarDisplay&) = delete;

  int MinValue = 0;
  int MaxValue = 100;
  std::string DisplayCaption;
  std::function<void()> OnCancel;

  int IncrementInterval() const { return FIncrementInterval; }
  void SetIncrementInterval(int AValue) { FIncrementInterval = AValue < 1 ? 1 : AValue; }
  int Position() const { return FPosition; }
  bool Showing() const { return FShowing; }

  void ShowBar();
  void HideBar();
  void Increment();
  void Reset();
  void UpdateDisplay(const std::string& ACaption);
  void UpdateDisplayAndIncrement(const std::string& ACaption);
  // The Cancel button: calls OnCancel when set, then lets pending messages run.
  void Cancel();

 private:
  int FIncrementInterval = 1;
  int FPosition = 0;
  bool FShowing = false;
};
