// taks.h: the spectrometer's raw XML files (TaksRawFile) and the commands
// that turn them into count-rate spectra (NTAKS: rx, rx2, rx4, rx8, rxd, rs,
// rs2).
//
// The acquisition program writes each measurement as one XML file: a root
// element "data" with "par" elements (key and value attributes) and "array"
// elements whose text holds the raw counts and counting times. Three
// generations exist, told apart by the root's attributes:
//
//   syntax="zoml 4.1" generator="dvz 4.1"   syntax and output form 4.1
//   format="2007-04-12" (no syntax)         2.0
//   format="2008-03-03" (no syntax)         3.0
//
// Six raw slots: 0 reflected chopper state, left halfspace of the Doppler
// drive; 1 reflected, right; 2 open, left; 3 open, right (x: energy in ueV);
// 4 chopper histogram of the elastic region, 5 of the inelastic region (x:
// chopper phase in deg). Every slot is a run of records (ndet is the number
// of detectors, the size of `angles`):
//
//   output form above 2: x, the counts of detectors 0 .. ndet-1, then the
//                        counting times of detectors 0 .. ndet-1 (2 ndet + 1
//                        numbers);
//   output form 2 or less: x, the counts of detectors 0 .. ndet-1, then one
//                        counting time for all of them (ndet + 2 numbers).
//
// Counting times are in ticks of `daq_time_step` seconds. A rate is counts /
// time / daq_time_step, made only where the time is at least one tick.
#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

#include "scan.h"

struct TaksRates;

class TaksRawFile {
  public:
    double daq_time_step = 0;                   // seconds per counting-time tick
    time_t measured_from = 0;                   // not read from the file
    time_t measured_until = 0;                  // end of the measurement (parameter measured_until)
    int measured_at = 0;                        // not read from the file
    double measured_during = 0;                 // not read from the file
    bool incremental = true;                    // counts include those of the earlier files of a series
    std::array<std::vector<double>, 6> rawdata; // the raw slots 0 .. 5
    std::vector<double> angles;                 // one value per detector
    double temp0 = -1;                          // parameter temp.temp0
    double temp1 = -1;                          // parameter temp.temp1
    double final_setp = -1;                     // parameter final_setp
    int maj_syntax = 0, min_syntax = 0;
    int maj_outform = 0, min_outform = 0; // decides the record layout

    // Reads the file named fnam (as given: no pattern, no extension) into
    // this object; the file opens through mystd::fopen_regular, is read into
    // memory and parsed there in place as a stream of parse events (a file
    // beyond 2 GB, one not well-formed so, or one whose encoding libxml2
    // converts: as libxml2 reads a file, a piece at a time), without network
    // access, external DTDs or entity substitution. Texts and documents may
    // be of any size; a document that declares an entity (raw files never
    // do) is refused, and elements may nest 256 deep.
    //   1   the file cannot be opened (standard error: "I/O warning : failed
    //       to load external entity "<fnam>": " and the reason, the system's
    //       or "not a regular file") or is not well-formed XML (libxml2 says
    //       why on standard error), or its elements nest deeper (standard
    //       error: "Data file nests elements deeper than 256 levels.");
    //  -1   the content is refused, after a message (below);
    //   0   read.
    // After -1 the object may hold part of the file; callers drop it.
    // std::bad_alloc when the numbers do not fit the memory.
    //
    // On standard error (result -1): "Data file declares entities in its
    // document type; raw data files have none.", "Data file has no root
    // element.", "Data file of the wrong type, root node != data",
    // "Recognition of new syntax not yet implemented", "Missing 'generator'
    // information", "Recognition of new output not yet implemented", the
    // complaint of an older file whose root has no "format" attribute, "Old
    // file has unexpected format", "Data file has no parameter
    // "daq_time_step"." (a missing or zero time step), "Data file has a
    // parameter "daq_time_step" that is no positive number." (negative,
    // infinite or NaN); the arrays are not looked at then.
    //
    // Parameters come first, in document order, a later one of a key
    // overriding an earlier one: temp.temp0, temp.temp1, final_setp and
    // daq_time_step ("%lg"), incremental or "incremental save" ("%i",
    // nonzero true), measured_until (the whole value as "%F %A %H:%M:%S" in
    // local time, daylight saving time as the date has it). A value that
    // does not read leaves the field; for measured_until that prints
    // "warning: measured_until [<value>] is no time of the form YYYY-MM-DD
    // weekday HH:MM:SS, ignored". Defaults: daq_time_step 0, incremental
    // true, measured_until -999, the temperatures -1. Output forms 2.0 take
    // 19 detectors with the angles 0 .. 18 unless an angle array follows.
    //
    // Arrays, in document order, name their kind by "xaxis" or by
    // "contents" (with "categorization"): angle arrays ("angle", every
    // second number; "detector-info", every third), energy arrays
    // ("energy", or "histogram" with "energy": slots 0 to 3 in turn, by
    // "halfspace" or "Doppler_halfspace" and "chopper_phase"), chopper
    // arrays ("chop_phase", or "histogram" with "chopper_phase": slots 4 and
    // 5, by "energy_range"). Messages on standard output: "array has neither
    // old axis nor new contents attribute", "array has conflicting
    // attributes: old axis and new contents", "array with erg axis missing
    // some attribute", "unexpected halfspace in energy array" (a warning;
    // reading goes on), "unexpected chopper_phase in energy array", "array
    // with cho axis missing energy_range", "unexpected energy_range in
    // chopper array", "unexpected array axis"; and for text that cannot be
    // raw data:
    //   "!! array text: [<item>] is not a number"
    //   "!! array text: [<item>] is out of range"
    //   "!! raw array <slot>, record <r>: <what> <value> is not finite"
    //       (what: x, count or time) or "... is negative" (count or time)
    // A slot may end in a record that the acquisition did not finish: its
    // numbers stay in the slot, unchecked, the commands use only the whole
    // records, and standard error says "! raw array <slot>: <n> numbers
    // after the last whole record of <len>, ignored".
    // Slots and angles that the file does not fill keep what they held.
    int ReadRaw(std::string fnam);
    // The same, and the rate files that rates->want names are made on the
    // way: while the file is read, where the record layout known as a slot
    // is read (its detectors those of the last angle array before it, else
    // 19 for output forms 2.0 and the angles held before for the others) is
    // that of the whole file, else after the parse from the numbers held.
    // rates->made is then true, the files are in rates->files, and the slots
    // that the file fills are left empty (rates->slot_sizes gives their
    // lengths). Where a wanted file would need a slot that the file does not
    // fill and that holds numbers from before, nothing is made (made false)
    // and the slots are filled as by ReadRaw. Results and messages are those
    // of ReadRaw.
    int ReadRaw(std::string fnam, TaksRates* rates);
    // The same for the text of a file in memory (url names it in libxml2's
    // messages). For tests: batch > 0 hands the array text on to the number
    // readers batch bytes at a time; with stream, libxml2 reads the text a
    // piece at a time into a buffer of its own, as it reads a file beyond
    // 2 GB, and the array text is copied as it comes. Neither changes the
    // result.
    int ReadRawMemory(const char* data, std::size_t size, const std::string& url, std::size_t batch = 0,
                      bool stream = false, TaksRates* rates = nullptr);

    unsigned nDet() const { return static_cast<unsigned>(angles.size()); }
    // Whether every detector has its own counting time (output form above 2).
    bool TimePerDetector() const { return maj_outform > 2; }
    // Numbers per record of a raw slot.
    std::size_t RecordLength() const { return TimePerDetector() ? 2 * angles.size() + 1 : angles.size() + 2; }
};

// The count-rate spectra of one raw file that NTAKS::ReadScan adds: by
// index 0 to 3 the energy slots 0 to 3, 4 and 5 the chopper slots, 6 the
// average of slots 0 and 1, 7 that of slots 2 and 3 (counts and times of
// both added record by record, x of the first, over the records both hold);
// each file one scan per detector (x and y, no z values) of the rates of
// the whole records where the counting time is at least one tick.
struct TaksRates {
    std::array<bool, 8> want{};              // the files to make
    bool made = false;                       // made by ReadRaw (while reading, or after the parse)
    std::array<std::vector<CScan>, 8> files; // the wanted files, nDet() scans each
    std::array<std::size_t, 6> slot_sizes{}; // the numbers each slot holds, kept or not

    // Makes the wanted files from the slots of f (the files that ReadRaw
    // makes) and sets slot_sizes; std::bad_alloc when they do not fit the
    // memory.
    void MakeFrom(const TaksRawFile& f);
};

namespace NTAKS {

// rx (flag 0), rx2 (1), rx4 (3), rx8 (7), rxd (12): asks one word, "Read
// TALBERN data from xml file", reads that file and adds, after starting a
// new selection, the data files the flag names, in this order: bit 2 the
// chopper histograms n+"chop_elast", n+"chop_inela"; bits 2 and 4 the open
// spectra n+"open_left", n+"open_right"; bit 4 the reflected spectra
// n+"left", n+"right"; bit 1 the open average n+"open"; unless bit 8 the
// reflected average n (n: the file's short name). Each has ndet scans of
// rates "cts" (sec-1) over "E" (ueV) or "phase" (deg), the z coordinate
// "det" holding the angles, and the doc lines "acquire data from <name>" and
// the spectrum's kind. The averages add the counts and the times of both
// halfspaces before dividing.
// Refusals, with nothing added and the selection unchanged: "Data file not
// parsed successfully." on standard error when the file cannot be read or
// parsed; the reader's message; "inconsistent raw array sizes" when slots 0
// and 1, or 2 and 3, differ in length; "! not enough memory for the spectra
// of <name>" when they do not fit the memory.
void ReadScan(int flag);

// rs (flag 0), rs2 (1): asks one word, "Read TALBERN data from series", the
// prefix p, and reads p+"c0", p+"c1", ... up to the first file that cannot
// be read or parsed ("ignore the above warning" follows libxml2's report of
// it). For two or more files: "successfully read <n> files", the mean
// measuring time per file ((last measured_until - first) / (n - 1) in whole
// seconds) and the start time (first - mean, local time "%F %b %H:%M:%S");
// increments are undone from the last file down when the series is
// incremental ("reversing incrementation"); then, after starting a new
// selection, adds n+"open" (bit 1) and n: per file and detector one scan of
// the rates averaged over both halfspaces, with the z values T0 (K), T1 (K)
// and det.
// Refusals, nothing added: a file whose content is refused (the reader's
// message); "series contains just one scan -> use a simpler method";
// "SEVERE essential parameters are inconsistent" (detectors, time step,
// incremental or energy records differ from the first file's); "series /
// format080303 not yet implemented" (output forms above 2); "inconsistent
// raw array sizes" (a slot 0 to 3 of some file without exactly the energy
// records of the first file's slot 0); "! not enough memory for the series
// <p>".
void ReadSeries(int flag);

} // namespace NTAKS
