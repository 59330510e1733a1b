/*
 * Shows grouped sums of a data set as a paged chart and as a tree of nested totals. In both pages
 * SetDataSet keeps a pointer and calls Refresh, which computes the sums and caches them in FTotals
 * or FRoot. Changing the chart's grouping recomputes; changing diagram, series or page just
 * redraws the cache. The pivot export reads FRoot too, so later changes in the data set appear in
 * neither page until Refresh runs again.
 */
#include "app/ui/database/frDBAnalysisPages.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>

#include "common/ui/ORUQtText.h"
#include "data/database/ValuationAnalysis.h"
#include "platform/SysUtils.h"
#include "platform/dataset/ClientDataSet.h"

namespace {

QString KeyText(const std::string& AKey) { return AKey.empty() ? QStringLiteral("(blank)") : ToQ(AKey); }

// The three format sections are for positive, negative and zero: 1234 gives "1,234", -1234 gives
// "(1,234)" and 0 gives "-".
QString Money(double AValue) { return ToQ(FormatFloat("#,##0;(#,##0);-", AValue)); }

}  // namespace

// ---- chart

TDBChartPage::TDBChartPage(TDBColumnList AGroupings, TDBColumnList ASeries, int APerPage, QWidget* AParent)
    : QWidget(AParent), FGroupings(std::move(AGroupings)), FSeries(std::move(ASeries)), FPerPage(APerPage) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel("Group by"));
  cbGroupBy = new QComboBox;
  for (const auto& [caption, field] : FGroupings) cbGroupBy->addItem(caption);
  bar->addWidget(cbGroupBy);
  bar->addWidget(new QLabel("Diagram"));
  cbDiagram = new QComboBox;
  cbDiagram->addItems({"Column", "Bar", "Line"});
  bar->addWidget(cbDiagram);
  for (size_t i = 0; i < FSeries.size(); ++i) {
    auto* box = new QCheckBox(FSeries[i].first);
    // Ticked before the signal is connected, because Draw needs the chart view and page controls
    // that are created further down.
    box->setChecked(i == 0);
    cbSeries.push_back(box);
    bar->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this] { Draw(); });
  }
  bar->addStretch();
  btnPrevious = new QPushButton("<");
  lbPage = new QLabel;
  lbPage->setMinimumWidth(90);
  lbPage->setAlignment(Qt::AlignCenter);
  btnNext = new QPushButton(">");
  for (QPushButton* b : {btnPrevious, btnNext}) b->setFixedWidth(32);
  bar->addWidget(btnPrevious);
  bar->addWidget(lbPage);
  bar->addWidget(btnNext);
  layout->addLayout(bar);
  cvChart = new QChartView(new QChart);
  cvChart->setRenderHint(QPainter::Antialiasing);
  layout->addWidget(cvChart, 1);
  // Connected last: filling a combo box already changes its current index, which would otherwise
  // start a draw before the chart view exists.
  connect(cbGroupBy, &QComboBox::currentIndexChanged, this, [this] { Refresh(); });
  connect(cbDiagram, &QComboBox::currentIndexChanged, this, [this] { Draw(); });
  connect(btnPrevious, &QPushButton::clicked, this, [this] {
    if (FPage > 0) --FPage;
    Draw();
  });
  connect(btnNext, &QPushButton::clicked, this, [this] {
    if (FPage + 1 < PageCount()) ++FPage;
    Draw();
  });
}

void TDBChartPage::SetDataSet(TClientDataSet* ADataSet) {
  FDataSet = ADataSet;
  Refresh();
}

// Goes back to the first page, since another grouping may have fewer pages. Without an open data
// set or a chosen grouping the totals stay empty and Draw shows an empty chart.
void TDBChartPage::Refresh() {
  FTotals.clear();
  FPage = 0;
  const int g = cbGroupBy->currentIndex();
  if (FDataSet && FDataSet->Active() && g >= 0) {
    std::vector<std::string> fields;
    // The order of FSeries fixes the order of the sums, which Draw picks by series index.
    for (const auto& s : FSeries) fields.push_back(s.second);
    for (TGroupTotal& t : GroupTotals(*FDataSet, FGroupings[static_cast<size_t>(g)].second, fields))
      FTotals.emplace_back(std::move(t.Key), std::move(t.Sums));
  }
  Draw();
}

int TDBChartPage::PageCount() const {
  // Rounds up: 25 groups at 10 per page give (25 + 9) / 10 = 3 pages. No groups give 0, raised to
  // 1 so the label reads "Page 1 of 1". FPerPage must be at least 1.
  return std::max(1, static_cast<int>((FTotals.size() + static_cast<size_t>(FPerPage) - 1) / FPerPage));
}

QStringList TDBChartPage::Categories() const {
  QStringList keys;
  const size_t from = static_cast<size_t>(FPage) * static_cast<size_t>(FPerPage);
  // The last page may be short: with 25 groups at 10 per page, page index 2 covers groups 20 to
  // 24.
  for (size_t i = from; i < FTotals.size() && i < from + static_cast<size_t>(FPerPage); ++i)
    keys << KeyText(FTotals[i].first);
  return keys;
}

// Builds a whole new chart from the cached totals and swaps it in, so nothing of the previous
// diagram type, axes or series has to be undone.
void TDBChartPage::Draw() {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  const QStringList keys = Categories();
  const size_t from = static_cast<size_t>(FPage) * static_cast<size_t>(FPerPage);
  auto* categories = new QBarCategoryAxis;
  categories->append(keys);
  auto* values = new QValueAxis;
  values->setLabelFormat("%.0f");
  const int diagram = cbDiagram->currentIndex();
  // Stays null for the line diagram. Bar diagrams gather all ticked series as sets of one bar
  // series, so they stand side by side; each line is a series of its own.
  QAbstractBarSeries* bars = nullptr;
  if (diagram == 0) bars = new QBarSeries;
  if (diagram == 1) bars = new QHorizontalBarSeries;
  for (size_t s = 0; s < FSeries.size(); ++s) {
    if (!cbSeries[s]->isChecked()) continue;
    if (bars) {
      auto* set = new QBarSet(FSeries[s].first);
      for (int k = 0; k < keys.size(); ++k) *set << FTotals[from + static_cast<size_t>(k)].second[s];
      bars->append(set);
    } else {
      auto* line = new QLineSeries;
      line->setName(FSeries[s].first);
      // The x value is the position on the page, which is where the category axis places the label
      // with the same index.
      for (int k = 0; k < keys.size(); ++k) line->append(k, FTotals[from + static_cast<size_t>(k)].second[s]);
      chart->addSeries(line);
    }
  }
  if (bars) chart->addSeries(bars);
  // Horizontal bars swap the axes: categories go on the left and values along the bottom.
  const bool horizontal = diagram == 1;
  chart->addAxis(categories, horizontal ? Qt::AlignLeft : Qt::AlignBottom);
  chart->addAxis(values, horizontal ? Qt::AlignBottom : Qt::AlignLeft);
  // Axes and series must both belong to the chart before they can be attached to each other.
  for (QAbstractSeries* series : chart->series()) {
    series->attachAxis(categories);
    series->attachAxis(values);
  }
  // Rounds the value range, so it has to follow the attaching that gives the axis its range.
  values->applyNiceNumbers();
  // setChart hands ownership of the previous chart back to the caller, so it is deleted here,
  // after the swap.
  QChart* old = cvChart->chart();
  cvChart->setChart(chart);
  delete old;
  lbPage->setText(QString("Page %1 of %2").arg(FPage + 1).arg(PageCount()));
  btnPrevious->setEnabled(FPage > 0);
  btnNext->setEnabled(FPage + 1 < PageCount());
}

// ---- pivot

const TDBColumnList TDBPivotPage::kRowFields = {{"Report Group", "ReportGroupID"},
                                                {"Analysis Group 1", "AnalysisGroup1"},
                                                {"Analysis Group 2", "AnalysisGroup2"},
                                                {"Analysis Group 3", "AnalysisGroup3"},
                                                {"Property Name", "PropertyName"}};
// This order fixes the tree's columns after the first, the order of the sums and the number
// columns of the export.
const TDBColumnList TDBPivotPage::kDataFields = {{"ERV", "ERV"}, {"Rent", "Rent"}, {"Net Value", "NetValue"}};

TDBPivotPage::TDBPivotPage(QWidget* AParent) : QWidget(AParent) {
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btnPrint = new QPushButton("Print");
  btnExcel = new QPushButton("Excel");
  bar->addWidget(btnPrint);
  bar->addWidget(btnExcel);
  bar->addStretch();
  layout->addLayout(bar);
  tvPivot = new QTreeWidget;
  QStringList headings{"Report Group / Analysis Groups / Property Name"};
  for (const auto& [caption, field] : kDataFields) headings << caption;
  tvPivot->setHeaderLabels(headings);
  tvPivot->header()->setStretchLastSection(false);
  tvPivot->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  for (int c = 1; c < tvPivot->columnCount(); ++c) tvPivot->header()->resizeSection(c, 140);
  layout->addWidget(tvPivot, 1);
}

void TDBPivotPage::SetDataSet(TClientDataSet* ADataSet) {
  FDataSet = ADataSet;
  Refresh();
}

void TDBPivotPage::Refresh() {
  tvPivot->clear();
  // Cleared before the check, so a closed data set leaves neither old rows in the tree nor old
  // totals for the export.
  FRoot = TPivotNode{};
  if (!FDataSet || !FDataSet->Active()) return;
  std::vector<std::string> rows, data;
  for (const auto& r : kRowFields) rows.push_back(r.second);
  for (const auto& d : kDataFields) data.push_back(d.second);
  FRoot = PivotTotals(*FDataSet, rows, data);
  const TPivotNode& root = FRoot;
  auto fill = [](QTreeWidgetItem* AItem, const TPivotNode& ANode, const QString& ACaption) {
    AItem->setText(0, ACaption);
    for (size_t i = 0; i < ANode.Sums.size(); ++i) {
      AItem->setText(static_cast<int>(i) + 1, Money(ANode.Sums[i]));
      AItem->setTextAlignment(static_cast<int>(i) + 1, Qt::AlignRight | Qt::AlignVCenter);
    }
  };
  // Walked with a stack of (node, item) pairs: every group under its parent's
  // item, items made in order (a new item goes last under its parent).
  std::vector<std::pair<const TPivotNode*, QTreeWidgetItem*>> todo;
  // Makes the items in child order, then reverses just the pairs added here. For children A and B
  // the stack ends with B, A, so A and everything under it is filled before B.
  auto push = [&todo](const TPivotNode& AParent, auto AMakeItem) {
    const size_t first = todo.size();
    for (const TPivotNode& child : AParent.Children) todo.emplace_back(&child, AMakeItem());
    std::reverse(todo.begin() + static_cast<std::ptrdiff_t>(first), todo.end());
  };
  push(root, [this] { return new QTreeWidgetItem(tvPivot); });
  while (!todo.empty()) {
    // Copied out before the pop, because push may reallocate the stack.
    auto [node, item] = todo.back();
    todo.pop_back();
    fill(item, *node, KeyText(node->Key));
    push(*node, [item] { return new QTreeWidgetItem(item); });
  }
  // Created after all groups, so it stands last at the top level; its sums are those of the root
  // node.
  auto* total = new QTreeWidgetItem(tvPivot);
  fill(total, root, "Grand Total");
  QFont bold = total->font(0);
  bold.setBold(true);
  for (int c = 0; c < tvPivot->columnCount(); ++c) total->setFont(c, bold);
  tvPivot->expandToDepth(0);
}

void TDBPivotPage::FillExportDataSet(TClientDataSet& ADataSet) const {
  // Drops whatever rows and fields the data set had; the new fields must be defined before
  // CreateDataSet.
  ADataSet.Close();
  ADataSet.ClearFields();
  for (const auto& [caption, field] : kRowFields)
    ADataSet.AddField(TFieldType::ftString, field, 100).SetDisplayLabel(caption);
  for (const auto& [caption, field] : kDataFields) {
    TField& f = ADataSet.AddField(TFieldType::ftFloat, field);
    f.SetDisplayLabel(caption);
    f.SetDisplayFormat("#,##0;(#,##0);-");
  }
  ADataSet.CreateDataSet();
  const int rowFields = static_cast<int>(kRowFields.size());
  auto append = [&ADataSet, rowFields](const std::vector<const std::string*>& APath,
                                       const TPivotNode& ANode) {
    ADataSet.Append();
    // A group at depth d fills field d, and deeper group fields stay unset. A path of two names
    // fills fields 0 and 1, while its sums go to fields 5, 6 and 7. Blank keys are written as they
    // are, without the tree's "(blank)".
    for (size_t d = 0; d < APath.size(); ++d) ADataSet.Fields()[static_cast<int>(d)].SetAsString(*APath[d]);
    for (size_t i = 0; i < ANode.Sums.size(); ++i)
      ADataSet.Fields()[rowFields + static_cast<int>(i)].SetAsFloat(ANode.Sums[i]);
    ADataSet.Post();
  };
  // Every group in display order, each row naming its groups down to it.
  std::vector<std::pair<const TPivotNode*, std::vector<const std::string*>>> todo;
  // Pushed in reverse so the first group is popped first. Each group's row comes before the rows
  // of its children. The paths point at keys inside FRoot, which must not change during the walk.
  for (auto it = FRoot.Children.rbegin(); it != FRoot.Children.rend(); ++it)
    todo.push_back({&*it, {&it->Key}});
  while (!todo.empty()) {
    auto [node, path] = std::move(todo.back());
    todo.pop_back();
    append(path, *node);
    for (auto it = node->Children.rbegin(); it != node->Children.rend(); ++it) {
      // Each child needs its own copy, since its siblings extend the same parent path.
      auto childPath = path;
      childPath.push_back(&it->Key);
      todo.push_back({&*it, std::move(childPath)});
    }
  }
  // A named string, because the path holds pointers. It lands in the first group field of the last
  // row.
  const std::string grand = "Grand Total";
  append({&grand}, FRoot);
}
