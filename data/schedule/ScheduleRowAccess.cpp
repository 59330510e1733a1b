#include "data/schedule/ScheduleRowAccess.h"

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
