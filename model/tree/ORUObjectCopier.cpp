#include "model/tree/ORUObjectCopier.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <exception>
#include <string_view>
#include <system_error>
#include <typeindex>
#include <typeinfo>
#include <variant>

#include "model/tree/ORUObject.h"
#include "model/tree/ORUObjectLoader.h"
#include "model/tree/ORUPropertyText.h"
#include "model/tree/ORUSaveableObject.h"
#include "model/tree/ORUValuationFileText.h"
#include "platform/Currency.h"
#include "platform/Exceptions.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/TextFile.h"
#include "platform/UserInteraction.h"

TORUObjectCopier::TORUObjectCopier() = default;
TORUObjectCopier::~TORUObjectCopier() = default;

void TORUObjectCopier::ObjectWritten(TORUSaveableObject* AObject) { FWrittenIDs.push_back(AObject->ORUID()); }

namespace {

// The name a copy of the class shows " (Copy)" after: a tenancy's or ground
// rent's unit address, an estate's name, a cost's or loan's description.
const TORUPropInfo* CopyNameProperty(const TORUClassInfo& AInfo) {
  const char* name = nullptr;
  if (AInfo.InheritsFrom("TORUTenancy") || AInfo.InheritsFrom("TORUGroundRent")) {
    name = "UnitAddressName";
  } else if (AInfo.InheritsFrom("TORUEstate")) {
    name = "EstateName";
  } else if (AInfo.InheritsFrom("TORUAdvancedCost") || AInfo.InheritsFrom("TORULoan")) {
    name = "Description";
  }
  const TORUPropInfo* prop = name ? AInfo.FindProperty(name) : nullptr;
  return prop && prop->Type == TORUPropType::ptString ? prop : nullptr;
}

// AName: CopyNameProperty of the copy's class.
void MarkAsCopy(TORUSaveableObject& ACopy, const TORUPropInfo* AName) {
  if (AName) AName->Set(ACopy, std::get<std::string>(AName->Get(ACopy)) + " (Copy)");
}

// Written as one section: no contained parts, no children, a class that
// writes and reads itself.
bool WrittenAsOneSection(TORUSaveableObject& AObject) {
  const TORUClassInfo& info = AObject.ClassInfo();
  if (std::type_index(typeid(AObject)) != info.Type() || !info.CanCreate()) return false;
  std::vector<TORUSaveableObject*> parts;
  AObject.GetListOfContainedObjects(parts);
  for (TORUSaveableObject* part : parts)
    if (part) return false;
  auto* node = dynamic_cast<TORUObject*>(&AObject);
  return !node || node->NumberOfChildren() == 0;
}

// A finite double of at most fifteen significant digits, not -0: the
// file's fifteen digits of it read back as the same double.
bool FifteenDigitsHold(double AValue) {
  if (AValue == 0) return !std::signbit(AValue);
  if (!std::isfinite(AValue)) return false;
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, AValue, std::chars_format::scientific);
  if (error != std::errc()) return false;
  int digits = 0;
  for (const char* p = text; p < end && *p != 'e'; ++p) digits += *p >= '0' && *p <= '9' ? 1 : 0;
  return digits <= 15;
}

// Blanks and control characters off both ends, as the reader trims a value.
std::string_view Trimmed(std::string_view AText) {
  while (!AText.empty() && static_cast<unsigned char>(AText.front()) <= ' ') AText.remove_prefix(1);
  while (!AText.empty() && static_cast<unsigned char>(AText.back()) <= ' ') AText.remove_suffix(1);
  return AText;
}

// Whether the value reads back from its line as it is, without the text.
bool ReadsBackUnchanged(const TORUPropInfo& AProp, const TORUPropValue& AValue, bool AIsOwnID) {
  switch (AProp.Type) {
    case TORUPropType::ptBoolean:
    case TORUPropType::ptInteger:
    case TORUPropType::ptInt64:
      return true;
    case TORUPropType::ptCurrency: {
      const int64_t raw = std::get<Currency>(AValue).Raw();
      return raw > -(int64_t{1} << 62) && raw < (int64_t{1} << 62);
    }
    case TORUPropType::ptEnum: {
      const int32_t v = std::get<int32_t>(AValue);
      return AProp.Enum && v >= 0 && v < AProp.Enum->Count();
    }
    case TORUPropType::ptDouble:
      return FifteenDigitsHold(std::get<double>(AValue));
    case TORUPropType::ptDateTime: {
      const double v = std::get<double>(AValue);
      return FifteenDigitsHold(v) && v >= MinDateTime && v < 2958466.0;
    }
    case TORUPropType::ptString: {
      const std::string& s = std::get<std::string>(AValue);
      return !AIsOwnID && !s.empty() && static_cast<unsigned char>(s.front()) > ' ' &&
             static_cast<unsigned char>(s.back()) > ' ' && s.find_first_of("\r\n") == std::string::npos &&
             s.rfind("#ml#", 0) != 0 && IsValidUtf8(s);
    }
  }
  return false;
}

// The value of the property's line as the loader reads it: written, made
// valid UTF-8, trimmed. AOwnID tells whether the line holds the object's own
// id where a copy holds its new one.
std::string LineValueAsRead(const TORUClassInfo& AInfo, const TORUPropInfo& AProp,
                            const TORUPropValue& AValue, const std::string& AOldID, bool& AOwnID) {
  std::string text = PropertyValueToText(AProp, AValue);
  if (!IsValidUtf8(text)) text = ToValidUtf8(text);
  text = Trim(text);
  AOwnID = !AOldID.empty() && IsIDKey(&AInfo, AProp.Name) && SameText(UnescapeFileValue(text), AOldID);
  return text;
}

}  // namespace

// One property line of the object as the loader reads it: the value its
// setter gets, or the new id, or the text it refuses.
struct TORURepeatedCopy::TLine {
  const TORUPropInfo* Prop = nullptr;
  TORUPropValue Value;
  bool IsOwnID = false;
  bool Converts = true;
  // The same line to the bit (a double's sign of zero too).
  bool operator==(const TLine& AOther) const {
    if (Prop != AOther.Prop || IsOwnID != AOther.IsOwnID || Converts != AOther.Converts ||
        Value.index() != AOther.Value.index())
      return false;
    if (const double* value = std::get_if<double>(&Value))
      return std::bit_cast<std::uint64_t>(*value) ==
             std::bit_cast<std::uint64_t>(std::get<double>(AOther.Value));
    return Value == AOther.Value;
  }
};

TORURepeatedCopy::TORURepeatedCopy(TORUSaveableObject& AObject) : FObject(AObject) {
  if (!WrittenAsOneSection(AObject)) return;
  FClass = &AObject.ClassInfo();
  FCopyName = CopyNameProperty(*FClass);
  const std::vector<TORUPropInfo>& props = FClass->Properties();
  // Every value is read before any is converted, as the whole text is written first.
  std::vector<TORUPropValue> values;
  values.reserve(props.size());
  for (const TORUPropInfo& prop : props) values.push_back(prop.Get(AObject));
  FOldID = AObject.ORUID();
  FLines.reserve(props.size());
  for (size_t k = 0; k < props.size(); ++k) {
    const TORUPropInfo& prop = props[k];
    TORUPropValue& value = values[k];
    bool ownID = false;
    if (prop.Type == TORUPropType::ptString) {
      const std::string_view trimmed = Trimmed(std::get<std::string>(value));
      if (trimmed.empty()) continue;  // the loader skips a line without a value
      ownID = !FOldID.empty() && trimmed.size() == FOldID.size() && SameText(std::string(trimmed), FOldID);
    }
    TLine line;
    line.Prop = &prop;
    if (ReadsBackUnchanged(prop, value, ownID)) {
      line.Value = std::move(value);
    } else {
      const std::string text = LineValueAsRead(*FClass, prop, value, FOldID, line.IsOwnID);
      if (text.empty()) continue;
      line.Converts = line.IsOwnID || TryTextToPropertyValue(prop, text, line.Value);
      if (!line.Converts) line.Value = text;
    }
    FLines.push_back(std::move(line));
  }
}

TORURepeatedCopy::~TORURepeatedCopy() = default;

TORUSaveableObject* TORURepeatedCopy::MakeCopy() const {
  if (!FClass) {
    TORUObjectCopier copier;
    return copier.CopyORUObject(&FObject);
  }
  const std::string id = FOldID.empty() ? std::string() : TORUSaveableObject::GetORUID();
  std::unique_ptr<TORUSaveableObject> copy(FClass->CreateInstance());
  for (const TLine& line : FLines) {
    const TORUPropInfo& prop = *line.Prop;
    try {
      if (line.IsOwnID) {
        prop.Set(*copy, id);
      } else if (line.Converts) {
        prop.Set(*copy, line.Value);
      } else {
        throw EConvertError("'" + std::get<std::string>(line.Value) + "' is not a valid value for " +
                            prop.Name);
      }
    } catch (const std::exception&) {
      bool ownID = false;
      const std::string text = line.IsOwnID    ? id
                               : line.Converts ? LineValueAsRead(*FClass, prop, line.Value, FOldID, ownID)
                                               : std::get<std::string>(line.Value);
      UserInteraction().ShowMessage(copy->ClassName() + "; " + prop.Name + "; " + text);
    }
  }
  // As the loader ends: the id once more, linking, then the object's own initialisation.
  const std::string loadedID = FOldID.empty() ? copy->ORUID() : id;
  copy->SetORUID(loadedID);
  TORULoadedObjectList loaded;
  loaded.Add(loadedID, copy.get());
  copy->SetChildren(loaded);
  copy->PostLoadingInitialisation();
  MarkAsCopy(*copy, FCopyName);
  return copy.release();
}

bool TORURepeatedCopy::MakesCopiesAs(const TORURepeatedCopy& AOther,
                                     std::span<const std::string_view> ALinesAside) const {
  if (!FClass || FClass != AOther.FClass || FCopyName != AOther.FCopyName || FOldID != AOther.FOldID)
    return false;
  if (ALinesAside.empty()) return FLines == AOther.FLines;
  const auto compared = [ALinesAside](const TLine& ALine) {
    return std::find(ALinesAside.begin(), ALinesAside.end(), ALine.Prop->Name) == ALinesAside.end();
  };
  auto a = FLines.begin();
  auto b = AOther.FLines.begin();
  for (;; ++a, ++b) {
    a = std::find_if(a, FLines.end(), compared);
    b = std::find_if(b, AOther.FLines.end(), compared);
    if (a == FLines.end() || b == AOther.FLines.end()) return a == FLines.end() && b == AOther.FLines.end();
    if (!(*a == *b)) return false;
  }
}

const TORUPropValue* TORURepeatedCopy::LineValue(std::string_view AName) const {
  for (const TLine& line : FLines)
    if (line.Prop->Name == AName) return line.Converts && !line.IsOwnID ? &line.Value : nullptr;
  return nullptr;
}

TORUSaveableObject* TORUObjectCopier::CopyObject(TORUSaveableObject* AObject) {
  return TORURepeatedCopy(*AObject).MakeCopy();
}

TORUSaveableObject* TORUObjectCopier::CopyORUObject(TORUSaveableObject* AObject) {
  FWrittenIDs.clear();
  FCopiedText.clear();
  FObject = AObject;
  TStringList lines;
  CreateStringListForObject(AObject, lines);
  // Every written id gets a new one, in writing order; then one pass over the text.
  TORUIDMap newIDs;
  for (const std::string& id : FWrittenIDs) {
    if (!id.empty()) newIDs.Add(id, TORUSaveableObject::GetORUID());
  }
  ReplaceIDsInLines(lines, newIDs);
  FCopiedText = lines.Text();
  TORUSaveableObject* copy = TORUObjectLoader::LoadObject(lines);
  if (copy) MarkAsCopy(*copy, CopyNameProperty(copy->ClassInfo()));
  return copy;
}
