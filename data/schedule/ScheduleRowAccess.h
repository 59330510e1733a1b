#pragma once
// Small helpers shared by the property dataset's sources: text written cut to
// its field's size, dates where day 0 and null both mean "none", and walks
// that visit each row once.

#include "data/DataSetScopes.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/DataSet.h"

#include <functional>
#include <string>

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

// Loads a packet into the dataset; when the packet no longer fits the
// dataset's fields, loads it keeping those fields and taking values by name.
// True when that safe load was needed.
bool LoadPacketKeepingFields(TClientDataSet& ds, const TDataPacket& packet);
