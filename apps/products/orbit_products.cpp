// orbit_products: the small program behind scripts/many_objects.sh that
// turns the folders of many runs into products, with the standard library
// alone (the runs' folders are data; nothing here runs a command):
//
//   orbit_products objects [-n ERE] LIST       the checked object list
//   orbit_products names [-n ERE] SP3FILE      the objects of an SP3 header
//   orbit_products fill [--arc N] DATE FILE    a template for one day
//   orbit_products summary [--day DAY] PROGRAM OBJECTS ROOT
//   orbit_products merge OBJECTS ROOT FILE     one SP3-d file of the tables
//   orbit_products boundary OBJECTS DAYDIR1 DAYDIR2
//
// OBJECTS is the output of `objects` or `names`: per line the folder, the
// object and its SP3 pattern.  Every failure prints one line
//   orbit_products: <operation> failed: file '<file>'[, line <n>]: <reason> (I/O error <code>)
// and exits with the code (2 not found, 3 path not found, 5 access denied,
// 100 read past end, 101 write failed, 106 invalid format); a usage error
// exits with 2.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "orbitlib/core/errors.h"
#include "orbitlib/io/ephemeris_files.h"
#include "orbitlib/io/merged_sp3.h"

namespace {

constexpr int NotFound = 2;
constexpr int PathNotFound = 3;
constexpr int AccessDenied = 5;
constexpr int ReadPastEnd = 100;
constexpr int WriteFailed = 101;
constexpr int InvalidFormat = 106;

struct Failure {
    int code;
    std::string line;
};

std::string Quoted(std::string_view s) { return "'" + std::string(s) + "'"; }

[[noreturn]] void Fail(const std::string& operation, const std::string& file, long line, const std::string& reason,
                       int code) {
    std::string text = "orbit_products: " + operation + " failed: file " + Quoted(file);
    if (line > 0) text += ", line " + std::to_string(line);
    text += ": " + reason + " (I/O error " + std::to_string(code) + ")";
    throw Failure{code, text};
}

std::pair<std::string, int> OpenReason(int error) {
    switch (error) {
        case ENOENT: return {"file not found", NotFound};
        case ENOTDIR: return {"path not found", PathNotFound};
        case ELOOP: return {"path not found (a loop of symbolic links)", PathNotFound};
        case EISDIR: return {"access denied (a directory, not a file)", AccessDenied};
        default: return {std::string("access denied (") + std::strerror(error) + ")", AccessDenied};
    }
}

// The lines of a text file (line ends LF or CR LF), every step checked.
std::vector<std::string> ReadLines(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        const auto [reason, code] = OpenReason(errno);
        Fail("open", path, 0, reason, code);
    }
    if (S_ISDIR(info.st_mode)) Fail("open", path, 0, "access denied (a directory, not a file)", AccessDenied);
    if (!S_ISREG(info.st_mode)) Fail("open", path, 0, "access denied (not a regular file)", AccessDenied);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const auto [reason, code] = OpenReason(errno);
        Fail("open", path, 0, reason, code);
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    if (in.bad()) Fail("read", path, static_cast<long>(lines.size()) + 1, "the read did not complete", ReadPastEnd);
    return lines;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file written whole under a temporary name beside it, then renamed into
// place, so that a reader finds the whole file of the last call or none.
void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    const std::string part = path + "." + std::to_string(getpid()) + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) {
            const auto [reason, code] = OpenReason(errno);
            Fail("open", part, 0, reason, code);
        }
        for (const std::string& l : lines) out << l << '\n';
        out.flush();
        if (!out) {
            std::remove(part.c_str());
            Fail("write", part, 0, "write failed (no space left, or a limit on the size of files)", WriteFailed);
        }
        out.close();
        if (!out) {
            std::remove(part.c_str());
            Fail("write", part, 0, "write failed at close", WriteFailed);
        }
    }
    if (std::rename(part.c_str(), path.c_str()) != 0) {
        const int error = errno;
        std::remove(part.c_str());
        Fail("rename", path, 0, std::string("access denied (") + std::strerror(error) + ")", AccessDenied);
    }
}

void Print(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) std::cout << l << '\n';
    std::cout.flush();
    if (!std::cout) Fail("write", "standard output", 0, "write failed", WriteFailed);
}

std::string Trim(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string f; in >> f;) out.push_back(f);
    return out;
}

// ---------------------------------------------------------------------------
// Names of objects.  A name read from a list or an SP3 header is data: it
// becomes a folder name, a settings line and a column of the summary, so it
// must be of the form the SP3 files use — a capital system letter and two
// digits (E11), or for the SP3 pattern P and that form (PE11) — or match the
// pattern the user allows (-n ERE, whole name), and in any case consist of
// letters, digits, '_', '-', '.' and '+' only, begin with a letter or digit,
// and hold no "..".

bool SafeCharacters(const std::string& name) {
    if (name.empty() || name.size() > 20) return false;
    if (!std::isalnum(static_cast<unsigned char>(name[0]))) return false;
    if (name.find("..") != std::string::npos) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const unsigned char u = static_cast<unsigned char>(c);
        return u < 128 && (std::isalnum(u) || c == '_' || c == '-' || c == '.' || c == '+');
    });
}

bool VehicleForm(const std::string& name) {
    return name.size() == 3 && name[0] >= 'A' && name[0] <= 'Z' && std::isdigit(static_cast<unsigned char>(name[1])) &&
           std::isdigit(static_cast<unsigned char>(name[2]));
}

struct NameRule {
    std::optional<std::regex> allowed;
    std::string allowedText;

    // Why the name is refused, or empty when it is taken.
    std::string Problem(const std::string& name, bool sp3Pattern) const {
        const bool form = sp3Pattern ? (VehicleForm(name) || (name.size() == 4 && name[0] == 'P' &&
                                                              VehicleForm(name.substr(1))))
                                     : VehicleForm(name);
        const bool listed = allowed && std::regex_match(name, *allowed);
        if (!form && !listed) {
            std::string text = "the name '" + Printable(name) + "' is not of the form of the SP3 files (" +
                               (sp3Pattern ? "PE11 or E11" : "a capital system letter and two digits, e.g. E11") + ")";
            if (allowed) text += " and does not match the allowed pattern '" + allowedText + "'";
            else text += ": give -n ERE to allow names of another form";
            return text;
        }
        if (!SafeCharacters(name))
            return "the name '" + Printable(name) +
                   "' holds characters other than letters, digits, '_', '-', '.' and '+', begins with none of "
                   "letters and digits, holds '..' or is longer than 20 characters: a name becomes a folder and a "
                   "column of the summary";
        return {};
    }

    static std::string Printable(const std::string& s) {
        std::string out;
        for (const char c : s) {
            const unsigned char u = static_cast<unsigned char>(c);
            if (u < 32 || u == 127) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\x%02x", u);
                out += buffer;
            } else {
                out += c;
            }
        }
        return out;
    }
};

// The folder of an object: its name (checked above, so already safe).
std::string ObjectLine(const std::string& object, const std::string& sp3) { return object + " " + object + " " + sp3; }

int ObjectsCommand(const NameRule& rule, const std::string& list) {
    const std::vector<std::string> lines = ReadLines(list);
    std::vector<std::string> out;
    std::map<std::string, long> seen;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const long number = static_cast<long>(k) + 1;
        const std::string text = Trim(lines[k]);
        if (text.empty() || text[0] == '#') continue;
        const std::vector<std::string> f = Fields(text);
        if (f.size() > 2)
            Fail("read", list, number,
                 "the line '" + NameRule::Printable(text) +
                     "' holds more than an object and its SP3 pattern (a name holds no blanks)",
                 InvalidFormat);
        const std::string object = f[0];
        const std::string sp3 = f.size() == 2 ? f[1] : "P" + object;
        if (std::string p = rule.Problem(object, false); !p.empty()) Fail("read", list, number, p, InvalidFormat);
        if (std::string p = rule.Problem(sp3, true); !p.empty()) Fail("read", list, number, p, InvalidFormat);
        if (const auto [it, fresh] = seen.emplace(object, number); !fresh)
            Fail("read", list, number,
                 "the object " + object + " is listed twice, in line " + std::to_string(it->second) + " and here",
                 InvalidFormat);
        out.push_back(ObjectLine(object, sp3));
    }
    if (out.empty()) Fail("read", list, 0, "no object in the list", ReadPastEnd);
    Print(out);
    return 0;
}

// The vehicles of an SP3 header: the count in columns 4-6 of the first `+`
// line and the names in columns 10-12, 13-15, ... of the `+` lines.
int NamesCommand(const NameRule& rule, const std::string& path) {
    const std::vector<std::string> lines = ReadLines(path);
    if (lines.empty() || lines[0].size() < 2 || lines[0][0] != '#')
        Fail("read", path, 1, "the first line is no SP3 header line", InvalidFormat);
    long count = -1;
    std::vector<std::pair<std::string, long>> names;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& l = lines[k];
        if (l.rfind("* ", 0) == 0) break;
        if (l.size() < 2 || l[0] != '+' || l[1] != ' ') continue;
        const long number = static_cast<long>(k) + 1;
        if (count < 0) {
            const std::string field = Trim(l.size() >= 6 ? l.substr(3, 3) : l.substr(std::min<std::size_t>(3, l.size())));
            char* end = nullptr;
            errno = 0;
            count = std::strtol(field.c_str(), &end, 10);
            if (field.empty() || *end != '\0' || errno != 0 || count < 1 || count > 999)
                Fail("read", path, number,
                     "the number of satellites in columns 4-6 '" + NameRule::Printable(field) +
                         "' is no whole number from 1 to 999",
                     InvalidFormat);
        }
        for (std::size_t c = 9; c + 3 <= l.size() && static_cast<long>(names.size()) < count && c < 60; c += 3)
            names.emplace_back(l.substr(c, 3), number);
        if (static_cast<long>(names.size()) >= count) break;
    }
    if (count < 0) Fail("read", path, 0, "no satellite line ('+ ') before the first epoch", InvalidFormat);
    if (static_cast<long>(names.size()) < count)
        Fail("read", path, names.empty() ? 0 : names.back().second,
             "the + lines name " + std::to_string(names.size()) + " of the " + std::to_string(count) +
                 " satellites that the first one announces",
             InvalidFormat);
    std::vector<std::string> out;
    std::map<std::string, long> seen;
    for (const auto& [raw, number] : names) {
        const std::string name = raw;
        if (std::string p = rule.Problem(name, false); !p.empty()) Fail("read", path, number, p, InvalidFormat);
        if (!seen.emplace(name, number).second)
            Fail("read", path, number, "the satellite " + name + " is named twice in the + lines", InvalidFormat);
        out.push_back(ObjectLine(name, "P" + name));
    }
    Print(out);
    return 0;
}

// ---------------------------------------------------------------------------
// Days.  A day is a Modified Julian Date; its placeholders are written from
// it.

struct Date {
    int year = 0, month = 0, day = 0;
};

long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;  // days since 1970-01-01
}

Date CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

constexpr long MjdOfUnixEpoch = 40587;
constexpr long GpsWeekZeroMjd = 44244;

std::optional<long> ParseDate(const std::string& text) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || text[4] != '-' ||
        text[7] != '-')
        return std::nullopt;
    if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;
    const long days = DaysFromCivil(y, m, d);
    const Date back = CivilFromDays(days);
    if (back.month != m || back.day != d) return std::nullopt;
    return days + MjdOfUnixEpoch;
}

struct DayFields {
    std::string year, yy, doy, month, day, gpsWeek, dow, folder;
};

DayFields FieldsOfDay(long mjd) {
    const Date date = CivilFromDays(mjd - MjdOfUnixEpoch);
    const long doy = mjd - (DaysFromCivil(date.year, 1, 1) + MjdOfUnixEpoch) + 1;
    char b[32];
    DayFields f;
    std::snprintf(b, sizeof b, "%04d", date.year), f.year = b;
    std::snprintf(b, sizeof b, "%02d", date.year % 100), f.yy = b;
    std::snprintf(b, sizeof b, "%03ld", doy), f.doy = b;
    std::snprintf(b, sizeof b, "%02d", date.month), f.month = b;
    std::snprintf(b, sizeof b, "%02d", date.day), f.day = b;
    std::snprintf(b, sizeof b, "%04ld", (mjd - GpsWeekZeroMjd) / 7), f.gpsWeek = b;
    std::snprintf(b, sizeof b, "%ld", (mjd - GpsWeekZeroMjd) % 7), f.dow = b;
    f.folder = f.year + "-" + f.doy;
    return f;
}

// Every @NAME@ and @NAME+K@ / @NAME-K@ of a line replaced by the field of
// the day (K days after or before it); other @...@ texts stay as they are.
std::string FillLine(const std::string& line, long mjd) {
    static const std::regex placeholder("@(YEAR|YY|DOY|MONTH|DAY|GPSWEEK|DOW)([+-][0-9]{1,4})?@");
    std::string out;
    auto begin = line.cbegin();
    for (std::sregex_iterator it(line.begin(), line.end(), placeholder), end; it != end; ++it) {
        const std::smatch& m = *it;
        out.append(begin, m[0].first);
        const long offset = m[2].matched ? std::stol(m[2].str()) : 0;
        const DayFields f = FieldsOfDay(mjd + offset);
        const std::string name = m[1].str();
        out += name == "YEAR" ? f.year : name == "YY" ? f.yy : name == "DOY" ? f.doy : name == "MONTH" ? f.month
             : name == "DAY"  ? f.day
             : name == "GPSWEEK" ? f.gpsWeek
                                 : f.dow;
        begin = m[0].second;
    }
    out.append(begin, line.cend());
    return out;
}

// The template of one day.  With an arc of N days (N odd) the pair of lines
// of the first fitting file (lines 6 and 7) is written N times, for the days
// (N-1)/2 before the day to (N-1)/2 after it, and the count of line 5
// becomes N; the rest (the grids or the comparison files) stays the day's.
int FillCommand(const std::string& dateText, const std::string& path, long arc) {
    const std::optional<long> mjd = ParseDate(dateText);
    if (!mjd) Fail("read", "command line", 0, "the date '" + dateText + "' is no date YYYY-MM-DD of 1980-2099", InvalidFormat);
    const std::vector<std::string> lines = ReadLines(path);
    std::vector<std::string> out;
    if (arc > 1) {
        if (lines.size() < 7)
            Fail("read", path, static_cast<long>(lines.size()) + 1,
                 "an arc of days needs the count of fitting files (line 5) and the first of them (lines 6 and 7)",
                 ReadPastEnd);
        const std::vector<std::string> count = Fields(lines[4]);
        if (count.empty() || count[0] != "1")
            Fail("read", path, 5, "an arc of days is made from a template of one fitting file (line 5: 1)",
                 InvalidFormat);
        for (std::size_t k = 0; k < 4; ++k) out.push_back(FillLine(lines[k], *mjd));
        std::string rest = lines[4].substr(lines[4].find('1') + 1);
        out.push_back(std::to_string(arc) + rest);
        for (long j = -(arc - 1) / 2; j <= (arc - 1) / 2; ++j) {
            out.push_back(FillLine(lines[5], *mjd + j));
            out.push_back(FillLine(lines[6], *mjd + j));
        }
        for (std::size_t k = 7; k < lines.size(); ++k) out.push_back(FillLine(lines[k], *mjd));
    } else {
        for (const std::string& l : lines) out.push_back(FillLine(l, *mjd));
    }
    Print(out);
    return 0;
}

int DaysCommand(const std::string& first, const std::string& last) {
    const std::optional<long> a = ParseDate(first);
    const std::optional<long> b = ParseDate(last);
    if (!a) Fail("read", "command line", 0, "the date '" + first + "' is no date YYYY-MM-DD of 1980-2099", InvalidFormat);
    if (!b) Fail("read", "command line", 0, "the date '" + last + "' is no date YYYY-MM-DD of 1980-2099", InvalidFormat);
    if (*b < *a) Fail("read", "command line", 0, "the last day " + last + " precedes the first " + first, InvalidFormat);
    std::vector<std::string> out;
    for (long d = *a; d <= *b; ++d) {
        const Date date = CivilFromDays(d - MjdOfUnixEpoch);
        char b2[16];
        std::snprintf(b2, sizeof b2, "%04d-%02d-%02d", date.year, date.month, date.day);
        out.push_back(std::string(b2) + " " + FieldsOfDay(d).folder);
    }
    Print(out);
    return 0;
}

// ---------------------------------------------------------------------------
// JSON: a small reader of the summaries (kovarin.json, tessoma.json).  Keys
// are looked up by name, so a key added later or left out costs nothing.

struct Json;
using JsonObject = std::vector<std::pair<std::string, Json>>;

struct Json {
    enum class Kind { Null, Bool, Number, String, Array, Object } kind = Kind::Null;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's value, or a number as written
    std::vector<Json> items;
    JsonObject members;

    const Json* Get(std::string_view key) const {
        if (kind != Kind::Object) return nullptr;
        for (const auto& [k, v] : members)
            if (k == key) return &v;
        return nullptr;
    }
    std::optional<double> Number(std::string_view key) const {
        const Json* v = Get(key);
        if (!v || v->kind != Kind::Number) return std::nullopt;
        return v->number;
    }
    std::optional<std::string> String(std::string_view key) const {
        const Json* v = Get(key);
        if (!v || v->kind != Kind::String) return std::nullopt;
        return v->text;
    }
};

class JsonReader {
public:
    JsonReader(std::string text, std::string file) : text_(std::move(text)), file_(std::move(file)) {}

    Json Document() {
        Json v = Value(0);
        Blanks();
        if (at_ != text_.size()) Error("text after the end of the document");
        return v;
    }

private:
    [[noreturn]] void Error(const std::string& what) {
        const long line = 1 + static_cast<long>(std::count(text_.begin(), text_.begin() + static_cast<long>(std::min(at_, text_.size())), '\n'));
        Fail("read", file_, line, "the JSON summary does not read: " + what, InvalidFormat);
    }
    void Blanks() {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) && text_[at_] != '\0') ++at_;
    }
    bool Take(char c) {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string StringValue() {
        if (!Take('"')) Error("a string expected");
        std::string out;
        while (true) {
            if (at_ >= text_.size()) Error("a string without its closing quote");
            const char c = text_[at_++];
            if (c == '"') return out;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) Error("a string without its closing quote");
            const char e = text_[at_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (at_ + 4 > text_.size()) Error("a \\u escape cut short");
                    const unsigned long code = std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16);
                    at_ += 4;
                    // Kept as one character for ASCII, the replacement mark else:
                    // names that matter here are ASCII.
                    out += code < 128 ? static_cast<char>(code) : '?';
                    break;
                }
                default: Error("an unknown escape in a string");
            }
        }
    }
    Json Value(int depth) {
        if (depth > 64) Error("nested too deep");
        Blanks();
        if (at_ >= text_.size()) Error("the document ends before a value");
        Json v;
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            v.kind = Json::Kind::Object;
            if (Take('}')) return v;
            do {
                Blanks();
                std::string key = StringValue();
                if (!Take(':')) Error("':' expected after a key");
                v.members.emplace_back(std::move(key), Value(depth + 1));
            } while (Take(','));
            if (!Take('}')) Error("'}' or ',' expected");
        } else if (c == '[') {
            ++at_;
            v.kind = Json::Kind::Array;
            if (Take(']')) return v;
            do v.items.push_back(Value(depth + 1));
            while (Take(','));
            if (!Take(']')) Error("']' or ',' expected");
        } else if (c == '"') {
            v.kind = Json::Kind::String;
            v.text = StringValue();
        } else if (text_.compare(at_, 4, "true") == 0 || text_.compare(at_, 5, "false") == 0) {
            v.kind = Json::Kind::Bool;
            v.boolean = text_[at_] == 't';
            at_ += v.boolean ? 4 : 5;
        } else if (text_.compare(at_, 4, "null") == 0) {
            at_ += 4;
        } else {
            const char* start = text_.c_str() + at_;
            char* end = nullptr;
            errno = 0;
            v.number = std::strtod(start, &end);
            if (end == start || errno == ERANGE) Error("a value expected");
            v.kind = Json::Kind::Number;
            v.text.assign(start, static_cast<std::size_t>(end - start));
            at_ += static_cast<std::size_t>(end - start);
        }
        return v;
    }

    std::string text_;
    std::string file_;
    std::size_t at_ = 0;
};

Json ReadJson(const std::string& path) {
    std::string text;
    for (const std::string& l : ReadLines(path)) text += l + '\n';
    return JsonReader(text, path).Document();
}

// ---------------------------------------------------------------------------
// The objects of a run (folder, object, SP3 pattern) and what each left.

struct ObjectEntry {
    std::string folder, object, sp3;
};

std::vector<ObjectEntry> ReadObjects(const std::string& path) {
    std::vector<ObjectEntry> out;
    const std::vector<std::string> lines = ReadLines(path);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string> f = Fields(lines[k]);
        if (f.empty()) continue;
        if (f.size() != 3 || !SafeCharacters(f[0]))
            Fail("read", path, static_cast<long>(k) + 1, "a line of the object list is not 'folder object pattern'",
                 InvalidFormat);
        out.push_back({f[0], f[1], f[2]});
    }
    return out;
}

struct RunOutcome {
    std::optional<int> status;  // absent: no run finished
    std::optional<Json> summary;
};

RunOutcome OutcomeOf(const std::string& folder, const std::string& program) {
    RunOutcome r;
    const std::string statusFile = folder + "/exit_status";
    if (Exists(statusFile)) {
        const std::vector<std::string> lines = ReadLines(statusFile);
        const std::string text = lines.empty() ? "" : Trim(lines[0]);
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || errno != 0 || value < 0 || value > 255)
            Fail("read", statusFile, 1, "no exit status (a whole number 0-255)", InvalidFormat);
        r.status = static_cast<int>(value);
    }
    const std::string json = folder + "/" + program + ".json";
    if (r.status && *r.status == 0 && Exists(json)) r.summary = ReadJson(json);
    return r;
}

// ---------------------------------------------------------------------------
// The summary table.

using orbitlib::CsvField;  // RFC 4180 quoting, as the programs' CSV files

// A text as one column of the human table: blanks and controls as '_'.
std::string Column(const std::string& text) {
    if (text.empty()) return "-";
    std::string out;
    for (const char c : text) out += (static_cast<unsigned char>(c) <= 32 || c == 127) ? '_' : c;
    return out;
}

std::string Fixed(std::optional<double> v, int decimals) {
    if (!v) return "-";
    char b[64];
    std::snprintf(b, sizeof b, "%.*f", decimals, *v);
    return b;
}

std::string Exact(const Json* j) {
    if (!j || j->kind != Json::Kind::Number) return {};
    return j->text;
}

// The largest predicted 3-D deviation of the table's grids (table_sigma
// entries with sigma_3d_m), or of a comparison entry; none when the summary
// has no such key.
const Json* LargestTableSigma(const Json& summary) {
    const Json* grids = summary.Get("table_sigma");
    if (!grids || grids->kind != Json::Kind::Array) return nullptr;
    const Json* largest = nullptr;
    for (const Json& g : grids->items)
        if (const Json* s = g.Get("sigma_3d_m");
            s && s->kind == Json::Kind::Number && std::isfinite(s->number) && (!largest || s->number > largest->number))
            largest = s;
    return largest;
}

std::optional<double> TableSigma(const Json& summary) {
    const Json* s = LargestTableSigma(summary);
    if (!s) return std::nullopt;
    return s->number;
}

struct SummaryRow {
    std::vector<std::string> csv;
    std::vector<std::string> human;
};

int SummaryCommand(const std::string& day, const std::string& program, const std::string& objectsFile,
                   const std::string& root) {
    const std::vector<ObjectEntry> objects = ReadObjects(objectsFile);
    std::vector<std::string> csv{
        "day,object,sp3,program,status,model,fit_rms_m,iterations,converged,edited_epochs,file,epochs,rms_3d_m,"
        "max_3d_m,rms_radial_m,rms_along_m,rms_cross_m,sigma_3d_m"};
    std::vector<std::string> human;
    // tessoma compares nothing: its table has no comparison columns, and
    // its epochs are the table's ("-" without a table).
    const bool table = program == "tessoma";
    char b[512];
    if (table)
        std::snprintf(b, sizeof b, "%-20s %-12s %6s %10s %8s %9s %6s %-8s %s", "object", "sp3", "status", "rms_m",
                      "epochs", "sigma_m", "edited", "model", "file");
    else
        std::snprintf(b, sizeof b, "%-20s %-12s %6s %10s %8s %10s %10s %9s %9s %9s %9s %6s %-8s %s", "object", "sp3",
                      "status", "rms_m", "epochs", "max_3d_m", "rms_3d_m", "radial_m", "along_m", "cross_m",
                      "sigma_m", "edited", "model", "file");
    human.push_back(b);
    std::vector<std::string> failures;
    for (const ObjectEntry& o : objects) {
        const RunOutcome r = OutcomeOf(root + "/" + o.folder, program);
        const std::string status = r.status ? std::to_string(*r.status) : "";
        std::string model, rmsExact, iterations, converged, edited;
        std::optional<double> rms;
        std::optional<std::size_t> editedCount;
        struct Part {
            std::string file, epochs, rms3d, max3d, radial, along, cross, sigma;
            std::optional<double> vEpochs, vRms, vMax, vRadial, vAlong, vCross, vSigma;
        };
        std::vector<Part> parts;
        if (r.summary) {
            const Json& s = *r.summary;
            model = s.String("model").value_or("");
            if (const Json* fit = s.Get("fit")) {
                if (const Json* list = fit->Get("rms_per_iteration_m");
                    list && list->kind == Json::Kind::Array && !list->items.empty() &&
                    list->items.back().kind == Json::Kind::Number) {
                    rms = list->items.back().number;
                    rmsExact = list->items.back().text;
                    iterations = std::to_string(list->items.size());
                }
                if (const Json* n = fit->Get("iterations"); n && n->kind == Json::Kind::Number) iterations = n->text;
                if (const Json* c = fit->Get("converged"); c && c->kind == Json::Kind::Bool)
                    converged = c->boolean ? "true" : "false";
                if (const Json* e = fit->Get("edited"); e && e->kind == Json::Kind::Array) {
                    editedCount = e->items.size();
                    edited = std::to_string(e->items.size());
                } else if (const Json* e2 = fit->Get("edited_epochs"); e2 && e2->kind == Json::Kind::Number) {
                    edited = e2->text;
                    editedCount = static_cast<std::size_t>(e2->number);
                }
            }
            if (const Json* list = s.Get("comparison"); list && list->kind == Json::Kind::Array) {
                for (const Json& c : list->items) {
                    Part p;
                    p.file = c.String("file").value_or("");
                    p.epochs = Exact(c.Get("epochs"));
                    p.vEpochs = c.Number("epochs");
                    p.rms3d = Exact(c.Get("rms_3d_m")), p.vRms = c.Number("rms_3d_m");
                    p.max3d = Exact(c.Get("max_3d_m")), p.vMax = c.Number("max_3d_m");
                    p.radial = Exact(c.Get("rms_radial_m")), p.vRadial = c.Number("rms_radial_m");
                    p.along = Exact(c.Get("rms_along_m")), p.vAlong = c.Number("rms_along_m");
                    p.cross = Exact(c.Get("rms_cross_m")), p.vCross = c.Number("rms_cross_m");
                    p.sigma = Exact(c.Get("sigma_3d_m")), p.vSigma = c.Number("sigma_3d_m");
                    parts.push_back(p);
                }
            }
            if (const Json* n = s.Get("table_epochs"); n && n->kind == Json::Kind::Number) {
                Part p;
                p.file = program + ".sp3";
                p.epochs = n->text;
                p.vEpochs = n->number;
                p.vSigma = TableSigma(s);
                p.sigma = Exact(LargestTableSigma(s));
                parts.push_back(p);
            }
        }
        if (parts.empty()) parts.push_back({});
        for (const Part& p : parts) {
            csv.push_back(CsvField(day) + "," + CsvField(o.object) + "," + CsvField(o.sp3) + "," +
                          CsvField(program) + "," + status + "," + CsvField(model) + "," + rmsExact + "," +
                          iterations + "," + converged + "," + edited + "," + CsvField(p.file) + "," + p.epochs +
                          "," + p.rms3d + "," + p.max3d + "," + p.radial + "," + p.along + "," + p.cross + "," +
                          p.sigma);
            if (table)
                std::snprintf(b, sizeof b, "%-20s %-12s %6s %10s %8s %9s %6s %-8s %s", o.object.c_str(),
                              o.sp3.c_str(), status.empty() ? "-" : status.c_str(), Fixed(rms, 4).c_str(),
                              p.vEpochs ? Fixed(p.vEpochs, 0).c_str() : "-", Fixed(p.vSigma, 3).c_str(),
                              editedCount ? std::to_string(*editedCount).c_str() : "-", Column(model).c_str(),
                              Column(p.file).c_str());
            else
                std::snprintf(b, sizeof b, "%-20s %-12s %6s %10s %8s %10s %10s %9s %9s %9s %9s %6s %-8s %s",
                              o.object.c_str(), o.sp3.c_str(), status.empty() ? "-" : status.c_str(),
                              Fixed(rms, 4).c_str(), p.vEpochs ? Fixed(p.vEpochs, 0).c_str() : "0",
                              Fixed(p.vMax, 3).c_str(), Fixed(p.vRms, 3).c_str(), Fixed(p.vRadial, 3).c_str(),
                              Fixed(p.vAlong, 3).c_str(), Fixed(p.vCross, 3).c_str(), Fixed(p.vSigma, 3).c_str(),
                              editedCount ? std::to_string(*editedCount).c_str() : "-", Column(model).c_str(),
                              Column(p.file).c_str());
            human.push_back(b);
        }
    }
    WriteLines(root + "/summary.csv", csv);
    WriteLines(root + "/summary.txt", human);
    Print(human);
    return 0;
}

// ---------------------------------------------------------------------------
// The merged SP3-d product.

// One object's table as its tessoma.sp3 and tessoma.json leave it: the
// last fitted observation and the predicted deviation from the summary.
orbitlib::Sp3Table ReadTable(const ObjectEntry& o, const std::string& path, const Json& summary) {
    orbitlib::Sp3Table t;
    t.object = o.object;
    t.vehicle = o.sp3.substr(o.sp3.size() - 3);
    t.origin = path;
    t.lines = ReadLines(path);
    if (const Json* fit = summary.Get("fit"))
        if (const auto last = fit->String("last_observation")) t.lastObservation = orbitlib::CalendarOfIso(*last);
    t.sigma3d = TableSigma(summary);
    return t;
}

int MergeCommand(const std::string& objectsFile, const std::string& root, const std::string& outName) {
    if (!SafeCharacters(outName))
        Fail("write", outName, 0,
             "the name of the merged file is a plain file name of letters, digits, '_', '-', '.' and '+' (no folder)",
             AccessDenied);
    const std::vector<ObjectEntry> objects = ReadObjects(objectsFile);
    std::vector<orbitlib::Sp3Table> tables;
    std::vector<std::string> leftOut;
    for (const ObjectEntry& o : objects) {
        const std::string folder = root + "/" + o.folder;
        const RunOutcome r = OutcomeOf(folder, "tessoma");
        const std::string sp3 = folder + "/tessoma.sp3";
        if (!r.status) {
            leftOut.push_back(o.object + " (no run finished)");
        } else if (*r.status != 0) {
            leftOut.push_back(o.object + " (exit status " + std::to_string(*r.status) + ")");
        } else if (!r.summary || !Exists(sp3)) {
            leftOut.push_back(o.object + " (no tessoma.sp3: see the notes of its tessoma.json)");
        } else {
            tables.push_back(ReadTable(o, sp3, *r.summary));
        }
    }
    std::vector<std::string> report;
    if (tables.empty()) {
        report.push_back("no " + outName + ": no object has a table");
    } else {
        orbitlib::MergedSp3 merged;
        try {
            merged = orbitlib::MergeSp3Tables(tables);
        } catch (const orbitlib::IoError& e) {
            Fail(e.Operation(), e.File(), e.Line(), e.Reason(), e.Code());
        }
        WriteLines(root + "/" + outName, merged.lines);
        report.push_back(outName + ": " + std::to_string(merged.objects) + " objects, " + std::to_string(merged.epochs) +
                         " epochs" + (merged.mixed ? ", systems mixed (file type M)" : ""));
    }
    if (!leftOut.empty()) {
        std::string text = "left out of " + outName + ":";
        for (const std::string& l : leftOut) text += " " + l + ";";
        text.pop_back();
        report.push_back(text);
    }
    Print(report);
    return 0;
}

// ---------------------------------------------------------------------------
// The day-boundary discontinuity: per object the difference of the TRS
// positions (tessoma.csv) of two consecutive days' tables at the first epoch
// of the later table that the earlier one also holds, the shared midnight.
// The tables' epochs are UTC (column utc) or GPS time (column gps), both
// days on the same scale.

struct CsvTable {
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> rows;
};

std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
        const char c = line[k];
        if (quoted) {
            if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') out.back() += '"', ++k;
            else if (c == '"') quoted = false;
            else out.back() += c;
        } else if (c == '"') quoted = true;
        else if (c == ',') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

CsvTable ReadCsv(const std::string& path) {
    const std::vector<std::string> lines = ReadLines(path);
    if (lines.empty()) Fail("read", path, 1, "no header line", ReadPastEnd);
    CsvTable t;
    t.names = SplitCsv(lines[0]);
    for (std::size_t k = 1; k < lines.size(); ++k)
        if (!lines[k].empty()) t.rows.push_back(SplitCsv(lines[k]));
    return t;
}

std::size_t ColumnOf(const CsvTable& t, const std::string& name, const std::string& path) {
    const auto it = std::find(t.names.begin(), t.names.end(), name);
    if (it == t.names.end()) Fail("read", path, 1, "no column " + name, InvalidFormat);
    return static_cast<std::size_t>(it - t.names.begin());
}

// The epoch column of a table of tessoma, named for its time system: "utc"
// or "gps".
std::string EpochColumn(const CsvTable& t, const std::string& path) {
    for (const char* name : {"utc", "gps"})
        if (std::find(t.names.begin(), t.names.end(), name) != t.names.end()) return name;
    Fail("read", path, 1, "no epoch column (utc or gps)", InvalidFormat);
}

double Coordinate(const std::vector<std::string>& row, std::size_t column, const std::string& path, long line) {
    if (column >= row.size()) Fail("read", path, line, "the row ends before its coordinates", InvalidFormat);
    const char* start = row[column].c_str();
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(start, &end);
    if (end == start || *end != '\0' || errno != 0 || !std::isfinite(v))
        Fail("read", path, line, "'" + row[column] + "' is no coordinate", InvalidFormat);
    return v;
}

int BoundaryCommand(const std::string& objectsFile, const std::string& before, const std::string& after) {
    const std::vector<ObjectEntry> objects = ReadObjects(objectsFile);
    double sum = 0, largest = -1;
    std::size_t count = 0;
    std::string largestObject, epoch;
    for (const ObjectEntry& o : objects) {
        const std::string a = before + "/" + o.folder, b = after + "/" + o.folder;
        const RunOutcome ra = OutcomeOf(a, "tessoma"), rb = OutcomeOf(b, "tessoma");
        if (!ra.status || *ra.status != 0 || !rb.status || *rb.status != 0) continue;
        if (!Exists(a + "/tessoma.csv") || !Exists(b + "/tessoma.csv")) continue;
        const CsvTable ta = ReadCsv(a + "/tessoma.csv"), tb = ReadCsv(b + "/tessoma.csv");
        // The epochs are matched as written: both tables on one scale.
        const std::string scaleA = EpochColumn(ta, a + "/tessoma.csv"), scaleB = EpochColumn(tb, b + "/tessoma.csv");
        if (scaleA != scaleB)
            Fail("read", b + "/tessoma.csv", 1,
                 "epochs in column '" + scaleB + "' where " + a + "/tessoma.csv has '" + scaleA +
                     "': the tables of two days compare on one time system",
                 InvalidFormat);
        const std::size_t ua = ColumnOf(ta, scaleA, a), ub = ColumnOf(tb, scaleB, b);
        std::map<std::string, std::size_t> rowsA;
        for (std::size_t k = 0; k < ta.rows.size(); ++k)
            if (ua < ta.rows[k].size()) rowsA.emplace(ta.rows[k][ua], k);
        for (std::size_t k = 0; k < tb.rows.size(); ++k) {
            if (ub >= tb.rows[k].size()) continue;
            const auto it = rowsA.find(tb.rows[k][ub]);
            if (it == rowsA.end()) continue;
            double d2 = 0;
            for (const char* axis : {"trs_x_km", "trs_y_km", "trs_z_km"}) {
                const double xa = Coordinate(ta.rows[it->second], ColumnOf(ta, axis, a), a + "/tessoma.csv",
                                             static_cast<long>(it->second) + 2);
                const double xb = Coordinate(tb.rows[k], ColumnOf(tb, axis, b), b + "/tessoma.csv",
                                             static_cast<long>(k) + 2);
                d2 += (xa - xb) * (xa - xb) * 1e6;
            }
            sum += d2;
            ++count;
            if (epoch.empty()) epoch = tb.rows[k][ub];
            if (std::sqrt(d2) > largest) largest = std::sqrt(d2), largestObject = o.object;
            break;
        }
    }
    char b[256];
    if (count == 0) {
        std::snprintf(b, sizeof b, "%s,%s,,0,,,", before.substr(before.find_last_of('/') + 1).c_str(),
                      after.substr(after.find_last_of('/') + 1).c_str());
    } else {
        std::snprintf(b, sizeof b, "%s,%s,%s,%zu,%.4f,%.4f,%s", before.substr(before.find_last_of('/') + 1).c_str(),
                      after.substr(after.find_last_of('/') + 1).c_str(), epoch.c_str(), count,
                      std::sqrt(sum / static_cast<double>(count)), largest, largestObject.c_str());
    }
    Print({b});
    return 0;
}

[[noreturn]] void Usage() {
    std::cerr << "usage: orbit_products objects [-n ERE] LIST | names [-n ERE] SP3FILE | days FIRST LAST |\n"
                 "       fill [--arc N] DATE FILE | summary [--day DAY] PROGRAM OBJECTS ROOT |\n"
                 "       merge OBJECTS ROOT FILE | boundary OBJECTS DAYDIR1 DAYDIR2\n";
    std::exit(2);
}

int Run(std::vector<std::string> args) {
    if (args.empty()) Usage();
    const std::string command = args.front();
    args.erase(args.begin());
    NameRule rule;
    std::string day;
    long arc = 1;
    while (!args.empty() && args.front().size() > 1 && args.front()[0] == '-') {
        if (args.front() == "-n" && args.size() >= 2) {
            try {
                rule.allowed = std::regex(args[1], std::regex::extended);
            } catch (const std::regex_error&) {
                Fail("read", "command line", 0, "the pattern '" + args[1] + "' is no extended regular expression",
                     InvalidFormat);
            }
            rule.allowedText = args[1];
        } else if (args.front() == "--day" && args.size() >= 2) {
            day = args[1];
        } else if (args.front() == "--arc" && args.size() >= 2) {
            char* end = nullptr;
            arc = std::strtol(args[1].c_str(), &end, 10);
            if (*end != '\0' || arc < 1 || arc > 31 || arc % 2 == 0)
                Fail("read", "command line", 0, "--arc " + args[1] + ": the arc is an odd number of days from 1 to 31",
                     InvalidFormat);
        } else {
            Usage();
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (command == "objects" && args.size() == 1) return ObjectsCommand(rule, args[0]);
    if (command == "names" && args.size() == 1) return NamesCommand(rule, args[0]);
    if (command == "days" && args.size() == 2) return DaysCommand(args[0], args[1]);
    if (command == "fill" && args.size() == 2) return FillCommand(args[0], args[1], arc);
    if (command == "summary" && args.size() == 3) return SummaryCommand(day, args[0], args[1], args[2]);
    if (command == "merge" && args.size() == 3) return MergeCommand(args[0], args[1], args[2]);
    if (command == "boundary" && args.size() == 3) return BoundaryCommand(args[0], args[1], args[2]);
    Usage();
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const Failure& f) {
        std::cout.flush();
        std::cerr << f.line << '\n';
        return f.code;
    } catch (const std::exception& e) {
        std::cerr << "orbit_products: stopped: " << e.what() << '\n';
        return 1;
    }
}
