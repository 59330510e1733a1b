#pragma once
// Filter and aggregate expressions of the datasets (not for use outside
// platform/dataset).

#include "platform/dataset/DataSetInternal.h"

#include <memory>
#include <string>
#include <vector>

enum class TExprOp {
  Literal,
  Field,
  Neg,
  Not,
  And,
  Or,
  Eq,
  Ne,
  Lt,
  Gt,
  Le,
  Ge,
  Like,
  NotLike,
  IsNull,
  IsNotNull,
  Add,
  Sub,
  Mul,
  Div,
  Agg
};

enum class TAggKind { Sum, Count, Min, Max, Avg };

struct TExprNode {
  TExprOp op = TExprOp::Literal;
  TVariant value;  // literal
  bool stringLiteral = false;
  std::string name;         // field name
  TField* field = nullptr;  // resolved field
  TAggKind agg = TAggKind::Sum;
  bool star = false;  // Count(*)
  std::shared_ptr<TExprNode> a, b;
};

struct TExprEval {
  static TVariant FieldValue(const TDataSet& ds, const TField& f, const TRow* row) {
    return ds.GetFieldValueInRow(f, row);
  }
  // Truth of a filter expression for one stored record.
  static bool Matches(const TDataSet& ds, const TExprNode& node, const TRow* row, bool caseInsensitive,
                      bool partialCompare);
  // Value of an aggregate expression over view rows [from, to).
  static TVariant Aggregate(const TDataSet& ds, const TExprNode& node, const std::deque<TRow*>& rows,
                            size_t from, size_t to);
};
