/*
 * Reads text formats line by line, and the OV2 binary format record by record, into an ImportSink,
 * counting what it hands over in an ImportOutcome. The CSV, TXT and TAB readers share LineReader,
 * skip lines that start with '#', decode each line's 8-bit text, and pick fields apart with the
 * scanf-like helpers below together with ScanDouble and ScanInt. Every coordinate goes through
 * DegreesToImportUnits, and a line or record it rejects is dropped without ending the run.
 * Progress is reported after each line or record. A CSV header line, if present, fixes the column
 * layout for all later lines, and a "# segment" line in TXT flags the next track point.
 */
#include "tours/exchange/TextImporters.h"

#include <cctype>
#include <cstring>

#include "platform/core/Text.h"
#include "tours/exchange/ExchangeTime.h"

namespace trek {

namespace {

// "%[set]": one or more characters of `set` (no blanks skipped).
bool ScanSet(std::string_view text, size_t& pos, std::string_view set, std::string* out = nullptr) {
    // pos moves past every matching character, and out is assigned even when nothing matched.
    // Example: "12, 5" with pos 2 and kSeparators leaves pos at 4 and returns true.
    size_t start = pos;
    while (pos < text.size() && set.find(text[pos]) != std::string_view::npos) ++pos;
    if (out) out->assign(text.substr(start, pos - start));
    return pos > start;
}

// "%[^set]": one or more characters not in `set`.
bool ScanNotSet(std::string_view text, size_t& pos, std::string_view set, std::string* out = nullptr) {
    size_t start = pos;
    while (pos < text.size() && set.find(text[pos]) == std::string_view::npos) ++pos;
    if (out) out->assign(text.substr(start, pos - start));
    return pos > start;
}

// The blank is in the set, so "8.5 47.3" and "8.5, 47.3" split the same way. Tab is not in the
// set.
constexpr std::string_view kSeparators = ",;:/ ";

// Only spaces and tabs are stripped, so CR and LF stay; SplitCsvFields drops those itself.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Cut to `capacity` bytes between two characters.
std::string Bounded(std::string_view text, size_t capacity) {
    std::string out;
    AppendBounded(out, text, capacity);
    return out;
}

void ReportLines(ProgressMeter* progress, const LineReader& lines, const InputSource& input) {
    // Progress is measured in bytes taken from the input against its total size.
    if (progress) progress->update(lines.consumed(), input.size());
}

}  // namespace

void SplitCsvName(std::string_view text, std::string& name, std::string& description) {
    text = Trim(text);
    description.clear();
    // The leading bracket group is read first and the trailing one second, which sets the order of
    // the description parts.
    if (text.size() >= 2 && text.front() == '[') {
        size_t close = text.find(']');
        if (close != std::string_view::npos) {
            description.append(text.substr(1, close - 1)).append("\r\n");
            text = Trim(text.substr(close + 1));
        }
    }
    if (text.size() >= 2 && text.back() == ']') {
        size_t open = text.rfind('[');
        if (open != std::string_view::npos) {
            description.append(text.substr(open + 1, text.size() - open - 2)).append("\r\n");
            text = Trim(text.substr(0, open));
        }
    }
    // npos is the largest size_t, so min picks whichever of a double blank or "; " comes first.
    // Example: "Hut  open daily" gives name "Hut" and description "open daily".
    size_t cut = std::min(text.find("  "), text.find("; "));
    if (cut != std::string_view::npos) {
        description.append(Trim(text.substr(cut)));
        text = text.substr(0, cut);
    }
    name.assign(Trim(text));
}

namespace {

// The columns a CSV header names, a row per column kind with the names that
// writers use for it (compared without case).
struct CsvColumnRow {
    // The member pointer says which CsvColumns field this row fills. Unused slots of names stay
    // empty and are skipped when matching.
    int CsvColumns::*column;
    std::string_view names[5];
};
constexpr CsvColumnRow kCsvColumnNames[] = {
    {&CsvColumns::lat, {"lat", "latitude"}},
    {&CsvColumns::lon, {"lon", "lng", "long", "longitude"}},
    {&CsvColumns::name, {"name", "title", "label"}},
    {&CsvColumns::description, {"desc", "description", "comment", "cmt", "notes"}},
    {&CsvColumns::elevation, {"ele", "elevation", "alt", "altitude"}},
    {&CsvColumns::symbol, {"sym", "symbol"}},
};

bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> SplitCsvFields(std::string_view line, char separator) {
    // Starts with one field, so an empty line yields one empty field and n separators yield n+1
    // fields.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Example: a,"b,""c""",d yields a, then b,"c", then d. The outer quotes are dropped
            // and the doubled ones become one quote.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                fields.back() += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == separator && !quoted) {
            fields.emplace_back();
        } else if (c != '\r' && c != '\n') {
            fields.back() += c;
        }
    }
    for (std::string& f : fields) f = std::string(Trim(f));
    return fields;
}

std::optional<CsvColumns> ReadCsvHeader(std::string_view line) {
    line = Trim(line);
    // A row of numbers is data, not a header.
    if (line.empty() || line[0] == '-' || line[0] == '+' || line[0] == '.' || (line[0] >= '0' && line[0] <= '9'))
        return std::nullopt;
    CsvColumns columns;
    // The first of comma, semicolon and tab that occurs is used, in that order, so a line holding
    // both ',' and ';' splits at ','. With none of them the default ',' stays.
    for (char separator : {',', ';', '\t'}) {
        if (line.find(separator) == std::string_view::npos) continue;
        columns.separator = separator;
        break;
    }
    const std::vector<std::string> fields = SplitCsvFields(line, columns.separator);
    for (size_t i = 0; i < fields.size(); ++i) {
        for (const CsvColumnRow& row : kCsvColumnNames) {
            for (std::string_view name : row.names) {
                // The < 0 test keeps the first column a kind matches. In "lat,lon,lat" latitude
                // stays column 0.
                if (!name.empty() && SameWord(fields[i], name) && columns.*row.column < 0) columns.*row.column = int(i);
            }
        }
    }
    // Without both coordinates the line is not a header, and the file is read by position instead.
    if (columns.lat < 0 || columns.lon < 0) return std::nullopt;
    return columns;
}

ImportOutcome CsvImporter::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    ImportOutcome outcome;
    LineReader lines(input);
    std::string raw;
    bool first = true;
    std::optional<CsvColumns> header;
    while (lines.next(raw)) {
        ReportLines(progress, lines, input);
        // Comment lines are skipped before the first-line test, so a header may come after them.
        if (!raw.empty() && raw[0] == '#') continue;
        std::string line = platform::Decode8BitText(raw);
        // A first line that names the columns says where everything is; without
        // one the columns are longitude, latitude, name.
        if (first) {
            // Only the first non-comment line can be a header. After one is found, every later
            // line goes through readHeaderRow, and a row it rejects is not counted.
            first = false;
            header = ReadCsvHeader(line);
            if (header) continue;
        }
        if (header) {
            if (readHeaderRow(line, *header, sink)) ++outcome.waypoints;
            continue;
        }
        std::string_view text = line;
        size_t pos = 0;
        double lon = 0, lat = 0;
        // Without a header, longitude comes before latitude, separated by one or more of
        // kSeparators. A line that fails here is skipped.
        if (!ScanDouble(text, pos, lon) || !ScanSet(text, pos, kSeparators) || !ScanDouble(text, pos, lat)) continue;
        ImportPoint point;
        if (!DegreesToImportUnits(lon, point.lon) || !DegreesToImportUnits(lat, point.lat)) continue;
        std::string nameText;
        // Skips separators and an opening quote, then takes text up to the next separator or
        // quote. Blanks stay in the name, but a comma ends it. Example: 8.5,47.3,"Hut A [open]"
        // gives nameText "Hut A [open]", then name "Hut A" and description "open\r\n".
        if (ScanSet(text, pos, ",;:/ \"")) ScanNotSet(text, pos, ",;:/\"", &nameText);
        ImportPoi poi;
        poi.symbol = symbol_;
        SplitCsvName(nameText, poi.name, poi.description);
        poi.name = Bounded(poi.name, kImportNameCapacity);
        poi.description = Bounded(poi.description, kImportDescriptionCapacity);
        sink.poi(point, poi);
        ++outcome.waypoints;
    }
    return outcome;
}

bool CsvImporter::readHeaderRow(std::string_view line, const CsvColumns& columns, ImportSink& sink) {
    const std::vector<std::string> fields = SplitCsvFields(line, columns.separator);
    // A column the header lacks, or a row too short for it, reads as empty. For latitude or
    // longitude that makes ScanDouble fail and rejects the row.
    auto field = [&](int column) -> std::string_view {
        return column >= 0 && size_t(column) < fields.size() ? std::string_view(fields[size_t(column)]) : std::string_view();
    };
    double lat = 0, lon = 0;
    // Separate cursors are needed because each field is scanned from its own start.
    size_t p = 0, q = 0;
    if (!ScanDouble(field(columns.lat), p, lat) || !ScanDouble(field(columns.lon), q, lon)) return false;
    ImportPoint point;
    if (!DegreesToImportUnits(lon, point.lon) || !DegreesToImportUnits(lat, point.lat)) return false;
    double ele = 0;
    size_t e = 0;
    // Elevation is optional: if it is missing or unreadable, the point keeps its default altitude.
    if (columns.elevation >= 0 && ScanDouble(field(columns.elevation), e, ele)) point.altitude = MetresToCentimetres(ele);
    ImportPoi poi;
    // An empty symbol cell falls back to the importer's symbol.
    poi.symbol = field(columns.symbol).empty() ? symbol_ : std::string(field(columns.symbol));
    poi.name = Bounded(field(columns.name), kImportNameCapacity);
    poi.description = Bounded(field(columns.description), kImportDescriptionCapacity);
    sink.poi(point, poi);
    return true;
}

namespace {

// Forward reading of a binary input with a small buffer.
class ByteReader {
public:
    explicit ByteReader(InputSource& input) : input_(input) {}
    bool byte(uint8_t& b) {
        // The buffer is refilled only when drained. offset_ counts bytes handed out and drives the
        // progress display.
        if (pos_ == end_ && !fill()) return false;
        b = static_cast<uint8_t>(buffer_[pos_++]);
        ++offset_;
        return true;
    }
    bool word(uint32_t& w) {
        uint8_t b[4];
        for (uint8_t& x : b) {
            if (!byte(x)) return false;
        }
        // Little-endian: b[0] is the lowest byte, so bytes 10 27 00 00 (hex) give 10000. b[3] is
        // widened before the 24-bit shift so that shift happens in unsigned arithmetic.
        w = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
        return true;
    }
    bool skip(uint64_t n) {
        while (n > 0) {
            if (pos_ == end_ && !fill()) return false;
            // Skipped bytes are passed over in the buffer, not copied. If input ends midway,
            // offset_ keeps the part already skipped.
            size_t take = static_cast<size_t>(std::min<uint64_t>(n, end_ - pos_));
            pos_ += take;
            offset_ += take;
            n -= take;
        }
        return true;
    }
    uint64_t offset() const { return offset_; }

private:
    bool fill() {
        long got = input_.read(buffer_, sizeof buffer_);
        // A read of 0 or less counts as end of input.
        if (got <= 0) return false;
        pos_ = 0;
        end_ = static_cast<size_t>(got);
        return true;
    }
    InputSource& input_;
    char buffer_[65536];
    size_t pos_ = 0, end_ = 0;
    uint64_t offset_ = 0;
};

}  // namespace

ImportOutcome Ov2Importer::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    ImportOutcome outcome;
    ByteReader in(input);
    // runStart is called once, before any record.
    sink.runStart();
    uint8_t type = 0;
    while (in.byte(type)) {
        if (progress) progress->update(in.offset(), input.size());
        uint32_t length = 0;
        if (type == 0) {
            // Deleted record: its length counts the type byte and the length word.
            if (!in.word(length) || length < 5 || !in.skip(length - 5)) break;
        } else if (type == 1) {
            // Type 1 records are passed over as a fixed 20 bytes after the type byte.
            if (!in.skip(20)) break;
        } else if (type == 2 || type == 3) {
            uint32_t lon = 0, lat = 0;
            // The type byte plus three words make 13 header bytes; the rest of length holds the
            // name. Any short read or a too-small length ends the import.
            if (!in.word(length) || !in.word(lon) || !in.word(lat) || length < 13) break;
            std::string name;
            uint32_t left = length - 13;
            uint8_t b = 0;
            bool complete = true;
            // The name ends at a NUL or at the record end. Bytes beyond kImportNameCapacity are
            // consumed but not kept, and bytes after the NUL are skipped at 398.
            while (left > 0) {
                if (!in.byte(b)) {
                    complete = false;
                    break;
                }
                --left;
                if (b == 0) break;
                if (name.size() < kImportNameCapacity) name.push_back(static_cast<char>(b));
            }
            if (!complete || !in.skip(left)) break;
            ImportPoint point;
            // Coordinates are signed hundred-thousandths of a degree: 850000 gives 8.5 and -850000
            // gives -8.5. Out-of-range values skip only this record.
            if (!DegreesToImportUnits(static_cast<int32_t>(lon) * 1e-5, point.lon) ||
                !DegreesToImportUnits(static_cast<int32_t>(lat) * 1e-5, point.lat))
                continue;
            point.time = now_;
            // The decoded text may be longer than the bytes: bound it after decoding.
            ImportPoi poi{symbol_, Bounded(platform::Decode8BitText(name), kImportNameCapacity), "", true};
            sink.poi(point, poi);
            ++outcome.waypoints;
        }
        // Any other byte is not a record start; the next byte is read as a type.
    }
    return outcome;
}

TxtLine ParseTxtLine(std::string_view text) {
    TxtLine line;
    double values[4] = {0, 0, 0, 0};
    long date[6] = {0, 0, 0, 0, 0, 0};
    size_t pos = 0;
    // n aliases line.fields, so every counted field lands directly in the result.
    int& n = line.fields;
    // Each numeric field is followed by a separator, and both count, as with scanf.
    auto field = [&](auto scan) {
        // Example: "47.1, 8.2, 512, 3.5" counts 7, because the speed has no separator after it.
        // Four values and six date parts, each with its separator, make 20. A line that ends right
        // after the seconds counts 19.
        if (!scan()) return false;
        ++n;
        if (!ScanSet(text, pos, kSeparators)) return false;
        ++n;
        return true;
    };
    bool more = true;
    // Our export writes "-" for an altitude nobody measured.
    bool noAltitude = false;
    auto unknownAltitude = [&] {
        // Only a lone '-' followed by a separator or the line end counts here, so "-12.5" is still
        // read as a negative altitude.
        if (pos >= text.size() || text[pos] != '-') return false;
        if (pos + 1 < text.size() && kSeparators.find(text[pos + 1]) == std::string_view::npos) return false;
        ++pos;
        return noAltitude = true;
    };
    // The unknownAltitude check applies only to the third value, the altitude.
    for (int i = 0; i < 4 && more; ++i)
        more = field([&] { return (i == 2 && unknownAltitude()) || ScanDouble(text, pos, values[i]); });
    // '/' and ':' are in kSeparators, so "Y/M/D, h:m:s" reads as six integers.
    for (int i = 0; i < 6 && more; ++i) more = field([&] { return ScanInt(text, pos, date[i]); });
    // After the seconds: symbol, name, and the rest of the line as description.
    std::string symbol, name;
    // Symbol and name stop at , ; : or / but not at blanks. The description takes the rest of the
    // line verbatim.
    if (more && ScanNotSet(text, pos, ",;:/", &symbol)) {
        ++n;
        if (ScanSet(text, pos, kSeparators)) {
            ++n;
            if (ScanNotSet(text, pos, ",;:/", &name)) {
                ++n;
                if (ScanSet(text, pos, kSeparators)) line.poi.description.assign(text.substr(pos));
            }
        }
    }
    // Zero means not even the latitude was read.
    if (n == 0) return line;
    // TXT puts latitude first, unlike CSV. If the conversion fails, fields is set to 0 so the
    // caller skips the line.
    bool ok = DegreesToImportUnits(values[0], line.point.lat);
    ok = ok && DegreesToImportUnits(values[1], line.point.lon);
    if (!ok) {
        line.fields = 0;
        return line;
    }
    line.point.altitude = noAltitude ? kImportNoAltitude : MetresToCentimetres(values[2]);
    line.point.speed = KmhToTenths(values[3]);
    // A count of 19 or more means all six date parts were read. A date toTourTime cannot convert
    // leaves time 0.
    if (n >= 19) {
        ExchangeTime t{static_cast<int>(date[0]), static_cast<int>(date[1]), static_cast<int>(date[2]),
                       static_cast<int>(date[3]), static_cast<int>(date[4]), static_cast<int>(date[5])};
        line.point.time = t.toTourTime().value_or(0);
    }
    // Only the symbol is bounded here; TxtImporter bounds name and description, and only for POIs.
    line.poi.symbol = Bounded(symbol, kImportSymbolCapacity);
    line.poi.name = name;
    line.poi.waypoint = false;
    return line;
}

ImportOutcome TxtImporter::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    ImportOutcome outcome;
    LineReader lines(input);
    std::string raw;
    // The flag is set by a "# segment" line and consumed by the next track point. A POI line in
    // between does not clear it.
    bool segmentPending = false;
    while (lines.next(raw)) {
        ReportLines(progress, lines, input);
        if (!raw.empty() && raw[0] == '#') {
            // Our export marks the start of each further track segment this way;
            // readers that skip comment lines simply see one segment.
            if (raw == "# segment") segmentPending = true;
            continue;
        }
        TxtLine line = ParseTxtLine(platform::Decode8BitText(raw));
        if (line.fields == 0) continue;
        // More than 19 fields means a separator followed the seconds, so the line carries POI
        // columns; anything shorter is a track point.
        if (line.fields > 19) {
            if (line.fields < 22) line.poi.name.clear();
            line.poi.name = Bounded(line.poi.name, kImportNameCapacity);
            line.poi.description = Bounded(line.poi.description, kImportDescriptionCapacity);
            sink.poi(line.point, line.poi);
            ++outcome.waypoints;
        } else {
            sink.trackPoint(line.point, segmentPending);
            segmentPending = false;
            ++outcome.trackPoints;
        }
    }
    return outcome;
}

ImportOutcome TabImporter::run(InputSource& input, ImportSink& sink, ProgressMeter* progress) {
    ImportOutcome outcome;
    LineReader lines(input);
    std::string raw;
    while (lines.next(raw)) {
        ReportLines(progress, lines, input);
        if (raw.empty() || raw[0] == '#') continue;
        std::string line = platform::Decode8BitText(raw);
        std::string_view rest = line;
        ImportPoi poi;
        // Every POI of this format gets the symbol "Hut".
        poi.symbol = "Hut";
        double coordinates[2];
        int found = 0;
        bool first = true;
        while (true) {
            size_t tab = rest.find('\t');
            // Each tab-separated field is trimmed. The last field runs to the line end.
            std::string_view field = Trim(rest.substr(0, tab));
            size_t pos = 0;
            double value = 0;
            // The first field is always the name, even if it is a number.
            if (first) {
                AppendBounded(poi.name, field, kImportNameCapacity);
            } else if (found < 2 && ScanDouble(field, pos, value) && pos == field.size()) {
                coordinates[found++] = value;
            } else if (!field.empty()) {
                if (!poi.description.empty()) AppendBounded(poi.description, "\r\n", kImportDescriptionCapacity);
                AppendBounded(poi.description, field, kImportDescriptionCapacity);
            }
            first = false;
            if (tab == std::string_view::npos) break;
            rest.remove_prefix(tab + 1);
        }
        ImportPoint point;
        // The found < 2 test comes first, so coordinates is read only once both entries are set.
        if (found < 2 || !DegreesToImportUnits(coordinates[0], point.lat) ||
            !DegreesToImportUnits(coordinates[1], point.lon))
            continue;
        sink.poi(point, poi);
        ++outcome.waypoints;
    }
    return outcome;
}

}  // namespace trek
