/*
 * Collects screen changes as a set of whole marked lines and turns them into frame records.
 * SetBounds has to come first, as AddRect stores line numbers counted from the region's top; the
 * three frame methods then run Make over the marks. Making a frame leaves the marks set until
 * Clear or SetBounds drops them.
 */
#include "remote_support/screen/TGridUpdRegion.h"

#include <algorithm>

#include "remote_support/TRmtArray.h"
#include "remote_support/TRmtRecord.h"
#include "remote_support/screen/TVideoDriver.h"

void TGridUpdRegion::SetBounds(const TRmtRect& r) {
  bounds_ = r;
  Clear();
}

void TGridUpdRegion::Clear() {
  lines_.reset();
  anyMarked_ = false;
}

void TGridUpdRegion::MarkAll() { AddRect(bounds_); }

void TGridUpdRegion::AddRect(const TRmtRect& r) {
  if ((r.Left < bounds_.Left && r.Right < bounds_.Left) ||
      (r.Left > bounds_.Right && r.Right > bounds_.Right))
    return;
  const int top = std::max(r.Top, bounds_.Top);
  const int bottom = std::min({r.Bottom, bounds_.Bottom, bounds_.Top + MaxLines});
  if (top >= bottom) return;
  anyMarked_ = true;
  for (int y = top; y < bottom; ++y) lines_.set(std::size_t(y - bounds_.Top));
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::ChangedFrame(TVideoDriver& driver, TRmtMirrorImage& image) const {
  return Make(Kind::Changed, driver, image);
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::FullFrame(TVideoDriver& driver, TRmtMirrorImage& image) const {
  return Make(Kind::Full, driver, image);
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::InitialFrame(TVideoDriver& driver, TRmtMirrorImage& image) const {
  return Make(Kind::Initial, driver, image);
}

std::unique_ptr<TRmtRecord> TGridUpdRegion::Make(Kind kind, TVideoDriver& driver,
                                                 TRmtMirrorImage& image) const {
  if (!anyMarked_) return nullptr;
  auto frame = std::make_unique<TRmtRecord>();
  TRmtArray* lines = frame->NewArray(kind == Kind::Changed ? "diff" : "put");
  TRmtArray* at = frame->NewArray("at");
  const int height = std::min(bounds_.Height(), MaxLines);
  for (int i = 0; i < height; ++i) {
    if (!lines_.test(std::size_t(i))) continue;
    // Runs only at the first line of a stretch: marks on 3, 4, 5 and 9 give LoadLines(3, 3) and
    // LoadLines(9, 1). Initial frames skip the grab.
    if (kind != Kind::Initial && (i == 0 || !lines_.test(std::size_t(i - 1)))) {
      int n = 1;  // read each stretch of marked lines with one grab
      while (i + n < height && lines_.test(std::size_t(i + n))) ++n;
      driver.LoadLines(i, n);
    }
    int offset = 0;
    const std::string line = kind == Kind::Changed ? driver.ChangedLine(i, image, offset)
                             : kind == Kind::Full  ? driver.FullLine(i, image, offset)
                                                   : driver.InitialLine(i, image, offset);
    // An empty line is left out of both arrays, so entry k of "at" keeps belonging to line entry
    // k; both arrays may end up empty.
    if (line.empty()) continue;
    lines->SetAsString(lines->Count(), line);
    at->SetAsInteger(at->Count(), offset);
  }
  return frame;
}
