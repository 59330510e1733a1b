#pragma once
// TKestroActionList: the commands of the main data module with their
// caption, category, shortcut, hint and state (enabled, visible, checked).
// The rules that change the state live here, free of any window, so they are
// tested on their own; the program's windows show the list as actions and
// run the handlers. A command without a handler is disabled.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/tree/ORUValuationsLib.h"

class TORUCashFlowObject;

struct TKestroAction {
  std::string Name;
  std::string Caption;
  std::string Category;
  std::string ShortCut;  // portable text ("Ctrl+O"), empty for none
  std::string Hint;
  bool Enabled = true;
  bool Visible = true;
  bool Checkable = false;
  bool Checked = false;
  bool HasHandler = true;  // false: shown disabled for good
};

class TKestroActionList {
 public:
  TKestroActionList();  // every command in its state after the module was made

  const std::vector<TKestroAction>& Actions() const { return FActions; }
  // Throws std::out_of_range naming an unknown command.
  const TKestroAction& Action(std::string_view AName) const;

  void SetEnabled(std::string_view AName, bool AValue);
  void SetVisible(std::string_view AName, bool AValue);
  void SetChecked(std::string_view AName, bool AValue);
  void SetHint(std::string_view AName, const std::string& AValue);

  // The state rules of the commands.
  void ApplyDBEnabled(bool AValue);
  void ApplySavingMethod(TSavingMethod AValue);
  void ApplyValuationMode(TValType AValue);
  void ApplyValuationDone(TValType AHoldingValuationType);
  // AObject: the object now displayed (never null).
  void ApplyDisplayedObject(const TORUCashFlowObject& AObject);

  // Bumped on every change, so a view knows when to read the list again.
  unsigned Revision() const { return FRevision; }
  // Called after every change (the view that shows the list).
  std::function<void()> OnChange;

 private:
  TKestroAction& Find(std::string_view AName);
  void Changed();
  std::vector<TKestroAction> FActions;
  unsigned FRevision = 0;
};
