#include "data/schedule/ScheduleRowAccess.h"

#include <vector>

std::string CutToFieldSize(const TField& f, const std::string& text) {
    const int size = f.Size();
    if (size <= 0 || !IsStringType(f.DataType())) return text;
    size_t chars = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (chars == static_cast<size_t>(size)) return text.substr(0, i);
            ++chars;
        }
    }
    return text;
}

void SetTextCut(TField& f, const std::string& text) { f.SetAsString(CutToFieldSize(f, text)); }

void ForEachRow(TDataSet& ds, const std::function<void()>& visit) {
    std::vector<TBookmark> rows;
    rows.reserve(static_cast<size_t>(ds.RecordCount()));
    for (ds.First(); !ds.Eof(); ds.Next()) rows.push_back(ds.GetBookmark());
    for (const TBookmark& b : rows) {
        if (!ds.BookmarkValid(b)) continue;
        ds.GotoBookmark(b);
        visit();
    }
}
