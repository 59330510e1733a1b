#pragma once
// The storing rules shared by records, arrays and datasets for one slot.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "remote_support/TRmtValueObject.h"

enum class RmtPutMode {
  Take,   // the container takes the given object (nothing frees the old one)
  Copy,   // the container stores a copy (nothing frees the old one)
  Detach  // nothing is given: the old object is handed back, not freed
};

// The object is the stored one: nothing happens. Nothing given: the old
// object is freed (or handed back for Detach). An empty slot or one holding a
// simple value takes the object; a holder is passed the call; a container
// refuses with the plain error that `assigned` words.
std::unique_ptr<TRmtValueObject> RmtPutInSlot(
    std::unique_ptr<TRmtValueObject>& slot, RmtPutMode mode, std::unique_ptr<TRmtValueObject> take,
    const TRmtValueObject* copySrc, const std::function<std::string(const TRmtValueObject&)>& assigned);

// What a new slot receives: the given object or the source's copy (which is
// nothing for an empty holder); no value when nothing is given.
std::optional<std::unique_ptr<TRmtValueObject>> RmtNewSlotObject(RmtPutMode mode,
                                                                 std::unique_ptr<TRmtValueObject> take,
                                                                 const TRmtValueObject* copySrc);
