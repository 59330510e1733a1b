#pragma once
// Scope helpers for code that walks datasets: bound views held off, and a
// flag set, for the life of an object (also when an exception leaves).

#include "platform/dataset/DataSet.h"

// DisableControls for the life of the object (EnableControls also after an exception).
class ControlsSuspended {
 public:
  explicit ControlsSuspended(TDataSet& ds) : ds_(ds) { ds_.DisableControls(); }
  ~ControlsSuspended() { ds_.EnableControls(); }
  ControlsSuspended(const ControlsSuspended&) = delete;
  ControlsSuspended& operator=(const ControlsSuspended&) = delete;

 private:
  TDataSet& ds_;
};

// Sets a flag for the life of the object and puts back its previous value.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), old_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = old_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool old_;
};
