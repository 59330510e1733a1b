#pragma once
// Record storage shared by the dataset sources (not for use outside
// platform/dataset).

#include "platform/dataset/DataSet.h"
#include "platform/dataset/FieldDefs.h"
#include "platform/dataset/Variant.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct TDataStore;

struct TRow {
    uint64_t id = 0;   // identity (bookmarks)
    uint64_t seq = 0;  // natural order of stored rows (restoring deleted rows)
    std::vector<TVariant> v;
    std::vector<std::shared_ptr<TDataStore>> nested;  // per column; only when the store has nested columns
    TUpdateStatus status = TUpdateStatus::usUnmodified;
    std::unique_ptr<std::vector<TVariant>> original;  // values before the logged change
};

struct TSavePointData {
    std::vector<std::unique_ptr<TRow>> rows;
    std::vector<std::unique_ptr<TRow>> deleted;
};

struct TDataStore {
    TFieldDefs defs;
    std::vector<std::unique_ptr<TRow>> rows;     // natural order
    std::vector<std::unique_ptr<TRow>> deleted;  // change log of deleted rows
    uint64_t version = 1;
    uint64_t nextSeq = 1;
    int modCount = 0;
    bool logChanges = true;
    std::map<int, std::shared_ptr<TSavePointData>> savePoints;

    explicit TDataStore(const TFieldDefs& d);
    bool HasNested() const { return hasNested_; }
    int ColumnCount() const { return defs.Count(); }
    std::unique_ptr<TRow> NewRow();  // empty values, fresh id (not stored)
    int IndexOfRow(const TRow* r) const;
    void Touch() {
        ++version;
        ++modCount;
    }
    void Renumber();  // seq := natural position
    std::shared_ptr<TDataStore> DeepCopy() const;
    std::unique_ptr<TSavePointData> Snapshot() const;
    void Restore(const TSavePointData& s);

private:
    bool hasNested_ = false;
};

uint64_t NextRowId();
// Packets and stores (nested stores included). A store made from a table
// keeps the row states of the table; the "by name" form takes the table's
// current rows into the given layout, matching columns by name.
std::shared_ptr<TPacketTable> StoreToTable(const TDataStore& store);
std::shared_ptr<TDataStore> TableToStore(const TPacketTable& table);
std::shared_ptr<TDataStore> TableToStoreByName(const TFieldDefs& defs, const TPacketTable& table);
std::unique_ptr<TRow> CopyRow(const TRow& r, bool deepNested);

// Order of two values of one field: null first; text by letters first, then
// lower before upper case (unless caseInsensitive).
int CompareFieldValues(const TVariant& a, const TVariant& b, bool caseInsensitive);
int CompareStrings(const std::string& a, const std::string& b, bool caseInsensitive);
bool StartsWithText(const std::string& s, const std::string& prefix, bool caseInsensitive);
// Number of characters (UTF-8 code points) and a prefix cut at a character count.
size_t Utf8Length(const std::string& s);
std::string Utf8Left(const std::string& s, size_t chars);

// Date text as filters and locate keys give it: the program's short date
// form, "dd-mmm-yyyy", "yyyy-mm-dd", each with an optional time.
bool ParseDateText(const std::string& s, TDateTime& out);

// Filter and aggregate expressions.
struct TExprNode;
std::shared_ptr<TExprNode> ParseExpression(const std::string& text);
void ResolveExpressionFields(TExprNode& node, const TDataSet& ds);
bool ExpressionHasAggregate(const TExprNode& node);
