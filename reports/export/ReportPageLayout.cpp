#include "reports/export/ReportPageLayout.h"

#include <algorithm>
#include <limits>

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>

namespace {

// A piece that no page may cut: a line of text, a table row, a picture.
// A picture stays with what comes before it, and so does a table row whose
// first cell is empty (it goes on with the row above: a unit's further lines).
enum class TUnitKind { Text, KeepWithNext, Picture, KeepWithPrevious };

struct TUnit {
  qreal Top = 0;
  qreal Bottom = 0;
  TUnitKind Kind = TUnitKind::Text;
  bool Row = false;  // a table row, or a line inside a table
  int Block = -1;    // the paragraph of a line of text
};

// A paragraph of at most this many lines right under a table, with no table
// straight after it, is a note on the table and stays with its last row; a
// longer one may go on over pages.
constexpr int kNoteLines = 4;

// A table whose header row is repeated on continuation pages.
struct THeaderedTable {
  qreal Top = 0;           // the header row's top
  qreal HeaderBottom = 0;  // where the first body row begins
  qreal Bottom = 0;
};

// A piece to keep whole is at most this share of a page; a taller one is
// cut between its own lines or rows.
constexpr qreal kWholeShare = 0.8;
constexpr qreal kEpsilon = 0.5;

class TUnitCollector {
 public:
  TUnitCollector(QTextDocument& ADocument, qreal APageHeight)
      : fLayout(*ADocument.documentLayout()), fPageHeight(APageHeight) {}

  std::vector<TUnit> Units;  // in document order
  std::vector<THeaderedTable> Tables;
  std::vector<qreal> Breaks;             // forced page starts
  std::vector<TReportPageSlice> Titles;  // the headings that start a page

  // Walks the frames with a work list (no recursion): ranges of a frame or
  // a cell, and table rows, each taken in document order.
  void Collect(QTextFrame* ARoot) {
    CollectUnits(ARoot);
    KeepNotesWithTheirTables();
  }

 private:
  QAbstractTextDocumentLayout& fLayout;
  qreal fPageHeight;

  void CollectUnits(QTextFrame* ARoot) {
    struct TWork {
      QTextFrame::iterator It, End;
      QTextTable* Table = nullptr;
      int Row = -1;
    };
    std::vector<TWork> work;
    work.push_back({ARoot->begin(), ARoot->end()});
    while (!work.empty()) {
      TWork item = work.back();
      work.pop_back();
      if (item.Table) {
        const int columns = item.Table->columns();
        if (RowFits(item.Table, item.Row)) continue;
        for (int col = columns - 1; col >= 0; --col) {
          const QTextTableCell cell = item.Table->cellAt(item.Row, col);
          if (cell.isValid() && cell.row() == item.Row && cell.column() == col)
            work.push_back({cell.begin(), cell.end()});
        }
        continue;
      }
      if (item.It == item.End) continue;
      QTextFrame::iterator next = item.It;
      ++next;
      work.push_back({next, item.End});
      if (QTextFrame* frame = item.It.currentFrame()) {
        if (auto* table = qobject_cast<QTextTable*>(frame)) {
          NoteHeader(table);
          for (int row = table->rows() - 1; row >= 0; --row) work.push_back({{}, {}, table, row});
        } else {
          work.push_back({frame->begin(), frame->end()});
        }
      } else {
        Block(item.It.currentBlock());
      }
    }
  }

  // The first paragraph under a table, when short, is kept with the table.
  void KeepNotesWithTheirTables() {
    for (size_t i = 1; i < Units.size(); ++i) {
      if (!Units[i - 1].Row || Units[i].Row || Units[i].Kind != TUnitKind::Text || Units[i].Block < 0)
        continue;
      size_t end = i;
      while (end < Units.size() && Units[end].Block == Units[i].Block && Units[end].Kind == TUnitKind::Text)
        ++end;
      // A long paragraph, or one that leads in to the next table, is no note.
      if (end - i > static_cast<size_t>(kNoteLines) || (end < Units.size() && Units[end].Row)) continue;
      for (size_t j = i; j < end; ++j) Units[j].Kind = TUnitKind::KeepWithPrevious;
    }
  }

  std::pair<qreal, qreal> RowExtent(QTextTable* ATable, int ARow) const {
    qreal top = std::numeric_limits<qreal>::max(), bottom = std::numeric_limits<qreal>::lowest();
    for (int col = 0; col < ATable->columns(); ++col) {
      const QTextTableCell cell = ATable->cellAt(ARow, col);
      if (!cell.isValid()) continue;
      top = std::min(top, fLayout.blockBoundingRect(cell.firstCursorPosition().block()).top());
      bottom = std::max(bottom, fLayout.blockBoundingRect(cell.lastCursorPosition().block()).bottom());
    }
    return {top, bottom};
  }

  // A row short enough to keep whole becomes one piece.
  bool RowFits(QTextTable* ATable, int ARow) {
    const auto [top, bottom] = RowExtent(ATable, ARow);
    if (bottom < top || bottom - top > fPageHeight * kWholeShare) return false;
    const bool header = ARow < ATable->format().headerRowCount();
    Units.push_back({top, bottom,
                     header                       ? TUnitKind::KeepWithNext
                     : HoldsPicture(ATable, ARow) ? TUnitKind::Picture
                     : GoesOn(ATable, ARow)       ? TUnitKind::KeepWithPrevious
                                                  : TUnitKind::Text,
                     true});
    return true;
  }

  static bool GoesOn(QTextTable* ATable, int ARow) {
    if (ARow <= ATable->format().headerRowCount()) return false;
    const QTextTableCell first = ATable->cellAt(ARow, 0);
    if (!first.isValid()) return false;
    QTextCursor cursor = first.firstCursorPosition();
    cursor.setPosition(first.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText().trimmed().isEmpty();
  }

  static bool HoldsPicture(QTextTable* ATable, int ARow) {
    for (int col = 0; col < ATable->columns(); ++col) {
      const QTextTableCell cell = ATable->cellAt(ARow, col);
      for (auto it = cell.begin(); !it.atEnd(); ++it)
        for (auto f = it.currentBlock().begin(); !it.currentFrame() && !f.atEnd(); ++f)
          if (f.fragment().charFormat().isImageFormat()) return true;
    }
    return false;
  }

  void NoteHeader(QTextTable* ATable) {
    const int headerRows = ATable->format().headerRowCount();
    if (headerRows <= 0 || headerRows >= ATable->rows()) return;
    const qreal headerBottom = RowExtent(ATable, headerRows - 1).second;
    const qreal bodyTop = RowExtent(ATable, headerRows).first;
    Tables.push_back({RowExtent(ATable, 0).first - (bodyTop - headerBottom) / 2, (headerBottom + bodyTop) / 2,
                      RowExtent(ATable, ATable->rows() - 1).second});
  }

  void Block(const QTextBlock& ABlock) {
    const QRectF rect = fLayout.blockBoundingRect(ABlock);
    const QTextBlockFormat format = ABlock.blockFormat();
    if (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) {
      if (ABlock.position() > 0) Breaks.push_back(rect.top());
      if (format.headingLevel() > 0) Titles.push_back({rect.top(), rect.bottom()});
    }
    const QTextLayout* layout = ABlock.layout();
    if (!layout) return;
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
      Units.push_back({rect.top(), rect.bottom(), TUnitKind::KeepWithNext});
      return;
    }
    const QPointF offset = rect.topLeft() - layout->boundingRect().topLeft();
    const QString text = ABlock.text();
    std::vector<int> pictures;
    for (auto it = ABlock.begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        pictures.push_back(it.fragment().position() - ABlock.position());
    const bool heading = format.headingLevel() > 0;
    const bool inTable = QTextCursor(ABlock).currentTable() != nullptr;
    for (int i = 0; i < layout->lineCount(); ++i) {
      const QTextLine line = layout->lineAt(i);
      const int start = line.textStart(), end = start + line.textLength();
      const bool picture =
          std::any_of(pictures.begin(), pictures.end(), [&](int p) { return p >= start && p < end; });
      if (!picture && text.mid(start, end - start).trimmed().isEmpty()) continue;
      const qreal top = offset.y() + line.y();
      Units.push_back({top, top + line.height(),
                       picture   ? TUnitKind::Picture
                       : heading ? TUnitKind::KeepWithNext
                                 : TUnitKind::Text,
                       inTable, ABlock.blockNumber()});
    }
  }
};

// Pieces joined where they must share a page, then sorted and overlaps
// joined: the gaps between the results are where a page may end.
std::vector<TUnit> Groups(const std::vector<TUnit>& AUnits, qreal APageHeight) {
  std::vector<TUnit> groups;
  TUnitKind previous = TUnitKind::Text;
  for (const TUnit& unit : AUnits) {
    const bool keep =
        !groups.empty() && (previous == TUnitKind::KeepWithNext || unit.Kind == TUnitKind::Picture ||
                            unit.Kind == TUnitKind::KeepWithPrevious);
    TUnit* last = groups.empty() ? nullptr : &groups.back();
    if (keep &&
        std::max(last->Bottom, unit.Bottom) - std::min(last->Top, unit.Top) <= APageHeight * kWholeShare) {
      last->Top = std::min(last->Top, unit.Top);
      last->Bottom = std::max(last->Bottom, unit.Bottom);
    } else {
      groups.push_back(unit);
    }
    previous = unit.Kind;
  }
  std::sort(groups.begin(), groups.end(), [](const TUnit& a, const TUnit& b) { return a.Top < b.Top; });
  std::vector<TUnit> merged;
  for (const TUnit& group : groups) {
    if (!merged.empty() && group.Top < merged.back().Bottom - kEpsilon)
      merged.back().Bottom = std::max(merged.back().Bottom, group.Bottom);
    else
      merged.push_back(group);
  }
  return merged;
}

// Where a page that starts at AStart and may reach ALimit ends: in the gap
// before the first piece that does not fit, else at the limit.
qreal PageEnd(const std::vector<TUnit>& APieces, qreal AStart, qreal ALimit) {
  auto it = std::find_if(APieces.begin(), APieces.end(), [&](const TUnit& u) { return u.Bottom > ALimit; });
  if (it == APieces.end() || it->Top <= AStart + kEpsilon) return ALimit;
  const qreal before = it == APieces.begin() ? AStart : std::max(AStart, std::prev(it)->Bottom);
  return (before + it->Top) / 2;
}

}  // namespace

std::vector<TReportPage> CutReportPages(QTextDocument& ADocument, qreal APageHeight) {
  TUnitCollector collector(ADocument, APageHeight);
  collector.Collect(ADocument.rootFrame());
  std::vector<TUnit> units = collector.Units;
  const std::vector<TUnit> groups = Groups(units, APageHeight);
  std::sort(units.begin(), units.end(), [](const TUnit& a, const TUnit& b) { return a.Top < b.Top; });
  std::vector<qreal>& breaks = collector.Breaks;
  std::sort(breaks.begin(), breaks.end());

  std::vector<TReportPage> pages;
  if (groups.empty()) return {TReportPage{{{0, APageHeight}}}};
  const qreal end = std::max_element(groups.begin(), groups.end(), [](const TUnit& a, const TUnit& b) {
                      return a.Bottom < b.Bottom;
                    })->Bottom;
  qreal start = 0;
  bool newReport = true;  // the page starts at a forced break
  while (start < end - kEpsilon) {
    TReportPage page;
    qreal room = APageHeight;
    if (!newReport) {
      const THeaderedTable* header = nullptr;
      for (const THeaderedTable& table : collector.Tables)
        if (table.HeaderBottom <= start + kEpsilon && start < table.Bottom - kEpsilon &&
            (!header || table.Top > header->Top))
          header = &table;
      if (header && header->HeaderBottom - header->Top < APageHeight / 3) {
        page.Slices.push_back({header->Top, header->HeaderBottom});
        room -= header->HeaderBottom - header->Top;
      } else {
        // A picture that goes on to a page of its own takes its report's
        // title with it.
        auto next = std::find_if(groups.begin(), groups.end(),
                                 [&](const TUnit& g) { return g.Bottom > start + kEpsilon; });
        auto title = std::find_if(collector.Titles.rbegin(), collector.Titles.rend(),
                                  [&](const TReportPageSlice& t) { return t.Bottom <= start + kEpsilon; });
        if (next != groups.end() && next->Kind == TUnitKind::Picture && title != collector.Titles.rend() &&
            title->Bottom - title->Top < APageHeight / 3) {
          page.Slices.push_back(*title);
          room -= title->Bottom - title->Top;
        }
      }
    }
    const qreal limit = start + room;
    qreal cut = limit;
    newReport = false;
    const auto forced = std::upper_bound(breaks.begin(), breaks.end(), start + kEpsilon);
    if (forced != breaks.end() && *forced < limit) {
      cut = *forced;
      newReport = true;
    } else {
      cut = PageEnd(groups, start, limit);
      if (cut == limit) cut = PageEnd(units, start, limit);  // a piece taller than a page
    }
    const bool hasContent = std::any_of(groups.begin(), groups.end(), [&](const TUnit& g) {
      return std::min(g.Bottom, cut) - std::max(g.Top, start) > 1;
    });
    if (hasContent) {
      page.Slices.push_back({start, cut});
      pages.push_back(std::move(page));
    }
    start = cut;
  }
  return pages;
}
