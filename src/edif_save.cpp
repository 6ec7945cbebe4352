// edif_save.cpp: the save and export dialogue (fs, fsa, fe1, fe2).
//
// Each selected file is written to a temporary file beside its target,
// which replaces the target only once the whole file is written and closed;
// a failed save leaves the file on disk as it was and the online file
// marked as before, unless the save renamed it (fsa): a renamed file that
// was not saved is marked as changed.
#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "asi.h"
#include "edif.h"
#include "mystd.h"
#include "olm.h"

namespace {

void cannot_write(const std::string& fname) { std::printf("! cannot write to file %s\n", fname.c_str()); }

// Whether CEle::Save takes this format for this kind of file.
bool writable(const CEle& e, const std::string& fmt)
{
    if (fmt == "y08" || fmt == "a01")
        return true;
    return e.isD() && (fmt == "csv" || fmt == "tab");
}

// Writes e in fmt to fd and closes it; true when everything was written and
// closed. A nonzero code of the writer other than a failed write has been
// reported by the writer itself.
bool write_and_close(CEle* e, const std::string& fmt, FILE* fd, const std::string& fname)
{
    const int rc = e->Save(fd, fmt);
    bool ok = rc == 0 && std::fflush(fd) == 0 && !std::ferror(fd);
    if (std::fclose(fd) != 0)
        ok = false;
    if (!ok && (rc == 0 || rc == CEle::WriteFailed))
        cannot_write(fname);
    return ok;
}

// Saves one file under the name fname; true on success. The online file's
// on-disk mark is what it was before unless the save succeeded.
bool save_to(CEle* e, const std::string& fmt, const std::string& fname, bool exists)
{
    COlo* f = e->P();
    const bool was_on_disk = f->as_on_disk;

    // A device or a pipe cannot be replaced: it is written directly.
    struct stat st {};
    if (exists && stat(fname.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        FILE* fd = std::fopen(fname.c_str(), "w");
        if (!fd) {
            cannot_write(fname);
            return false;
        }
        const bool ok = write_and_close(e, fmt, fd, fname);
        if (!ok)
            f->as_on_disk = was_on_disk;
        return ok;
    }

    mystd::ReplacingFile out(fname);
    if (!out.open()) {
        cannot_write(fname);
        return false;
    }
    const int rc = e->Save(out.file(), fmt);
    bool ok = rc == 0 && out.close();
    if (!ok && (rc == 0 || rc == CEle::WriteFailed))
        cannot_write(fname);
    if (ok && !out.commit()) {
        cannot_write(fname);
        ok = false;
    }
    if (!ok) {
        out.discard();
        f->as_on_disk = was_on_disk;
    }
    return ok;
}

// The dialogue for one selected file, up to the save itself; false ends
// the dialogue.
bool ask_and_save(CEle* e, const std::string& fmt, const std::string& answer)
{
    const std::string fname = answer + "." + fmt;

    // Refused formats are refused before anything is opened.
    if (!writable(*e, fmt)) {
        std::printf("CEle::Save> unknown format\n");
        return false;
    }
    // Any entry of that name counts, also one that cannot be read.
    struct stat st {};
    const bool exists = lstat(fname.c_str(), &st) == 0;
    if (exists && !bask("Overwrite ?"))
        return false;
    return save_to(e, fmt, fname, exists);
}

// The dialogue for one selected file; false ends the dialogue.
bool save_one(CEle* e, const std::string& fmt)
{
    COlo* f = e->P();
    const std::string answer = wask("Save as (." + fmt + ")", f->name);
    if (answer.empty())
        return false;
    // a01 names the online file as it is saved, before anything is written.
    const bool renamed = fmt == "a01" && answer != f->name;
    if (fmt == "a01")
        f->name = answer;
    if (ask_and_save(e, fmt, answer))
        return true;
    // A renamed file that was not saved (declined, refused or failed) is
    // on no disk under its new name, whatever its mark said of the old one.
    if (renamed)
        NOlm::Changed(f);
    return false;
}

} // namespace

void NEdif::Save(const std::string& fmt)
{
    NOlm::IterateEle it;
    while (CEle* e = it())
        if (!save_one(e, fmt))
            return;
}
