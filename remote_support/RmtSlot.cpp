/*
 * Decides what happens to an owned object when something is put into its slot, and what a slot
 * still to be made receives. Containers call RmtPutInSlot for a slot they have and
 * RmtNewSlotObject for one they lack.
 */
#include "remote_support/RmtSlot.h"

#include "remote_support/RmtErrors.h"
#include "remote_support/TRmtSimpleValue.h"
#include "remote_support/TRmtValue.h"

std::unique_ptr<TRmtValueObject> RmtPutInSlot(
    std::unique_ptr<TRmtValueObject>& slot, RmtPutMode mode, std::unique_ptr<TRmtValueObject> take,
    const TRmtValueObject* copySrc, const std::function<std::string(const TRmtValueObject&)>& assigned) {
  const TRmtValueObject* given = mode == RmtPutMode::Take   ? take.get()
                                 : mode == RmtPutMode::Copy ? copySrc
                                                            : nullptr;
  // Without the release, take would free the object that the slot still owns.
  if (given && given == slot.get()) {
    (void)take.release();  // already ours
    return nullptr;
  }
  if (!given) {
    if (mode == RmtPutMode::Detach) return std::move(slot);
    slot.reset();
    return nullptr;
  }
  // CopyOf may answer nothing, so the slot can end up empty here.
  if (!slot || dynamic_cast<TRmtSimpleValue*>(slot.get())) {
    slot = mode == RmtPutMode::Take ? std::move(take) : copySrc->CopyOf();
    return nullptr;
  }
  if (auto* h = dynamic_cast<TRmtValue*>(slot.get())) {
    if (mode == RmtPutMode::Take)
      h->SetObject(std::move(take));
    else
      h->SetObjectCopy(copySrc);
    return nullptr;
  }
  // The slot is unchanged, and an object given with Take is freed as the exception leaves.
  throw ERmtError(assigned(*slot));
}

std::optional<std::unique_ptr<TRmtValueObject>> RmtNewSlotObject(RmtPutMode mode,
                                                                 std::unique_ptr<TRmtValueObject> take,
                                                                 const TRmtValueObject* copySrc) {
  if (mode == RmtPutMode::Take && take) return take;
  if (mode == RmtPutMode::Copy && copySrc) return copySrc->CopyOf();
  return std::nullopt;
}
