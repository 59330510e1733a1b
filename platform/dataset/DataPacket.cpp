// The XML data-packet form:
//   <?xml version="1.0" standalone="yes"?>
//   <DATAPACKET Version="2.0"><METADATA><FIELDS><FIELD attrname="Name" fieldtype="string" WIDTH="20"/>
//   ...</FIELDS><PARAMS/></METADATA><ROWDATA><ROW Name="x"/></ROWDATA></DATAPACKET>
// A null value is a missing attribute. Dates are yyyymmdd, times hh:nn:sszzz,
// date-times yyyymmddThh:nn:sszzz (hh:nn:ss and hh:nn:ss.zzz are read too);
// numbers use a full stop; blobs and memos are base64; a nested dataset is an
// element named after the field holding its rows as ROW<field> elements
// (plain ROW elements are read too).
#include "platform/dataset/DataPacket.h"

#include "platform/Currency.h"
#include "platform/SysUtils.h"
#include "platform/TDateTime.h"
#include "platform/dataset/DataSet.h"

#include <pugixml.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

namespace {

// ---------------------------------------------------------------- base64

const char* kB64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string Base64Encode(const std::string& in) {
    std::string out;
    out.reserve((in.size() + 2) / 3 * 4);
    size_t i = 0;
    while (i + 2 < in.size()) {
        const uint32_t n = (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += kB64[(n >> 6) & 63];
        out += kB64[n & 63];
        i += 3;
    }
    if (i < in.size()) {
        uint32_t n = static_cast<unsigned char>(in[i]) << 16;
        if (i + 1 < in.size()) n |= static_cast<unsigned char>(in[i + 1]) << 8;
        out += kB64[(n >> 18) & 63];
        out += kB64[(n >> 12) & 63];
        out += i + 1 < in.size() ? kB64[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

bool Base64Decode(const std::string& in, std::string& out) {
    out.clear();
    uint32_t buf = 0;
    int bits = 0;
    for (char c : in) {
        int v;
        if (c >= 'A' && c <= 'Z') v = c - 'A';
        else if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
        else if (c >= '0' && c <= '9') v = c - '0' + 52;
        else if (c == '+') v = 62;
        else if (c == '/') v = 63;
        else if (c == '=' || c == '\r' || c == '\n' || c == ' ') continue;
        else return false;
        buf = (buf << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buf >> bits) & 0xFF);
        }
    }
    return true;
}

// ---------------------------------------------------------------- types

struct TypeName {
    TFieldType type;
    const char* name;
    const char* subtype;
};

const TypeName kTypes[] = {
    {TFieldType::ftString, "string", nullptr},      {TFieldType::ftWideString, "string.uni", nullptr},
    {TFieldType::ftMemo, "bin.hex", "Text"},        {TFieldType::ftBlob, "bin.hex", "Binary"},
    {TFieldType::ftGraphic, "bin.hex", "Graphics"}, {TFieldType::ftSmallint, "i2", nullptr},
    {TFieldType::ftInteger, "i4", nullptr},         {TFieldType::ftLargeint, "i8", nullptr},
    {TFieldType::ftFloat, "r8", nullptr},           {TFieldType::ftCurrency, "r8", "Money"},
    {TFieldType::ftBCD, "fixed", nullptr},          {TFieldType::ftFMTBcd, "fixedFMT", nullptr},
    {TFieldType::ftDate, "date", nullptr},          {TFieldType::ftTime, "time", nullptr},
    {TFieldType::ftDateTime, "dateTime", nullptr},  {TFieldType::ftBoolean, "boolean", nullptr},
    {TFieldType::ftDataSet, "nested", nullptr},
};

[[noreturn]] void Bad(const std::string& why) { throw EDatabaseError("Invalid data packet: " + why); }

bool ValidXmlName(const std::string& n) {
    if (n.empty()) return false;
    for (size_t i = 0; i < n.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(n[i]);
        const bool letter = std::isalpha(c) || c == '_' || c >= 0x80;
        if (i == 0 ? !letter : !(letter || std::isdigit(c) || c == '.' || c == '-')) return false;
    }
    return !(n.size() >= 3 && SameText(n.substr(0, 3), "xml"));
}

// Attribute names of the fields of one level: the field name when it is a
// valid XML name, otherwise a made-up one (the real name goes in "fieldname").
std::vector<std::string> AttrNames(const TFieldDefs& defs) {
    std::vector<std::string> out;
    for (const TFieldDef& d : defs) {
        std::string a = d.Name();
        if (!ValidXmlName(a) || SameText(a, "RowState")) {
            for (char& c : a)
                if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || static_cast<unsigned char>(c) >= 0x80)) c = '_';
            a = "_" + a;
        }
        std::string base = a;
        int k = 1;
        auto taken = [&](const std::string& x) {
            for (const auto& o : out)
                if (o == x) return true;
            return false;
        };
        while (taken(a)) a = base + "_" + std::to_string(k++);
        out.push_back(a);
    }
    return out;
}

std::string FloatText(double d) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

bool ParseFloat(const std::string& s, double& out) {
    const char* b = s.data();
    const char* e = b + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    return r.ec == std::errc() && r.ptr == e;
}

std::string Two(int v) {
    char b[8];
    std::snprintf(b, sizeof b, "%02d", v);
    return b;
}

std::string TimeText(TDateTime dt) {
    int h, n, s, ms;
    DecodeTime(dt, h, n, s, ms);
    char b[8];
    std::snprintf(b, sizeof b, "%03d", ms);
    return Two(h) + ":" + Two(n) + ":" + Two(s) + b;
}

std::string DateText(TDateTime dt) {
    int y, m, d;
    DecodeDate(dt, y, m, d);
    char b[16];
    std::snprintf(b, sizeof b, "%04d%02d%02d", y, m, d);
    return b;
}

bool ParseInt(const std::string& s, size_t from, size_t len, int& out) {
    if (from + len > s.size()) return false;
    out = 0;
    for (size_t i = from; i < from + len; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
        out = out * 10 + (s[i] - '0');
    }
    return true;
}

bool ParseDatePart(const std::string& s, TDateTime& out) {
    int y, m, d;
    if (s.size() != 8 || !ParseInt(s, 0, 4, y) || !ParseInt(s, 4, 2, m) || !ParseInt(s, 6, 2, d)) return false;
    return TryEncodeDate(y, m, d, out);
}

bool ParseTimePart(const std::string& s, TDateTime& out) {
    int h, n, sec, ms = 0;
    if (s.size() < 8 || s[2] != ':' || s[5] != ':' || !ParseInt(s, 0, 2, h) || !ParseInt(s, 3, 2, n) ||
        !ParseInt(s, 6, 2, sec))
        return false;
    if (s.size() == 11) {
        if (!ParseInt(s, 8, 3, ms)) return false;
    } else if (s.size() > 8) {
        if (s.size() != 12 || s[8] != '.' || !ParseInt(s, 9, 3, ms)) return false;
    }
    return TryEncodeTime(h, n, sec, ms, out);
}

std::string ValueText(const TVariant& v, TFieldType t) {
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: return IntToStr(v.AsInt64());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: return FloatText(v.AsFloat());
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return CurrToStr(v.AsCurrency());
    case TFieldType::ftDate: return DateText(v.AsDateTime());
    case TFieldType::ftTime: return TimeText(v.AsDateTime());
    case TFieldType::ftDateTime: return DateText(v.AsDateTime()) + "T" + TimeText(v.AsDateTime());
    case TFieldType::ftBoolean: return v.AsBoolean() ? "TRUE" : "FALSE";
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: return Base64Encode(v.AsString());
    default: return v.AsString();
    }
}

TVariant ParseValue(const std::string& s, const TFieldDef& d) {
    auto fail = [&]() -> TVariant { Bad("value '" + s + "' of field '" + d.Name() + "'"); };
    switch (d.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftLargeint: {
        int64_t i = 0;
        if (!TryStrToInt64(s, i)) return fail();
        return TVariant(static_cast<long long>(i));
    }
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
        double x = 0;
        if (!ParseFloat(s, x)) return fail();
        return TVariant(x);
    }
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
        Currency c;
        if (!TryStrToCurr(s, c, '.')) return fail();
        return TVariant(c);
    }
    case TFieldType::ftDate: {
        TDateTime dt = 0;
        if (!ParseDatePart(s, dt)) return fail();
        return TVariant::FromDateTime(dt);
    }
    case TFieldType::ftTime: {
        TDateTime dt = 0;
        if (!ParseTimePart(s, dt)) return fail();
        return TVariant::FromDateTime(dt);
    }
    case TFieldType::ftDateTime: {
        TDateTime d0 = 0, t0 = 0;
        const auto tpos = s.find('T');
        if (tpos == std::string::npos) {
            if (!ParseDatePart(s, d0)) return fail();
            return TVariant::FromDateTime(d0);
        }
        if (!ParseDatePart(s.substr(0, tpos), d0) || !ParseTimePart(s.substr(tpos + 1), t0)) return fail();
        return TVariant::FromDateTime(d0 < 0 ? d0 - t0 : d0 + t0);
    }
    case TFieldType::ftBoolean: {
        if (SameText(s, "TRUE")) return TVariant(true);
        if (SameText(s, "FALSE")) return TVariant(false);
        return fail();
    }
    case TFieldType::ftMemo:
    case TFieldType::ftBlob:
    case TFieldType::ftGraphic: {
        std::string out;
        if (!Base64Decode(s, out)) return fail();
        return TVariant(std::move(out));
    }
    default: return TVariant(s);
    }
}

// ---------------------------------------------------------------- writing

void WriteFields(pugi::xml_node fields, const TFieldDefs& defs) {
    const std::vector<std::string> names = AttrNames(defs);
    for (int i = 0; i < defs.Count(); ++i) {
        const TFieldDef& d = defs[i];
        pugi::xml_node f = fields.append_child("FIELD");
        f.append_attribute("attrname") = names[static_cast<size_t>(i)].c_str();
        if (names[static_cast<size_t>(i)] != d.Name()) f.append_attribute("fieldname") = d.Name().c_str();
        const TypeName* tn = nullptr;
        for (const auto& t : kTypes)
            if (t.type == d.DataType()) tn = &t;
        if (!tn) Bad("field type " + FieldTypeName(d.DataType()) + " cannot be stored");
        f.append_attribute("fieldtype") = tn->name;
        if (d.Required()) f.append_attribute("required") = "true";
        if (tn->subtype) f.append_attribute("SUBTYPE") = tn->subtype;
        switch (d.DataType()) {
        case TFieldType::ftString: f.append_attribute("WIDTH") = d.Size(); break;
        case TFieldType::ftWideString: f.append_attribute("WIDTH") = d.Size() * 2; break;
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
            f.append_attribute("DECIMALS") = d.Size();
            f.append_attribute("WIDTH") = d.Precision() > 0 ? d.Precision() : 18;
            break;
        case TFieldType::ftDataSet: {
            pugi::xml_node sub = f.append_child("FIELDS");
            WriteFields(sub, d.ChildDefs());
            f.append_child("PARAMS");
            break;
        }
        default: break;
        }
    }
}

void WriteRows(pugi::xml_node parent, const TPacketTable& t, const std::string& rowName) {
    const std::vector<std::string> names = AttrNames(t.Fields);
    const size_t n = static_cast<size_t>(t.Fields.Count());
    for (const TPacketRow& r : t.Rows) {
        pugi::xml_node row = parent.append_child(rowName.c_str());
        if (r.RowState != PacketRowState::Unmodified) row.append_attribute("RowState") = r.RowState;
        for (size_t i = 0; i < n; ++i) {
            const TFieldDef& d = t.Fields[static_cast<int>(i)];
            if (d.DataType() == TFieldType::ftDataSet) continue;
            if (i >= r.Values.size() || r.Values[i].IsNull()) continue;
            row.append_attribute(names[i].c_str()) = ValueText(r.Values[i], d.DataType()).c_str();
        }
        for (size_t i = 0; i < n && i < r.Nested.size(); ++i) {
            if (!r.Nested[i] || r.Nested[i]->Rows.empty()) continue;
            pugi::xml_node sub = row.append_child(names[i].c_str());
            WriteRows(sub, *r.Nested[i], "ROW" + names[i]);
        }
    }
}

// ---------------------------------------------------------------- reading

void ReadFields(pugi::xml_node fields, TFieldDefs& defs, std::vector<std::string>& attrNames) {
    for (pugi::xml_node f : fields.children("FIELD")) {
        const std::string attr = f.attribute("attrname").as_string();
        if (attr.empty()) Bad("a field without attrname");
        const std::string name = f.attribute("fieldname") ? f.attribute("fieldname").as_string() : attr;
        const std::string type = f.attribute("fieldtype").as_string();
        const std::string sub = f.attribute("SUBTYPE").as_string();
        TFieldType ft = TFieldType::ftUnknown;
        for (const auto& t : kTypes)
            if (type == t.name && (t.subtype ? sub == t.subtype : (sub.empty() || t.type != TFieldType::ftFloat))) ft = t.type;
        if (ft == TFieldType::ftUnknown && type == "bin.hex") ft = TFieldType::ftBlob;
        if (ft == TFieldType::ftUnknown && type == "r8") ft = TFieldType::ftFloat;
        if (ft == TFieldType::ftUnknown) Bad("unknown field type '" + type + "'");
        int size = 0, precision = 0;
        if (ft == TFieldType::ftString) size = f.attribute("WIDTH").as_int();
        if (ft == TFieldType::ftWideString) size = f.attribute("WIDTH").as_int() / 2;
        if (ft == TFieldType::ftBCD || ft == TFieldType::ftFMTBcd) {
            size = f.attribute("DECIMALS").as_int();
            precision = f.attribute("WIDTH").as_int();
        }
        TFieldDef& d = defs.Add(name, ft, size, SameText(f.attribute("required").as_string(), "true"));
        d.SetPrecision(precision);
        if (ft == TFieldType::ftDataSet) {
            std::vector<std::string> childNames;
            ReadFields(f.child("FIELDS"), d.ChildDefs(), childNames);
        }
        attrNames.push_back(attr);
    }
}

void ReadRows(pugi::xml_node parent, TPacketTable& t, const std::vector<std::string>& attrNames,
              const std::string& rowName) {
    std::map<std::string, size_t> index;
    for (size_t i = 0; i < attrNames.size(); ++i) index[attrNames[i]] = i;
    const size_t n = attrNames.size();
    bool anyNested = false;
    for (const TFieldDef& d : t.Fields)
        if (d.DataType() == TFieldType::ftDataSet) anyNested = true;
    for (pugi::xml_node row : parent.children()) {
        if (row.type() != pugi::node_element || (std::string(row.name()) != "ROW" && row.name() != rowName)) continue;
        TPacketRow r;
        r.Values.resize(n);
        if (anyNested) r.Nested.resize(n);
        for (pugi::xml_attribute a : row.attributes()) {
            const std::string an = a.name();
            if (an == "RowState") {
                r.RowState = a.as_int();
                continue;
            }
            auto it = index.find(an);
            if (it == index.end()) continue;  // unknown column
            const TFieldDef& d = t.Fields[static_cast<int>(it->second)];
            if (d.DataType() == TFieldType::ftDataSet) continue;
            r.Values[it->second] = ParseValue(a.value(), d);
        }
        if (anyNested) {
            for (pugi::xml_node sub : row.children()) {
                auto it = index.find(sub.name());
                if (it == index.end()) continue;
                const TFieldDef& d = t.Fields[static_cast<int>(it->second)];
                if (d.DataType() != TFieldType::ftDataSet) continue;
                auto nt = std::make_shared<TPacketTable>();
                nt->Fields = d.ChildDefs();
                ReadRows(sub, *nt, AttrNames(nt->Fields), "ROW" + it->first);
                r.Nested[it->second] = nt;
            }
        }
        t.Rows.push_back(std::move(r));
    }
}

}  // namespace

std::string TDataPacket::ToXML() const {
    if (!table_) return std::string();
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = doc.append_child("DATAPACKET");
    root.append_attribute("Version") = "2.0";
    pugi::xml_node meta = root.append_child("METADATA");
    WriteFields(meta.append_child("FIELDS"), table_->Fields);
    meta.append_child("PARAMS");
    WriteRows(root.append_child("ROWDATA"), *table_, "ROW");
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

TDataPacket TDataPacket::FromXML(const std::string& xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result res = doc.load_buffer(xml.data(), xml.size(), pugi::parse_default | pugi::parse_declaration);
    if (!res) Bad(res.description());
    pugi::xml_node root = doc.child("DATAPACKET");
    if (!root) Bad("no DATAPACKET element");
    auto t = std::make_shared<TPacketTable>();
    std::vector<std::string> attrNames;
    ReadFields(root.child("METADATA").child("FIELDS"), t->Fields, attrNames);
    ReadRows(root.child("ROWDATA"), *t, attrNames, "ROW");
    return TDataPacket(t);
}
