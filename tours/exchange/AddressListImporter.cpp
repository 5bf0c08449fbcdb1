/*
 * Imports a FileMaker XML address list as POIs and writes a geocoded copy of it. The column roles
 * come first from the control file in the list's folder. The list is then copied to a temporary
 * file, which expat parses while ListParser streams the same bytes into a ".part" file. On the way
 * it inserts one FIELD before the end of METADATA and one COL before the end of each ROW. Each row
 * is placed from its geocode column or through the geocoder and passed to the sink, and the
 * ".part" file takes the geocoded name only when parsing and writing both succeeded.
 */
#include "tours/exchange/AddressListImporter.h"

#include <expat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "geo/GeoUnits.h"
#include "platform/core/Paths.h"
#include "tours/exchange/XmlStreamReader.h"

namespace trek {

namespace {

// Atomic, so setting the pointer on one thread and reading it on another is not a data race.
std::atomic<AddressGeocoder*> g_geocoder{nullptr};

// Strips spaces, tabs, CR and LF from both ends, e.g. "  Bonn \r\n" gives "Bonn"; text made only
// of blanks gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const char* blanks = " \t\r\n";
    size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Splits on ';', trims each piece and skips empty ones, so "Strasse;PLZ;Ort;" adds three names and
// " ; Ort" adds one.
void AddNames(std::vector<std::string>& out, std::string_view list) {
    while (!list.empty()) {
        size_t end = list.find(';');
        std::string_view name = Trimmed(list.substr(0, end));
        if (!name.empty()) out.emplace_back(name);
        // Without a further ';' the rest is emptied, which ends the loop; a trailing ';' also
        // leaves an empty rest.
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
}

// geocode.xml: an element per role whose text is a field name.
class ControlHandler : public XmlHandler {
public:
    // Filled as leaf elements end: gcaddress adds to the list, the other roles are overwritten, so
    // the last occurrence wins.
    GeocodeRoles roles;
    // Every start overwrites leaf_, so a parent's end later finds a different or cleared name and
    // is not taken for a field.
    void startElement(std::string_view name, const char**) override {
        text_.clear();
        leaf_ = name;
    }
    void endElement(std::string_view name) override {
        // Only elements without children name fields (the root may be called "geocode" too).
        const bool leaf = leaf_ == name;
        // Cleared so that the enclosing element, ending next, does not match.
        leaf_.clear();
        if (!leaf) return;
        const std::string_view text = Trimmed(text_);
        if (name == "gcaddress") AddNames(roles.address, text);
        else if (name == "gcname") roles.name = text;
        else if (name == "category") roles.category = text;
        else if (name == "geocode") roles.geocode = text;
        text_.clear();
    }
    void characters(std::string_view text) override {
        // Stops appending once 4096 bytes are held, so the stored text can pass that only by the
        // last chunk.
        if (text_.size() < 4096) text_.append(text);
    }

private:
    std::string text_;
    std::string leaf_;
};

// "%lf%,%lf%": latitude, longitude; both must be non-zero.
std::optional<GeocodedPosition> ColumnPosition(std::string_view text) {
    // pos is the cursor shared with ScanDouble; the comma check below reads from wherever the
    // latitude ended.
    size_t pos = 0;
    double lat, lon;
    if (!ScanDouble(text, pos, lat)) return std::nullopt;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t')) ++pos;
    if (pos >= text.size() || text[pos] != ',') return std::nullopt;
    ++pos;
    if (!ScanDouble(text, pos, lon)) return std::nullopt;
    // Zero in either coordinate is refused, so an empty or zeroed cell never places a POI at 0, 0;
    // e.g. "48.1, 11.5" passes, "48.1, 0" does not.
    if (lat == 0 || lon == 0 || !std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 90 ||
        std::fabs(lon) > 180)
        return std::nullopt;
    GeocodedPosition p;
    // The conversion to import units can refuse a value, which also yields no position.
    if (!DegreesToImportUnits(lat, p.lat) || !DegreesToImportUnits(lon, p.lon)) return std::nullopt;
    return p;
}

// Text between markup, as written into the copy.
std::string XmlText(std::string_view text) {
    // Escapes & < > and the double quote, so the result fits both element text and the
    // double-quoted NAME attribute written below.
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Walks the list with expat and writes the copy as it goes: the bytes of the
// list pass through unchanged, with the added field after the metadata and
// the added column at the end of every row.
class ListParser {
public:
    ListParser(const GeocodeRoles& roles, AddressGeocoder* geocoder, ImportSink& sink, std::FILE* copyFrom,
               std::FILE* out)
        : roles_(roles), geocoder_(geocoder), sink_(sink), copyFrom_(copyFrom), out_(out) {}

    // Counts for the whole run, copied into the importer when parsing ends; writeFailed stays true
    // once any write fell short.
    long fromColumn = 0, geocoded = 0, notFound = 0, pois = 0;
    int requests = 0;
    bool writeFailed = false;

    // Static trampolines, because expat takes plain function pointers and hands back the parser
    // object as user data.
    static void onStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        static_cast<ListParser*>(self)->start(name, attributes);
    }
    static void onEnd(void* self, const XML_Char* name) { static_cast<ListParser*>(self)->end(name); }
    static void onText(void* self, const XML_Char* text, int length) {
        auto* p = static_cast<ListParser*>(self);
        // Only text inside a DATA element is kept, and only up to the description capacity.
        if (p->inData_ && p->data_.size() < kImportDescriptionCapacity) p->data_.append(text, size_t(length));
    }

    void attach(XML_Parser parser) { parser_ = parser; }

    // The bytes of the list up to `offset` go to the copy.
    void copyTo(uint64_t offset) {
        char buffer[65536];
        // copied_ is how far the copy has reached, so an offset already passed writes nothing; a
        // short read (end of file or error) stops the loop.
        while (copied_ < offset) {
            size_t n = std::fread(buffer, 1, std::min<uint64_t>(sizeof buffer, offset - copied_), copyFrom_);
            if (n == 0) break;
            if (std::fwrite(buffer, 1, n, out_) != n) writeFailed = true;
            copied_ += n;
        }
    }
    // UINT64_MAX copies until fread returns nothing, i.e. to the end of the file.
    void copyRest() { copyTo(UINT64_MAX); }
    void write(const std::string& text) {
        if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) writeFailed = true;
    }

private:
    // FIELD names are recorded in order, with "" for a missing NAME so that field i still lines up
    // with COL i of each row.
    void start(std::string_view name, const char** attributes) {
        if (name == "METADATA") {
            inMetadata_ = true;
        } else if (name == "FIELD" && inMetadata_) {
            const char* field = FindXmlAttribute(attributes, "NAME");
            fields_.emplace_back(field ? field : "");
        } else if (name == "ROW") {
            inRow_ = true;
            row_.clear();
        } else if (name == "COL" && inRow_) {
            row_.emplace_back();
        } else if (name == "DATA" && inRow_ && !row_.empty()) {
            inData_ = true;
            data_.clear();
        }
    }

    void end(std::string_view name) {
        if (name == "METADATA" && inMetadata_) {
            inMetadata_ = false;
            // The byte index is where the end tag of METADATA starts, so the copy stops just
            // before it and the added FIELD becomes the last field.
            copyTo(uint64_t(XML_GetCurrentByteIndex(parser_)));
            const std::string field = roles_.geocode.empty() ? std::string("geocode") : roles_.geocode;
            write("<FIELD EMPTYOK=\"YES\" MAXREPEAT=\"1\" NAME=\"" + XmlText(field) + "\" TYPE=\"TEXT\"/>");
        } else if (name == "DATA" && inData_) {
            inData_ = false;
            std::string& cell = row_.back();
            // A repeating field: its values one a line.
            if (!cell.empty()) cell += "\r\n";
            cell += Trimmed(data_);
        } else if (name == "ROW" && inRow_) {
            inRow_ = false;
            copyTo(uint64_t(XML_GetCurrentByteIndex(parser_)));
            row();
        }
    }

    // The first column of the field; "" when the field or the column is missing.
    std::string cell(const std::string& field) const {
        // An empty role names no column, so fields recorded with an empty NAME never match it.
        if (field.empty()) return {};
        for (size_t i = 0; i < fields_.size() && i < row_.size(); ++i)
            if (fields_[i] == field) return row_[i];
        return {};
    }

    // An unset role is "", so fields without a NAME count as roles as well and stay out of the
    // description.
    bool isRole(const std::string& field) const {
        if (field == roles_.name || field == roles_.category || field == roles_.geocode) return true;
        for (const std::string& a : roles_.address)
            if (a == field) return true;
        return false;
    }

    void row() {
        std::string address;
        // Address parts are joined in role order and empty ones skipped: "Hauptstr. 1", "", "Bonn"
        // gives "Hauptstr. 1, Bonn".
        for (const std::string& field : roles_.address) {
            std::string part(Trimmed(cell(field)));
            if (part.empty()) continue;
            if (!address.empty()) address += ", ";
            address += part;
        }
        // Every column named as the geocode field counts: a list geocoded before
        // carries the added column besides its own.
        std::optional<GeocodedPosition> position;
        // The first geocode column that parses wins; later ones are not read.
        for (size_t i = 0; i < fields_.size() && i < row_.size() && !position && !roles_.geocode.empty(); ++i)
            if (fields_[i] == roles_.geocode) position = ColumnPosition(row_[i]);
        if (position) {
            ++fromColumn;
        } else if (!address.empty() && geocoder_) {
            ++requests;
            position = geocoder_->geocode(address);
            if (position) ++geocoded;
        }
        if (!position) {
            // No POI at all rather than one at 0, 0; the user is told how many.
            ++notFound;
            // An empty cell still goes in, so the row keeps as many columns as the metadata has
            // fields.
            write("<COL><DATA></DATA></COL>");
            return;
        }
        // Written with %f as "latitude, longitude", e.g. "48.137000, 11.575000", which
        // ColumnPosition reads back when the copy is imported again.
        char column[96];
        std::snprintf(column, sizeof column, "<COL><DATA>%f, %f</DATA></COL>", position->lat * geo::kDegreesPerUnit,
                      position->lon * geo::kDegreesPerUnit);
        write(column);

        ImportPoi poi;
        // The name falls back to the address, and the symbol to "!", when their role columns are
        // empty or unset.
        AppendBounded(poi.name, Trimmed(cell(roles_.name)), kImportNameCapacity);
        if (poi.name.empty()) AppendBounded(poi.name, address, kImportNameCapacity);
        AppendBounded(poi.symbol, Trimmed(cell(roles_.category)), kImportSymbolCapacity);
        if (poi.symbol.empty()) poi.symbol = "!";
        poi.waypoint = true;
        // The description starts with the address and adds a "field: value" line, separated by
        // CRLF, for each non-empty column that is not a role.
        std::string description = address;
        for (size_t i = 0; i < fields_.size() && i < row_.size(); ++i) {
            if (row_[i].empty() || isRole(fields_[i])) continue;
            if (!description.empty()) description += "\r\n";
            description += fields_[i] + ": " + row_[i];
        }
        AppendBounded(poi.description, description, kImportDescriptionCapacity);
        ImportPoint point;
        point.lon = position->lon;
        point.lat = position->lat;
        point.altitude = position->altitude;
        sink_.poi(point, poi);
        ++pois;
    }

    // Held by reference: the roles must outlive the parser, which run ensures by keeping both
    // locals in one scope.
    const GeocodeRoles& roles_;
    AddressGeocoder* geocoder_;
    ImportSink& sink_;
    std::FILE* copyFrom_;
    std::FILE* out_;
    // Set by attach before parsing; end() needs it for the current byte index.
    XML_Parser parser_ = nullptr;
    uint64_t copied_ = 0;
    std::vector<std::string> fields_;
    std::vector<std::string> row_;
    std::string data_;
    bool inMetadata_ = false, inRow_ = false, inData_ = false;
};

// Overwrites an existing file, so a temporary copy left by an earlier run is replaced; true only
// when no error was reported.
bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

void SetAddressGeocoder(AddressGeocoder* geocoder) { g_geocoder = geocoder; }
AddressGeocoder* CurrentAddressGeocoder() { return g_geocoder; }

std::string AddressListImporter::geocodedPathFor(const std::string& source) {
    return platform::PathWithoutExtension(source) + "_geocoded.xml";
}
std::string AddressListImporter::temporaryPathFor(const std::string& source) {
    return platform::PathWithoutExtension(source) + "_tmp.xml";
}

AddressListImporter::AddressListImporter(std::string sourcePath, AddressGeocoder* geocoder)
    : source_(std::move(sourcePath)), geocoder_(geocoder) {}

ImportOutcome AddressListImporter::run(InputSource&, ImportSink& sink, ProgressMeter* progress) {
    ImportOutcome outcome;
    // Returns a copy of outcome, so the counts and notice set before a failure stay in what is
    // returned.
    auto fail = [&](std::string text, const char* caption) {
        outcome.ok = false;
        outcome.error = std::move(text);
        outcome.errorCaption = caption;
        return outcome;
    };

    // 1. The roles of the columns.
    std::string folder = platform::PathFolder(source_);
    // A bare file name has no folder, and the control file is then looked for in the current
    // directory.
    if (folder.empty()) folder = ".";
    FileInput control;
    if (!control.open(platform::PathJoin(folder, kGeocodeControlFile))) return fail(folder, "No geocode.xml!");
    ControlHandler roles;
    if (auto error = XmlStreamReader().parse(control, roles)) return fail(XmlErrorMessage("Error gcXML file!", *error), "XML Import");
    // When the control file names no address fields, the default columns are used.
    if (roles.roles.address.empty()) AddNames(roles.roles.address, kDefaultAddressColumns);

    // 2. The list is read from a copy; the output is written under a temporary
    // name and takes its place only when complete.
    const std::string temporary = temporaryPathFor(source_);
    const std::string output = geocodedPathFor(source_);
    const std::string partial = output + ".part";
    if (!CopyFile(source_, temporary)) return fail(temporary, "Error creating...");
    FileInput input;
    // Two independent readers of the temporary copy, both from offset 0: FileInput feeds expat,
    // and copyFrom supplies the raw bytes, so expat's byte index is also an offset into copyFrom.
    std::FILE* copyFrom = std::fopen(temporary.c_str(), "rb");
    std::FILE* out = std::fopen(partial.c_str(), "wb");
    if (!input.open(temporary) || !copyFrom || !out) {
        if (copyFrom) std::fclose(copyFrom);
        if (out) std::fclose(out);
        std::remove(temporary.c_str());
        std::remove(partial.c_str());
        // Names the geocoded output when the ".part" file could not be opened, otherwise the
        // temporary copy.
        return fail(out ? temporary : output, "Error creating...");
    }

    // 3. and 4. The rows.
    ListParser list(roles.roles, geocoder_, sink, copyFrom, out);
    // A null encoding lets expat follow the document's own declaration.
    XML_Parser parser = XML_ParserCreate(nullptr);
    list.attach(parser);
    XML_SetUserData(parser, &list);
    XML_SetElementHandler(parser, ListParser::onStart, ListParser::onEnd);
    XML_SetCharacterDataHandler(parser, ListParser::onText);
    std::optional<XmlError> error;
    for (;;) {
        // Expat hands out its own buffer, which the input fills; a read of zero bytes marks the
        // final call, after which the loop ends.
        void* buffer = XML_GetBuffer(parser, static_cast<int>(XmlStreamReader::kChunkBytes));
        if (!buffer) break;
        long n = input.read(static_cast<char*>(buffer), XmlStreamReader::kChunkBytes);
        // A read error is taken as the end of the input.
        if (n < 0) n = 0;
        if (XML_ParseBuffer(parser, static_cast<int>(n), n == 0) == XML_STATUS_ERROR) {
            XmlError e;
            e.line = static_cast<int>(XML_GetCurrentLineNumber(parser));
            e.column = static_cast<int>(XML_GetCurrentColumnNumber(parser));
            e.code = static_cast<int>(XML_GetErrorCode(parser));
            const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(parser));
            e.text = text ? text : "";
            error = e;
            break;
        }
        if (progress) progress->update(input.position(), input.size());
        if (n == 0) break;
    }
    XML_ParserFree(parser);

    // 5. The rest, and the copy takes its name.
    if (!error) list.copyRest();
    std::fclose(copyFrom);
    // fclose is checked, since buffered data can still fail to reach the disk when the file is
    // closed.
    const bool written = std::fclose(out) == 0 && !list.writeFailed;
    input.close();
    std::remove(temporary.c_str());
    if (!error && written) {
        std::rename(partial.c_str(), output.c_str());
    } else {
        std::remove(partial.c_str());
    }

    // The counts are kept even when the run fails, so the importer still reports what happened.
    fromColumn_ = list.fromColumn;
    geocoded_ = list.geocoded;
    notFound_ = list.notFound;
    requests_ = list.requests;
    outcome.waypoints = list.pois;
    if (list.notFound > 0) {
        char text[160];
        // One miss reads "1 address not found", three read "3 addresses not found".
        std::snprintf(text, sizeof text, "%ld address%s not found: no POI, empty coordinates in %s.", list.notFound,
                      list.notFound == 1 ? "" : "es", platform::PathFileName(output).c_str());
        outcome.notice = text;
        outcome.noticeCaption = "XML Import";
    }
    // A parse error is reported before a write error, and the notice built above stays in the
    // returned outcome.
    if (error) return fail(XmlErrorMessage("Error XML file!", *error), "XML Import");
    if (!written) return fail(output, "Error creating...");
    return outcome;
}

}  // namespace trek
