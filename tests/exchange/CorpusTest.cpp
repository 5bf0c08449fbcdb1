// Real files from other programs, when the shared corpus is beside the
// repository: each must import without an error, and give as many track
// points and waypoints as the file holds, counted here from its text without
// the importers (GPX trkpt, rtept and wpt; KML coordinate tuples of lines and
// tracks, and Point placemarks; LOC waypoint). Skips when the corpus is
// absent, except in CI, which always has it.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "tests/exchange/RecordingSink.h"
#include "tours/exchange/TourImport.h"

namespace trek {
namespace {

namespace fs = std::filesystem;

struct Counts {
    long trackPoints = 0;
    long waypoints = 0;
};

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The markup of an XML text as a list of tags, each with the text that
// follows it up to the next tag. Comments, CDATA sections and processing
// instructions are dropped (a description's HTML in CDATA is no markup).
struct Tag {
    std::string name;  // without '<'; "/name" for an end tag
    bool selfClosing = false;
    std::string text;  // character data after the tag
};

std::vector<Tag> Tags(const std::string& xml) {
    std::vector<Tag> tags;
    size_t at = 0;
    auto skipTo = [&](const char* end) {
        size_t e = xml.find(end, at);
        at = e == std::string::npos ? xml.size() : e + std::strlen(end);
    };
    while ((at = xml.find('<', at)) != std::string::npos) {
        if (xml.compare(at, 4, "<!--") == 0) { skipTo("-->"); continue; }
        if (xml.compare(at, 9, "<![CDATA[") == 0) { skipTo("]]>"); continue; }
        if (xml.compare(at, 2, "<?") == 0 || xml.compare(at, 2, "<!") == 0) { skipTo(">"); continue; }
        size_t end = xml.find('>', at);
        if (end == std::string::npos) break;
        Tag t;
        size_t n = at + 1;
        while (n < end && !std::isspace(static_cast<unsigned char>(xml[n])) && xml[n] != '/') ++n;
        if (xml[at + 1] == '/') n = std::max(n, xml.find_first_of(" \t\r\n>", at + 2));
        t.name = xml.substr(at + 1, n - at - 1);
        t.selfClosing = xml[end - 1] == '/';
        size_t next = xml.find('<', end);
        t.text = xml.substr(end + 1, (next == std::string::npos ? xml.size() : next) - end - 1);
        tags.push_back(t);
        at = end + 1;
    }
    return tags;
}

// The local name: "gx:coord" -> "coord".
std::string Local(const std::string& name) {
    size_t colon = name.find(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

Counts CountGpx(const std::string& xml) {
    Counts c;
    for (const Tag& t : Tags(xml)) {
        if (t.name == "trkpt" || t.name == "rtept") ++c.trackPoints;
        if (t.name == "wpt") ++c.waypoints;
    }
    return c;
}

// KML: a Placemark's Point is a waypoint; the coordinate tuples of LineString
// and Polygon rings are track points, a tuple repeating the one before it
// left out; each coord of a gx:Track (in any prefix) that holds a position
// is a track point.
Counts CountKml(const std::string& xml) {
    Counts c;
    std::vector<std::string> open;
    std::string last;
    auto inside = [&](const char* name) {
        for (const auto& o : open)
            if (o == name) return true;
        return false;
    };
    for (const Tag& t : Tags(xml)) {
        if (t.name[0] == '/') {
            const std::string name = Local(t.name.substr(1));
            for (size_t i = open.size(); i-- > 0;)
                if (open[i] == name) {
                    open.resize(i);
                    break;
                }
            continue;
        }
        const std::string name = Local(t.name);
        if (!t.selfClosing) open.push_back(name);
        // An empty coord (a time without a position) is no point.
        if (name == "coord" && inside("Track") && !t.selfClosing &&
            t.text.find_first_not_of(" \t\r\n") != std::string::npos)
            ++c.trackPoints;
        if (name != "coordinates") continue;
        if (inside("Point")) {
            c.waypoints += inside("Placemark");
        } else if (inside("LineString") || inside("Polygon")) {
            std::istringstream tuples(t.text);
            for (std::string tuple; tuples >> tuple;) {
                if (tuple != last) ++c.trackPoints;
                last = tuple;
            }
        }
    }
    return c;
}

Counts CountLoc(const std::string& xml) {
    Counts c;
    for (const Tag& t : Tags(xml)) c.waypoints += t.name == "waypoint";
    return c;
}

struct Folder {
    const char* name;
    Counts (*count)(const std::string&);
};
constexpr Folder kFolders[] = {
    {"gpx", CountGpx},
    {"kml", CountKml},
    {"loc", CountLoc},
};

TEST(Corpus, RealFilesImportEveryPoint) {
    const fs::path corpus = fs::path(TREK_SOURCE_DIR) / ".." / "shared" / "corpus";
    if (!fs::is_directory(corpus)) {
        if (std::getenv("CI")) FAIL() << "CI has the corpus, but it is not at " << corpus;
        GTEST_SKIP() << "no corpus at " << corpus;
    }
    int files = 0;
    for (const Folder& folder : kFolders) {
        ASSERT_TRUE(fs::is_directory(corpus / folder.name)) << corpus / folder.name;
        for (const auto& entry : fs::directory_iterator(corpus / folder.name)) {
            const std::string path = entry.path().string();
            const ImportFormat* format = FindImportFormat(path);
            if (!format || !format->make) continue;
            const Counts expected = folder.count(ReadAll(path));
            FileInput input;
            ASSERT_TRUE(input.open(path)) << path;
            test::RecordingSink sink;
            ImportOutcome out = format->make(path)->run(input, sink, nullptr);
            EXPECT_TRUE(out.ok) << path << ": " << out.error;
            EXPECT_EQ(static_cast<long>(sink.tracks().size()), expected.trackPoints) << path << ": track points";
            EXPECT_EQ(static_cast<long>(sink.pois().size()), expected.waypoints) << path << ": waypoints";
            EXPECT_EQ(out.trackPoints, expected.trackPoints) << path << ": the count reported";
            EXPECT_EQ(out.waypoints, expected.waypoints) << path << ": the count reported";
            EXPECT_GT(expected.trackPoints + expected.waypoints, 0) << path << ": the file holds points";
            ++files;
        }
    }
    EXPECT_GT(files, 20);
}

}  // namespace
}  // namespace trek
