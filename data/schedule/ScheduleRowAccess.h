#pragma once
// Small helpers shared by the property dataset's sources: bound views held
// off for a scope, text written cut to its field's size, and the reading of
// dates where day 0 and null both mean "none".

#include "platform/dataset/DataSet.h"

#include <functional>
#include <string>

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

// The text cut to the field's size in characters (never inside a UTF-8 sequence).
std::string CutToFieldSize(const TField& f, const std::string& text);
// Writes a text, cut to the field's size.
void SetTextCut(TField& f, const std::string& text);
// A date field's day, 0 when null.
inline double DateValue(const TField& f) { return f.IsNull() ? 0.0 : f.AsFloat(); }

// Visits the rows of the view as it stands when called, in that order; the
// cursor is on each row in turn. Edits that reorder rows with equal keys do
// not make the walk skip or repeat a row.
void ForEachRow(TDataSet& ds, const std::function<void()>& visit);
