#pragma once
// Getters shared by the holder and the containers: nothing gives the neutral
// value, a simple value converts itself, a holder is asked in turn, and a
// container raises "<prefix><class> to <target>." (the holder says
// "Unable to convert ", the containers "Can not convert ").

#include <cstdint>
#include <string>

#include "platform/TDateTime.h"
#include "remote_support/TRmtValueObject.h"

class TRmtArray;
class TRmtRecord;
class TRmtDataSet;
class TRmtFunctionInfo;

namespace RmtAccess {

bool AsBoolean(const TRmtValueObject* o, const char* prefix);
TDateTime AsDateTime(const TRmtValueObject* o, const char* prefix);
std::string AsException(const TRmtValueObject* o, const char* prefix);
int32_t AsInteger(const TRmtValueObject* o, const char* prefix);
int64_t AsLargeInt(const TRmtValueObject* o, const char* prefix);
// Arrays, records and datasets give their text form.
std::string AsString(const TRmtValueObject* o, const char* prefix);
TRmtMemoryStream* AsByteStream(TRmtValueObject* o, const char* prefix);

TRmtArray* AsArray(TRmtValueObject* o, const char* prefix);
TRmtRecord* AsRecord(TRmtValueObject* o, const char* prefix);
TRmtDataSet* AsDataSet(TRmtValueObject* o, const char* prefix);
TRmtFunctionInfo* AsFunction(TRmtValueObject* o, const char* prefix);

}  // namespace RmtAccess
