// Speed of rx on a large raw XML file, beside libxml2's parse of the same
// file measured in the same run.
//
//   bench_raw [records] [repeats]      (default 10^5 records, 5 repeats)
//
// The file is of the older layout with 19 detectors: per record the energy,
// 19 counts and one counting time, in both reflected halfspaces (two arrays
// of records x 21 numbers). Each measurement takes the best of its
// repeats: xmlReadFile alone (document freed), libxml2's event parse of the
// same file as it reads it from disk, with callbacks that do nothing,
// TaksRawFile::ReadRaw (the parse, the numbers of the arrays kept in their
// slots), and the whole command rx (the file read, the rates of both
// halfspaces averaged as it is read, the file added to the online list).
// The last line is "ratio X", rx over the parse alone.
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "olm.h"
#include "readln.h"
#include "taks.h"

namespace {

void Ignore(void*, const xmlChar*, int) {}

// The event parse of path with nothing done on the events.
bool ParseEvents(const std::string& path)
{
    xmlParserCtxt* ctxt = xmlNewParserCtxt();
    xmlSAXHandler* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
    std::memset(sax, 0, sizeof *sax);
    sax->initialized = XML_SAX2_MAGIC;
    sax->characters = Ignore;
    xmlFree(ctxt->sax);
    ctxt->sax = sax;
    xmlDoc* doc = xmlCtxtReadFile(ctxt, path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
    const bool ok = ctxt->wellFormed;
    if (doc)
        xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return ok;
}

double Seconds(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Counts like those of a real measurement: mostly small, now and then larger.
void WriteArray(FILE* f, const char* half, unsigned records, unsigned seed)
{
    std::fprintf(f, "<array xaxis=\"energy\" halfspace=\"%s\" chopper_phase=\"refl\">\n", half);
    unsigned r = seed;
    for (unsigned i = 0; i < records; ++i) {
        std::fprintf(f, "%.3f", -50.0 + 100.0 * i / records);
        for (unsigned j = 0; j < 19; ++j) {
            r = r * 1103515245u + 12345u;
            const unsigned v = (r >> 16) % 100;
            std::fprintf(f, " %u", v < 90 ? v % 12 : v * 7);
        }
        std::fprintf(f, " %u\n", 150000 + 13 * (i % 7)); // about 3 s in ticks of 2e-5 s
    }
    std::fprintf(f, "</array>\n");
}

} // namespace

int main(int argc, char** argv)
{
    const unsigned records = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 100000u;
    const int repeats = argc > 2 ? std::atoi(argv[2]) : 5;
    NOlm::KeepFreedMemory(); // as the program does at start-up

    char tmpl[] = "/tmp/bench_raw.XXXXXX";
    if (!mkdtemp(tmpl)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = tmpl;
    const std::string path = dir + "/big.xml";
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::perror(path.c_str());
        return 1;
    }
    std::fprintf(f, "<?xml version=\"1.0\"?>\n<data format=\"2007-04-12\">\n");
    std::fprintf(f, "<par key=\"daq_time_step\" value=\"2e-5\"/>\n");
    WriteArray(f, "left", records, 1);
    WriteArray(f, "right", records, 2);
    std::fprintf(f, "</data>\n");
    const long bytes = std::ftell(f);
    std::fclose(f);

    double tParse = 1e30, tEvents = 1e30, tRead = 1e30, tRx = 1e30;
    unsigned points = 0;
    for (int k = 0; k < repeats; ++k) {
        auto t0 = std::chrono::steady_clock::now();
        xmlDoc* doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_HUGE);
        const double t = Seconds(t0);
        if (!doc) {
            std::printf("parse failed\n");
            return 1;
        }
        xmlFreeDoc(doc);
        tParse = std::min(tParse, t);

        t0 = std::chrono::steady_clock::now();
        if (!ParseEvents(path)) {
            std::printf("event parse failed\n");
            return 1;
        }
        tEvents = std::min(tEvents, Seconds(t0));

        t0 = std::chrono::steady_clock::now();
        {
            TaksRawFile raw;
            if (raw.ReadRaw(path) != 0) {
                std::printf("reading failed\n");
                return 1;
            }
        }
        tRead = std::min(tRead, Seconds(t0));

        std::istringstream answer(path + "\n");
        NRead::set_source(&answer);
        NOlm::MOM.clear();
        t0 = std::chrono::steady_clock::now();
        NTAKS::ReadScan(0);
        tRx = std::min(tRx, Seconds(t0));
        NRead::set_source(nullptr);
        if (NOlm::MOM.size() != 1) {
            std::printf("rx added %zu files\n", NOlm::MOM.size());
            return 1;
        }
        points = 0;
        for (const CScan& s : NOlm::MOM[0].D()->VS)
            points += s.size();
    }
    std::remove(path.c_str());
    rmdir(dir.c_str());

    std::printf("\nfile: %u records of 19 detectors in two arrays, %.1f MB\n", records, bytes / 1e6);
    std::printf("xmlReadFile alone  %8.1f ms\n", tParse * 1e3);
    std::printf("event parse alone  %8.1f ms\n", tEvents * 1e3);
    std::printf("ReadRaw            %8.1f ms\n", tRead * 1e3);
    std::printf("rx                 %8.1f ms  (%u points)\n", tRx * 1e3, points);
    std::printf("ratio %.2f\n", tRx / tParse);
    return 0;
}
