#pragma once
// Changed scan lines of a screen region, marked from changed rectangles, and
// the mirror frame records made from them.

#include <bitset>
#include <memory>

#include "remote_support/screen/TRmtScreenSource.h"

class TRmtRecord;
class TVideoDriver;
struct TRmtMirrorImage;

class TUpdateRegionBase {
 public:
  virtual ~TUpdateRegionBase() = default;
  virtual void AddRect(const TRmtRect& r) = 0;
};

class TGridUpdRegion : public TUpdateRegionBase {
 public:
  static constexpr int MaxLines = 4096;

  void SetBounds(const TRmtRect& r);
  // Marks the rectangle's lines inside the region; rectangles wholly left
  // or right of it are ignored.
  void AddRect(const TRmtRect& r) override;
  void Clear();
  void MarkAll();
  bool AnyMarked() const { return anyMarked_; }
  bool Marked(int line) const { return line >= 0 && line < MaxLines && lines_.test(std::size_t(line)); }

  // {"diff", "at"}: changed lines compressed against the mirror image,
  // which takes them over; nothing when no line is marked.
  std::unique_ptr<TRmtRecord> ChangedFrame(TVideoDriver& driver, TRmtMirrorImage& image) const;
  // {"put", "at"}: marked lines read from the screen into the mirror image.
  std::unique_ptr<TRmtRecord> FullFrame(TVideoDriver& driver, TRmtMirrorImage& image) const;
  // {"put", "at"}: marked lines of the mirror image as they are.
  std::unique_ptr<TRmtRecord> InitialFrame(TVideoDriver& driver, TRmtMirrorImage& image) const;

 private:
  enum class Kind { Changed, Full, Initial };
  std::unique_ptr<TRmtRecord> Make(Kind kind, TVideoDriver& driver, TRmtMirrorImage& image) const;

  TRmtRect bounds_;
  bool anyMarked_ = false;
  std::bitset<MaxLines> lines_;
};
