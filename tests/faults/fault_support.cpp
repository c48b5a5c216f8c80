/*
 * Builds the helpers the fault tests share: fixture work folders made by real export runs, run
 * options that preload the fault library, a reader for its count file, a runner of shell scripts
 * under unshare in a private mount namespace, folder snapshots and their differences, a soundness
 * check for table files, and a writer of dBase III bytes for SOLUC.DBF. previousTables() and
 * importReady() build their folder once per process, on first call, inside a static ScratchFolder
 * that lives until the program ends. Tests then copy those folders with copyFolder() into folders
 * of their own and write only there. importReady() relies on solucFromAssignments() reading the
 * ASIGT table that its own export has just written.
 */
#include "fault_support.h"

#include "support/scratch_folder.h"
#include "text/error.h"
#include "worktables/table.h"

#include <algorithm>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace pelmira::faults {

// Tests loop over this list to read, compare and check tables, so a table missing from it is never
// checked; kill_test's onlyKnownFiles also reports any other .DBF file except SOLUC.DBF as
// unexpected.
const std::vector<std::string> kWorkTables = {"ASIGNOMT", "PROFT", "AULAT",     "CURSOST",
                                              "GRUPOST",  "ASIGT", "DIASHORAST"};

fs::path school() {
    return fs::path(PELMIRA_TEST_DATA) / "escuela.xml";
}

fs::path previous() {
    return fs::path(PELMIRA_FAULT_DATA) / "anterior.xml";
}

// Copies each top-level entry of `from` with overwrite and recursion, so same-named entries in
// `to` are replaced and all others in `to` stay; callers that need an exact copy remove `to`
// first, as every reset does.
void copyFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to);
    for (const auto& e : fs::directory_iterator(from))
        fs::copy(e.path(), to / e.path().filename(),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

std::vector<std::string> ImportScene::args() const {
    return {"import", xml.string(), "--workdir", work.string()};
}

// Both folders are removed before they are rebuilt, so files left by an interrupted or failed run
// never reach the next round; copy_file without options throws when the target exists, so removing
// itaca is also what lets the copy succeed.
void ImportScene::reset() const {
    fs::remove_all(work);
    fs::remove_all(itaca);
    copyFolder(importReady(), work);
    fs::create_directories(itaca);
    fs::copy_file(school(), xml);
    writeFile(result, oldResult);
}

namespace {

// A plain export, without the fault library and with both questions answered, so it runs without
// asking; a failure throws, stopping the test program instead of leaving an empty fixture.
fs::path exported(const pelmira::testing::ScratchFolder& dir, const fs::path& xml) {
    const fs::path work = dir / "HTEMP";
    fs::create_directories(work);
    const Ran r = runCli({"export", xml.string(), "--workdir", work.string(), "--group-question",
                          "si", "--prune-question", "no"});
    if (r.status != 0)
        throw std::runtime_error("the export that prepares the tests failed: " + r.err);
    return work;
}

} // namespace

// Function-local statics run the export only on the first call; dir is constructed before work, so
// it outlives it, and the returned reference stays valid for the rest of the program.
const fs::path& previousTables() {
    static const pelmira::testing::ScratchFolder dir;
    static const fs::path work = exported(dir, previous());
    return work;
}

const fs::path& importReady() {
    static const pelmira::testing::ScratchFolder dir;
    static const fs::path work = [] {
        const fs::path w = exported(dir, school());
        // The SOLUC.DBF is added after the export, so an import run on a copy finds a solution for
        // every ASIGT row.
        writeFile(w / "SOLUC.DBF", solucBytes(solucFromAssignments(w)));
        return w;
    }();
    return work;
}

// Each call returns fresh options holding just this one setting and LD_PRELOAD, so settings from
// different calls never combine.
RunOptions faulty(const std::string& setting, const std::string& value) {
    RunOptions o;
    o.env.emplace_back(setting, value);
    o.env.emplace_back("LD_PRELOAD", PELMIRA_FAULT_SHIM);
    return o;
}

// The file holds two whitespace-separated numbers, steps first, then bytes; a number that cannot
// be read leaves its field at zero.
Counted counted(const fs::path& countFile) {
    std::istringstream in(readFile(countFile));
    Counted c;
    in >> c.steps >> c.bytes;
    return c;
}

// "sh" fills $0, so the caller's arguments become $1, $2 and so on; status 127, or status 1 with a
// message naming unshare, is turned into 97, the code scripts use for a failed mount, so callers
// test a single value.
Ran inMountNamespace(const std::string& script, const std::vector<std::string>& args) {
    std::vector<std::string> argv{"unshare", "-m", "--propagation", "private",
                                  "sh",      "-c", script,          "sh"};
    argv.insert(argv.end(), args.begin(), args.end());
    Ran r = runProgram(argv);
    if (r.status == 127 || (r.status == 1 && r.err.find("unshare") != std::string::npos))
        r.status = 97;
    return r;
}

// Probes once per process by mounting a 16 kB tmpfs on a scratch folder; the answer is kept in a
// static.
bool mountNamespacesWork() {
    static const bool works = [] {
        const pelmira::testing::ScratchFolder dir;
        return inMountNamespace("mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 97; exit 0",
                                {dir.path().string()})
                   .status == 0;
    }();
    return works;
}

// A missing root, checked without following a symbolic link, gives an empty snapshot; entries are
// read with symlink_status, so a link is recorded as its target path and never followed, and keys
// use forward slashes.
Snapshot snapshot(const fs::path& root) {
    Snapshot s;
    if (!fs::exists(fs::symlink_status(root)))
        return s;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string rel = fs::relative(it->path(), root).generic_string();
        const auto st = it->symlink_status();
        if (fs::is_symlink(st))
            s[rel] = "L:" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            s[rel] = "D";
        else
            s[rel] = "F:" + readFile(it->path());
    }
    return s;
}

// The first pass finds entries of `before` that are gone or differ, the second finds entries only
// in `after`; a path can match only one pass, so each appears once in the sorted result.
std::vector<std::string> changes(const Snapshot& before, const Snapshot& after) {
    std::vector<std::string> out;
    for (const auto& [path, what] : before) {
        const auto it = after.find(path);
        if (it == after.end() || it->second != what)
            out.push_back(path);
    }
    for (const auto& [path, what] : after)
        if (!before.contains(path))
            out.push_back(path);
    std::sort(out.begin(), out.end());
    return out;
}

// Opening the table and reading every field of every record is the check itself; any Error thrown
// by openFile, first, next or text becomes the returned message, and the count of records read
// must not exceed the count the table reports.
std::string tableProblem(const fs::path& file) {
    try {
        auto table = worktables::Table::openFile(file);
        std::uint32_t live = 0;
        for (bool more = table.first(); more; more = table.next()) {
            ++live;
            for (const auto& field : table.fields())
                (void)table.text(field.name);
        }
        if (live > table.recordCount())
            return "more live records than records";
        return "";
    } catch (const Error& e) {
        return e.what();
    }
}

// The field lengths add up to 58, so each record takes 59 bytes with its leading flag byte; DIA
// and HORA are numeric, width 4 with one decimal.
std::vector<SolucField> solucFields() {
    return {{"ASIG", 'C', 10},     {"TAREA", 'C', 10}, {"DIA", 'N', 4, 1}, {"HORA", 'N', 4, 1},
            {"CODGRUPO", 'C', 10}, {"PROF", 'C', 10},  {"AULA", 'C', 10}};
}

std::string dbase3(const std::vector<SolucField>& fields,
                   const std::vector<std::vector<std::string>>& records) {
    // recordLength starts at 1 for the space written before every record. For solucFields: 1 + 58
    // = 59; headerLength = 32 + 32 × 7 + 1 = 257, that is the 32-byte header, one 32-byte
    // descriptor per field and the 0x0D that ends the descriptors.
    int recordLength = 1;
    for (const auto& f : fields)
        recordLength += f.length;
    const int headerLength = 32 + 32 * static_cast<int>(fields.size()) + 1;
    std::string out(32, '\0');
    out[0] = 0x03;
    out[1] = 126; // 2026
    out[2] = 12;
    out[3] = 10;
    // Both writers store the low byte first: put16(10, 59) stores 0x3B, then 0x00.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    const auto put16 = [&](std::size_t at, int v) {
        out[at] = static_cast<char>(v & 0xFF);
        out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put32(4, static_cast<std::uint32_t>(records.size()));
    put16(8, headerLength);
    put16(10, recordLength);
    out[29] = 0x57;
    for (const auto& f : fields) {
        std::string d(32, '\0');
        // Names are cut to 10 characters, and the rest of the 32-byte descriptor stays zero; type,
        // length and decimals go at offsets 11, 16 and 17.
        std::memcpy(d.data(), f.name.data(), std::min<std::size_t>(f.name.size(), 10));
        d[11] = f.type;
        d[16] = static_cast<char>(f.length);
        d[17] = static_cast<char>(f.decimals);
        out += d;
    }
    out += '\x0D';
    for (const auto& rec : records) {
        out += ' ';
        for (std::size_t i = 0; i < fields.size(); ++i) {
            // A short record gets blanks for its missing fields, values beyond the field count are
            // ignored, and a value longer than its field is cut to fit; "3" in DIA becomes three
            // spaces then "3".
            std::string v = i < rec.size() ? rec[i] : std::string();
            v.resize(std::min<std::size_t>(v.size(), fields[i].length));
            const std::string pad(fields[i].length - v.size(), ' ');
            out += fields[i].type == 'N' ? pad + v : v + pad; // numbers right-aligned
        }
    }
    out += '\x1A';
    return out;
}

// The row order here must match the field order of solucFields.
std::string solucBytes(const std::vector<SolucRecord>& records) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : records)
        rows.push_back({r.asig, r.tarea, r.dia, r.hora, r.codgrupo, r.prof, r.aula});
    return dbase3(solucFields(), rows);
}

std::vector<SolucRecord> solucFromAssignments(const fs::path& work) {
    std::vector<SolucRecord> out;
    auto asigt = worktables::Table::open(worktables::WorkFolder(work), "ASIGT");
    int k = 0;
    for (bool more = asigt.first(); more; more = asigt.next(), ++k) {
        SolucRecord r;
        r.asig = asigt.text("CASIG");
        r.tarea = asigt.text("CTAREA");
        // Day cycles 1 to 5 and the slot advances every five rows: row 0 is day 1 slot 1, row 4
        // day 5 slot 1, row 5 day 1 slot 2, row 29 day 5 slot 6.
        r.dia = std::to_string(k % 5 + 1);
        r.hora = std::to_string(k / 5 % 6 + 1);
        r.codgrupo = asigt.text("CGRUP");
        r.prof = asigt.text("CPROF");
        r.aula = asigt.text("CAULA");
        out.push_back(r);
    }
    return out;
}

// Blanks the value of every fecha_exportacion attribute, so documents written at different times
// compare equal when nothing else differs.
std::string withoutExportDate(std::string xml) {
    static const std::regex date("fecha_exportacion=\"[^\"]*\"");
    return std::regex_replace(xml, date, "fecha_exportacion=\"\"");
}

} // namespace pelmira::faults
