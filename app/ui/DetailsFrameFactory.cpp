#include "app/ui/DetailsFrameFactory.h"

#include "app/ui/ORUBaseFrame.h"

// One case per kind of object, most specific kind first.
TBaseFrame* CreateDetailsFrameFor(const TORUSaveableObject* AObject, QWidget* AParent) {
  (void)AParent;
  if (!AObject) return nullptr;
  return nullptr;
}

bool DetailsFrameFits(const TBaseFrame* AFrame, const TORUSaveableObject* AObject) {
  (void)AFrame;
  (void)AObject;
  return false;
}
