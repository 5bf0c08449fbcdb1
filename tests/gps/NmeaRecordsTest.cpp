// Reading sentences into records, compared whole: the shapes of real receivers
// (MTK, u-blox, SiRF, Holux, BeiDou and GLONASS units: GP, GN, GL, GB and BD
// talkers, NMEA 4.1 extra fields, fixes not yet found) and broken lines.
#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>

#include "gps/NmeaRecords.h"
#include "tests/gps/GpsTestSupport.h"

namespace trek {
namespace {

using test::Nmea;

constexpr int kGP = 0, kGL = 1, kGB = 3, kBD = 4, kGN = 5;

template <typename T>
void Put(std::ostream& out, const char* name, const std::optional<T>& v) {
    out << ' ' << name << '=';
    if (v) out << +*v;
    else out << '-';
}

// A readable form of a record for the failure messages.
std::string Text(const NmeaRecord& r) {
    std::ostringstream out;
    out << "talker " << r.talker;
    if (const auto* g = std::get_if<GgaRecord>(&r.sentence)) {
        out << " GGA fields=" << g->fields;
        Put(out, "lat", g->lat), Put(out, "lon", g->lon), Put(out, "quality", g->quality);
        Put(out, "sats", g->satellitesUsed), Put(out, "alt", g->altitude);
    } else if (const auto* v = std::get_if<GsvRecord>(&r.sentence)) {
        out << " GSV fields=" << v->fields;
        Put(out, "total", v->total), Put(out, "number", v->number), Put(out, "inView", v->inView);
        out << " satellites=" << v->satelliteCount;
        for (const GsvSatelliteRecord& s : v->satellites) {
            out << " {";
            Put(out, "prn", s.prn), Put(out, "el", s.elevation), Put(out, "az", s.azimuth), Put(out, "snr", s.snr);
            out << " }";
        }
    } else if (const auto* a = std::get_if<GsaRecord>(&r.sentence)) {
        out << " GSA fields=" << a->fields;
        Put(out, "fix", a->fixType);
        for (const auto& prn : a->prn) Put(out, "prn", prn);
        Put(out, "pdop", a->pdop), Put(out, "hdop", a->hdop), Put(out, "vdop", a->vdop);
    } else if (const auto* m = std::get_if<RmcRecord>(&r.sentence)) {
        out << " RMC fields=" << m->fields;
        if (m->time) out << " time=" << m->time->hour << ':' << m->time->minute << ':' << m->time->second;
        Put(out, "status", m->status), Put(out, "speed", m->speed), Put(out, "course", m->course);
        if (m->date) out << " date=" << m->date->day << '.' << m->date->month << '.' << m->date->year;
    } else {
        out << " (not read)";
    }
    return out.str();
}

struct RecordCase {
    std::string line;
    NmeaRecord expected;
};

std::string WithChecksum(const std::string& body, const char* sum) { return "$" + body + "*" + sum; }

std::string LowercaseChecksum(std::string line) {
    for (size_t i = line.find('*'); i < line.size(); ++i)
        line[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(line[i])));
    return line;
}

const RecordCase kCases[] = {
    // An MTK unit with a 3D fix: satellites without a leading zero, decimals in time and HDOP.
    {Nmea("GPGGA,101502.000,5131.4417,N,00712.0832,E,1,5,1.42,31.2,M,47.4,M,,"),
     {kGP, GgaRecord{.fields = 9, .lat = 89926392, .lon = 12568790, .quality = 1, .satellitesUsed = 5, .altitude = 3120}}},
    // A u-blox unit of the NMEA 4.1 kind: GN talker, mode and navigation status after the date.
    {Nmea("GNRMC,141007.00,A,4717.11512,N,00833.91704,E,0.512,218.40,240623,,,A,V"),
     {kGN, RmcRecord{.fields = 9,
                     .time = NmeaClock{14, 10, 7},
                     .status = 'A',
                     .speed = 26,
                     .course = 3811,
                     .date = NmeaDate{24, 6, 2023}}}},
    {Nmea("GNGSA,A,3,05,12,15,18,21,24,,,,,,,2.4,1.0,0.9,1"),
     {kGN, GsaRecord{.fields = 17, .fixType = 3, .prn = {5, 12, 15, 18, 21, 24}, .pdop = 24, .hdop = 10, .vdop = 9}}},
    // A BeiDou unit before its first fix: empty position, quality 0, empty altitude.
    {Nmea("GNGGA,061233.120,,,,,0,00,,,M,0.0,M,,0000,"),
     {kGN, GgaRecord{.fields = 9, .quality = 0, .satellitesUsed = 0}}},
    {Nmea("BDGSA,A,1,,,,,,,,,,,,,,,,"), {kBD, GsaRecord{.fields = 17, .fixType = 1}}},
    // A Holux unit that lost its fix: the last position stays, status V, no course.
    {Nmea("GPGGA,223004.250,4128.5512,N,09340.1175,W,0,00,50.0,274.6,M,-31.6,M,0.0,0000"),
     {kGP, GgaRecord{.fields = 9, .lat = 72389019, .lon = -163482590, .quality = 0, .satellitesUsed = 0, .altitude = 27460}}},
    {Nmea("GPRMC,223004.250,V,4128.5512,N,09340.1175,W,0.00,,110405,,"),
     {kGP, RmcRecord{.fields = 9,
                     .time = NmeaClock{22, 30, 4},
                     .status = 'V',
                     .speed = 0,
                     .date = NmeaDate{11, 4, 2005}}}},
    // GLONASS satellites: an azimuth above 180 degrees is stored negative; an
    // empty SNR is a satellite not tracked.
    {Nmea("GLGSV,2,1,07,65,41,087,31,72,18,203,,81,56,299,28,88,09,341,19"),
     {kGL, GsvRecord{.fields = 19, .total = 2, .number = 1, .inView = 7, .satelliteCount = 4,
                     .satellites = {{65, 7155, 15184, 31}, {72, 3141, -27401, {}}, {81, 9773, -10646, 28},
                                    {88, 1570, -3316, 19}}}}},
    // The last sentence of a cycle, three satellites, the last one not tracked.
    {Nmea("GBGSV,2,2,07,13,62,154,40,21,33,276,35,26,15,044,"),
     {kGB, GsvRecord{.fields = 15, .total = 2, .number = 2, .inView = 7, .satelliteCount = 3,
                     .satellites = {{13, 10821, 26878, 40}, {21, 5759, -14660, 35}, {26, 2617, 7679, {}}}}}},
    // Cut short in the second satellite: only the first counts.
    {Nmea("GPGSV,3,3,10,28,13,265,15,31,08"),
     {kGP, GsvRecord{.fields = 9, .total = 3, .number = 3, .inView = 10, .satelliteCount = 1,
                     .satellites = {{28, 2268, -16580, 15}}}}},
    // A satellite the receiver hears but cannot place yet.
    {Nmea("GPGSV,4,4,13,32,,,33"),
     {kGP, GsvRecord{.fields = 7, .total = 4, .number = 4, .inView = 13, .satelliteCount = 1,
                     .satellites = {{32, {}, {}, 33}}}}},
    {Nmea("GPGSV,,,"), {kGP, GsvRecord{.fields = 3}}},
    // Short sentences: a hemisphere that never came leaves the sign; the walk stops there.
    {Nmea("GPGGA,123519,4807.038"), {kGP, GgaRecord{.fields = 2, .lat = 83980531}}},
    {Nmea("GPGGA,123519,4807.038,S,01131.000"), {kGP, GgaRecord{.fields = 4, .lat = -83980531, .lon = 20100374}}},
    {Nmea("GPRMC,,V,,,,,,,,,"), {kGP, RmcRecord{.fields = 9, .status = 'V'}}},
    {Nmea("GPRMC"), {kGP, RmcRecord{}}},
    // Numbers that are not two digits: blanks, three digits, out of range, negative.
    {Nmea("GPGGA,,,,,,7, 9,,-12.5"), {kGP, GgaRecord{.fields = 9, .quality = 7, .satellitesUsed = 9, .altitude = -1250}}},
    {Nmea("GPGSA,M,2,7,123,99999,-4"), {kGP, GsaRecord{.fields = 6, .fixType = 2, .prn = {7, 123, 65535, 0}}}},
    // The checksum in lower case is the same number.
    {LowercaseChecksum(Nmea("GPGSA,A,2,04,05,,,,,,,,,,,3.1,2.0,1.9")),  // "*3a"
     {kGP, GsaRecord{.fields = 17, .fixType = 2, .prn = {4, 5}, .pdop = 31, .hdop = 20, .vdop = 19}}},

    // Not read: checksum wrong, text changed under the old checksum, no checksum.
    {WithChecksum("GPGGA,101502.000,5131.4417,N,00712.0832,E,1,5,1.42,31.2,M,47.4,M,,", "00"), {}},
    {Nmea("GPGGA,101502.000,5131.4417,N,00712.0832,E,1,5,1.42,31.2,M,47.4,M,,").replace(20, 1, "9"), {}},
    {"$GPRMC,141007.00,A,4717.11512,N,00833.91704,E,0.512,218.40,240623,,,A", {}},
    // Talkers and sentences the receiver does not read.
    {Nmea("GQGGA,101502.000,5131.4417,N,00712.0832,E,1,5,1.42,31.2,M,47.4,M,,"), {}},
    {Nmea("IIRMC,141007.00,A,4717.11512,N,00833.91704,E,0.512,218.40,240623,,,A"), {}},
    {Nmea("gpGGA,101502.000,5131.4417,N,00712.0832,E,1,5,1.42,31.2,M,47.4,M,,"), {}},
    {Nmea("GPVTG,218.40,T,,M,0.512,N,0.948,K,A"), {}},
    {Nmea("GNGLL,4717.11512,N,00833.91704,E,141007.00,A,A"), {}},
    {Nmea("PGRME,15.0,M,45.0,M,25.0,M"), {}},
    {Nmea("GPGS"), {}},
    {"$", {}},
    {"", {}},
};

TEST(NmeaRecords, SentencesOfRealReceiversAndBrokenLines) {
    for (const RecordCase& c : kCases) {
        const NmeaRecord got = ReadNmeaRecord(c.line.c_str());
        EXPECT_EQ(got, c.expected) << c.line << "\n  got:  " << Text(got) << "\n  want: " << Text(c.expected);
    }
}

}  // namespace
}  // namespace trek
