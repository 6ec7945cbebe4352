// r-temp.h: the readers of the spectrometer's older raw files.
//
// Record streams (.strm) hold one record per tick of 2e-5 s: the Doppler
// drive's position, the chopper's position and 19 detector counters, in
// blocks of 50000 records. rdc turns a stream into Doppler and chopper
// position lists (.dopp, .chop) or into one online scan; pzo and rca list the
// jumps in such lists; rh reads a histogram file of 19 detectors with 50000
// time channels each. Binary files are little-endian, whatever the host.
//
// The text dumps of the acquisition program (acquire-v0 files, chopper
// histograms, pre-xml files) become online files of count rates, counts per
// second: counts / measuring time in ticks / 2e-5.
//
// Every reader makes its files in local objects, starts a new selection
// (NOlm::SelNew) and moves each into the list (NOlm::OloAdd), so that the new
// files alone form the selection. All messages go to standard output, except
// the system's reason why a stream cannot be opened, which goes to standard
// error.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

// ---------------------------------------------------------------------------
// Record streams.

// The layout of a stream: blocks of an 8-byte head (not interpreted) and
// kStreamRecords records of kStreamRecordBytes bytes: int16 Doppler position,
// int16 chopper position, 19 uint32 counters.
inline constexpr int kStreamDetectors = 19;
inline constexpr int kStreamRecords = 50000;
inline constexpr int kStreamHeadBytes = 8;
inline constexpr int kStreamRecordBytes = 4 + 4 * kStreamDetectors;

// A record stream being read, record by record.
class CRStream {
  public:
    int maxsis = 0;                      // blocks to read, 0 = all (a negative value too)
    int nsis = 0;                        // blocks completed
    int nrec = 0;                        // records read in the current block, 0 .. 49999
    std::string fname;                   // name + ".strm"
    std::string name;                    // the stream name as typed
    bool heal_dopp_jumps = true;         // correct jumps of the Doppler position
    std::string doc;                     // doc line describing the reading
    FILE* fd = nullptr;                  // the open stream, owned
    std::int16_t ijump = 0;              // accumulated correction of the Doppler position
    std::int16_t idoppold = 0;           // raw Doppler position of the previous record
    std::array<unsigned char, 78> buf{}; // receives the block head (its first 8 bytes)
    int nread = 0;                       // bytes that the last read gave

    // The codes of getrec.
    static constexpr int kBlockLimit = -1; // maxsis blocks have been read
    static constexpr int kEnd = -2;        // the stream ends after a whole block
    static constexpr int kNoDoppler = -3;  // "failed reading doppler"
    static constexpr int kNoChopper = -4;  // "failed reading chopper"
    static constexpr int kNoCounters = -5; // "failed reading counters (%i)\n"
    static constexpr int kNoHead = -6;     // "failed reading block head (%i)\n"

    CRStream() = default;
    ~CRStream();
    CRStream(const CRStream&) = delete;
    CRStream& operator=(const CRStream&) = delete;

    // Asks "Read data from stream (.strm)" (a word; -1 when it is the
    // explicitly empty text), "maximum number of blocks to read (0: read
    // all)" and "try to correct dopp pos jumps", the last two with the
    // remembered answers of NR_Stream::stream_answers as defaults (and
    // remembered anew); sets fname and doc ("<maxsis or All> blocks from
    // <fname>, with[out] doppler position correction"). 0 otherwise.
    int ask();
    // Opens fname (a regular file only) and resets the counters: 0, or -1
    // after "! cannot open file <fname>:\n" on standard output and the
    // reason as a line of its own on standard error.
    int open();
    // nsis, nrec, ijump and idoppold back to 0.
    void reset();
    // Back to the start of the file, counters reset.
    void rewind();

    // The next record: 0 with the (corrected) Doppler position, the chopper
    // position and the counters; otherwise one of the codes above. At the
    // start of each block it prints "<name> <nsis, %7i>\n". A record or head
    // cut short by the end of the file prints its message and gives its
    // code; nothing is read past the end of the file.
    //
    // With heal_dopp_jumps, a step between two records of more than 12
    // counts is taken for a jump of the position counter: the correction
    // ijump grows by the step rounded to the nearest multiple of 16 (halves
    // upward), all in 16-bit arithmetic that wraps. No correction is made in
    // the first block of a reading, nor between the last record of a block
    // and the first of the next.
    int getrec(std::int16_t& idoppout, std::int16_t& ichop, std::uint32_t cnt[kStreamDetectors]);
};

namespace NR_Stream {

// The answers the dialogues of r-temp_stream.cpp remember for the whole run
// and offer as the next defaults (those of pzo and rca too, which are
// NR_Temp's).
struct StreamAnswers {
    // rdc (CRStream::ask)
    int maxsisdef = 0;               // "maximum number of blocks to read (0: read all)"
    bool heal_dopp_jumps_def = true; // "try to correct dopp pos jumps"
    bool save_here = true;           // "save as online file"
    // pzo, rca
    int maxtim_dopp = 0; // pzo: "maximum number of points to read (0: read all)"
    int maxtim_chop = 0; // rca: the same question
};
extern StreamAnswers stream_answers;

// Puts stream_answers back to the start of a run.
inline void ResetAnswers() { stream_answers = {}; }

// rdc: asks the stream (CRStream::ask, CRStream::open), then "save as online
// file". Yes: adds the file named as the stream, x "chop", y "dopp", doc
// line CRStream::doc, one scan of a point (chopper, corrected Doppler
// position) per record. No: writes the Doppler positions to <name>.dopp and
// the chopper positions to <name>.chop, one "%6i\n" line per record,
// replacing existing lists without a question. Both lists are written beside their targets and put in place one after the other once
// both are complete; when a list cannot be made or written neither target is
// touched and nothing is left behind: "! cannot open file <file>\n" when a
// list cannot be made, "! cannot write to file <file>\n" naming the list
// whose writing failed (also when it cannot take its target's place). A
// stream that ends early (a record cut short) keeps what was read before it.
void Stream2DoppChop();

} // namespace NR_Stream

namespace NR_Temp {

// pzo: asks "analyse data from file (.dopp)" (the rest of the line; ".dopp"
// is appended) and "maximum number of points to read (0: read all)" (the
// default remembered in NR_Stream::stream_answers), reads
// integers as "%i" until that many are read or one does not convert, and
// prints "%6i  %5i %5i %5i\n" (index, position, step, step between the
// positions with their lowest bit set) for every step larger than 4.
// "! cannot open file <file>\n" when the list cannot be opened.
void AnalyseDopp();
// rca: the same over "analyse data from file (.chop)" and ".chop", for steps
// larger than 1, printing "%6i  %5i %5i\n" (index, position, step).
void AnalyseChop();

// The size of a histogram file: 19 detectors of 50000 uint32 channels.
inline constexpr long kHistoBytes = 4L * kStreamDetectors * kStreamRecords;

// rh: asks "Read data from histogram file" (a word, used unchanged) and adds
// a file named by its last path component without extension: doc line "data
// from histogram <file>", x "t", y "cts", z "det", one scan per detector
// (z = 0 .. 18) of a point (channel, count) per channel. A file cut short
// gives "failed reading detector %i channel %i\n" where its detector ends
// (channel 0 for each detector after it, whose scans stay empty); the file
// is still added. Refused, nothing added: a file that cannot be opened ("!
// cannot open file <file>\n"), a file longer than kHistoBytes ("!! histogram
// file <file> is longer than 3800000 bytes\n").
void ReadHisto();

// The text dumps. A line is read up to its line end (a last line without
// one is read too); an empty line or the end of the file ends the reading.
// The first character of a line is a marker and is ignored; the rest must
// hold exactly 21 numbers (blanks, tabs, commas between them; other items
// are dropped): x, the counts of detectors 0 .. 18, the measuring time in
// ticks. Else "! line <n> has size <size> instead of 21\n" ends the command
// and the file being made is not added (files added before stay). The line
// counter n counts the data lines from 0, skipped lines included.
//
// Energy files have x "E" (ueV), chopper files x "phase" (channel + 0.5);
// all have y "cts" (sec-1), the r parameter "eff. acquisition time" (sec),
// the sum of the measuring times used, printed as "effective acquisition
// time <%g> sec\n" before the file is added, and are named by the dump's
// last path component without extension. The first doc line is "acquire
// data from <path>" or "chopper histogram from <path>".
//
// Energy lines with less than one tick of measuring time add no point, and
// chopper lines without time add none; either kind still counts as a line
// of its way or state. When the two ways are summed, each pair of lines
// makes one point (counts and times of both added); a pair whose way-0 line
// was skipped makes its point from the way-1 line alone, and a way-0 line
// without a way-1 line after it (at the end of the dump, or when that line
// is skipped) makes no point.

// ra0, ra0t, ra0d: asks "Read data from acquire-v0 file" (and with diff
// "Subtract data up to and including file", whose lines are subtracted line
// by line; its second doc line ".. subtracted data up to <path>"). Lines
// alternate between way 0 and way 1, way 0 first. z "det" and, with
// per_direction, "way": 38 scans 2 d + w with z (d, w); else 19 scans d
// with z d, the ways summed. Refusals with diff: "! incongruent initial file
// length\n" (the earlier file has no line left), "! initial file: line <n>
// has size <size> instead of 21\n", "! inconsistent energy\n" (x differs),
// "! negative measuring time\n". "! cannot open file <path>\n" when either
// file cannot be opened.
void ReadAcq0(bool diff, bool per_direction);

// rc0, rc0d: asks "Read chopper histogram file" (and with diff the earlier
// file, as ReadAcq0). Lines alternate between energy ranges 0 and 1. z "det"
// and "E-range": 38 scans 2 d + r with z (d, r), points (channel + 0.5,
// rate) where the time is above 0. Refusals with diff as ReadAcq0, with "!
// inconsistent phase\n" for a channel that differs.
void ReadCho0(bool diff);

// rx!, rx!t: asks "Read data from pre-xml file" (version v0). Energy lines
// in groups of four (chopper state 0 way 0, state 0 way 1, state 1 way 0,
// state 1 way 1) up to the end, an empty line or a line beginning with "cho"
// make the energy file: z "cho_state", with per_direction "way", and "det";
// 76 scans (2 s + w) 19 + d with z (s, w, d), or 38 scans s 19 + d with z
// (s, d), the ways summed. A bad energy line prints "! line <n> [ <line>]
// has size <size> instead of 21\n" and adds nothing. The chopper lines after
// it, alternating between Doppler states 0 and 1 up to the end or an empty
// line, make the chopper file of the same name: z "det" and "dop_state", 38
// scans 2 d + s with z (d, s); its time goes on from the energy file's. The
// chopper file is added after a selection of its own, so it alone is
// selected at the end ("-" selects the energy file).
void ReadPreX0(bool per_direction);

// rx0, rx0t: asks "Read data from pre-xml file" (version v01). The energy
// lines (as for ReadPreX0) must be a whole number of groups of four lines of
// 21 numbers each, else "energy histogram not rectangular\n" and nothing is
// added. Per group, x of its first line, per chopper state s (0 closed, 1
// open): files 3 s + w hold way w alone (where its time is at least one
// tick), file 3 s + 2 both ways summed; each file has z "det" and 19 scans.
// Names and second doc lines: <short>way0 "way0", <short>way1 "way1",
// <short> "average over both ways", <short>open_way0 "open, way0",
// <short>open_way1 "open, way1", <short>open "open, average over both ways".
// The six share one "eff. acquisition time"; with per_direction files 0, 1,
// 3 and 4 are added, then always 2 and 5. Then the chopper file
// <short>chop, as for ReadPreX0 (its line counter from 0), alone selected
// at the end.
void ReadPreX01(bool per_direction);

} // namespace NR_Temp
