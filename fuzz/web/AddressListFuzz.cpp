// Address lists come from any FileMaker export: arbitrary bytes must never
// crash the import, every POI it gives has a position other than 0, 0, and
// the copy it writes is no shorter than the list.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tours/exchange/AddressListImporter.h"

namespace {

class Sink : public trek::ImportSink {
public:
    void trackPoint(const trek::ImportPoint&, bool) override { std::abort(); }
    void poi(const trek::ImportPoint& p, const trek::ImportPoi&) override {
        if (p.lat == 0 && p.lon == 0) std::abort();
    }
    void deferPoi(const trek::ImportPoint&, const trek::ImportPoi&) override { std::abort(); }
    void flushDeferred() override {}
    void tourDescription(std::string_view) override {}
};

const std::string& Folder() {
    static const std::string folder = [] {
        char tmpl[] = "/tmp/fuzz-addresses-XXXXXX";
        std::string dir = mkdtemp(tmpl);
        std::ofstream(dir + "/geocode.xml") << "<geocode><gcaddress>Strasse;Ort</gcaddress><gcname>Name</gcname>"
                                               "<category>Kat</category><geocode>Pos</geocode></geocode>";
        return dir;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string list = Folder() + "/list.xml";
    std::ofstream(list, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    trek::AddressListImporter importer(list, nullptr);
    trek::MemoryInput unused("");
    Sink sink;
    const trek::ImportOutcome outcome = importer.run(unused, sink, nullptr);
    const std::string copy = Folder() + "/list_geocoded.xml";
    if (outcome.ok && std::filesystem::file_size(copy) < size) std::abort();
    if (std::filesystem::exists(Folder() + "/list_tmp.xml")) std::abort();
    std::remove(copy.c_str());
    return 0;
}
