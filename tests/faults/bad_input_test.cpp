// Hostile input through the real pelmira-cli: each case checks the exit status, that stderr names
// the problem in Spanish, and that nothing outside what the case allows has changed (the work
// folder, the ITACA folder and an unrelated folder are compared before and after).

#include "fault_support.h"
#include "support/scratch_folder.h"

#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <sys/file.h>
#include <unistd.h>

namespace pelmira::faults {
namespace {

// Holds an exclusive lock on a file, as Horvex does on the tables it has open, or on the work
// folder, as a run of another copy of the program does.
class HeldLock {
public:
    // Directories cannot be opened read-write, so a folder is opened read-only, which is enough
    // for flock. LOCK_NB makes a lock already held elsewhere throw at once instead of hanging the
    // test.
    explicit HeldLock(const fs::path& file)
        : fd_(::open(file.c_str(), fs::is_directory(file) ? O_RDONLY : O_RDWR)) {
        if (fd_ < 0 || ::flock(fd_, LOCK_EX | LOCK_NB) != 0)
            throw std::runtime_error("cannot lock " + file.string());
    }
    // Closing the descriptor is what releases the flock, so destroying the object is what lets the
    // other side go.
    ~HeldLock() { ::close(fd_); }
    // Copies are forbidden because two copies would close the same descriptor twice, and the first
    // close would drop the lock early.
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

// What a case needs besides the CLI: a folder made read-only in a private mount namespace.
// The folders of one case: root/HTEMP (work tables), root/itaca (the ITACA file and its result),
// root/otra (files that belong to nobody in the run).
struct Place {
    // root must stay the first member: work, itaca and other are built from it in declaration
    // order, so moving it below them would read an unbuilt folder.
    pelmira::testing::ScratchFolder root;
    fs::path work = root / "HTEMP";
    fs::path itaca = root / "itaca";
    fs::path other = root / "otra";
    // Stays empty unless a case's setUp takes a lock; the test resets it after the run and before
    // the checks.
    std::unique_ptr<HeldLock> lock; // a table held by "another program" during the run
    Place() {
        fs::create_directories(work);
        fs::create_directories(itaca);
        fs::create_directories(other);
        // A file no case may touch. Any change under otra fails the before/after comparison, and
        // the symbolic-link cases point into this folder.
        writeFile(other / "ajeno.xml", "<ajeno>de otro programa</ajeno>\n");
    }
    // Writes the bytes into the ITACA folder and returns the full path for use as the CLI
    // argument.
    fs::path putSchool(const std::string& name, const std::string& bytes) const {
        writeFile(itaca / name, bytes);
        return itaca / name;
    }
};

// Picks which folder, if any, the test remounts read-only in a private mount namespace before
// running the CLI.
enum class Needs { Nothing, ReadOnlyWorkFolder, ReadOnlyItacaFolder };

struct Case {
    const char* name;
    // Prepares the place and returns the pelmira-cli arguments.
    std::function<std::vector<std::string>(Place&)> setUp;
    // Expected exit status of pelmira-cli; the cases here use 0, 1 or 3.
    int status;
    std::vector<std::string> inStderr; // each must appear (UTF-8)
    // An empty value is turned into the regex "$^", which matches no non-empty relative path.
    std::string mayChange;             // regular expression over relative paths; empty: nothing
    // Defaults to Nothing, so most cases run the CLI directly.
    Needs needs = Needs::Nothing;
    // Extra checks after the run.
    std::function<void(const Place&, const Ran&)> check = {};
};

// The sample school's bytes as they are on disk, used as UTF-8 text by the cases that edit or
// re-encode it.
std::string school8() {
    return readFile(school());
}

// Replaces only the first match and throws when the text is absent, so a changed fixture fails
// loudly instead of quietly feeding unchanged input.
std::string replaceOnce(std::string s, const std::string& from, const std::string& to) {
    const auto at = s.find(from);
    if (at == std::string::npos)
        throw std::runtime_error("fixture text not found: " + from);
    return s.replace(at, from.size(), to);
}

// Re-encodes UTF-8 as UTF-16 without a byte order mark, so the reader must detect the encoding on
// its own. Example: 'á' is C3 A1, giving code point (0x03<<6)|0x21 = 0xE1, written E1 00
// little-endian or 00 E1 big-endian.
std::string utf16(const std::string& utf8, bool bigEndian) {
    // The sample school is Latin text: every character below U+0800 (no surrogates needed).
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        unsigned cp;
        // A lead byte below 0x80 is ASCII, 110xxxxx starts a two-byte sequence, and any other lead
        // byte is read as the start of a three-byte sequence.
        if (c < 0x80) {
            cp = c;
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
            i += 2;
        } else {
            cp = ((c & 0x0F) << 12) | ((static_cast<unsigned char>(utf8[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(utf8[i + 2]) & 0x3F);
            i += 3;
        }
        // Every code point fits in 16 bits here, so it becomes exactly one two-byte unit; the flag
        // only chooses the byte order.
        const char hi = static_cast<char>(cp >> 8), lo = static_cast<char>(cp & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Copies the previous tables into the work folder as a side effect, so cases must call this before
// locking or removing anything in that folder. The arguments give fixed answers to both question
// options.
std::vector<std::string> exportArgs(const Place& p, const fs::path& xml) {
    copyFolder(previousTables(), p.work);
    return {"export", xml.string(),       "--workdir", p.work.string(),    "--template",
            "PMATI",  "--group-question", "no",        "--prune-question", "no"};
}

// Copies the import-ready tables, SOLUC.DBF among them, into the work folder. Cases that rewrite
// or delete SOLUC.DBF must do so after this call, or the copy would undo their change.
std::vector<std::string> importArgs(const Place& p, const fs::path& xml) {
    copyFolder(importReady(), p.work);
    return {"import", xml.string(), "--workdir", p.work.string()};
}

// The tables of a plain export of the sample school, for the cases that must give the same.
void sameTablesAsPlainSchool(const Place& p, const Ran&) {
    // A separate Place, so the reference export never writes into the case's own folders or
    // disturbs its snapshot.
    Place plain;
    const Ran r = runCli(exportArgs(plain, plain.putSchool("escuela.xml", school8())));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const auto& t : kWorkTables)
        EXPECT_EQ(readFile(p.work / (t + ".DBF")), readFile(plain.work / (t + ".DBF"))) << t;
}

void resultIsNewFile(const Place& p, const std::string& name) {
    const fs::path result = p.itaca / name;
    // symlink_status does not follow links, so this passes only if a regular file now sits at the
    // result path. A result written through a pre-existing link would leave the link in place and
    // fail here.
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(result))) << result;
    const std::string xml = readFile(result);
    // Looks for two markers only: a group timetable element and the closing centre tag, which show
    // a complete result document.
    EXPECT_NE(xml.find("<horarios_grupo>"), std::string::npos);
    EXPECT_NE(xml.find("</centro>"), std::string::npos);
}

// Builds a dBase III file whose rows all hold the same seven values, one per field of solucFields
// in order.
std::string soluc(const std::vector<SolucField>& fields, std::size_t records) {
    std::vector<std::vector<std::string>> rows;
    for (std::size_t i = 0; i < records; ++i)
        rows.push_back({"MAT", "C01", "1", "1", "1ESOA", "GLA", "A101"});
    return dbase3(fields, rows);
}

// Changes type and length of every field with that name; an unknown name returns the standard
// fields unchanged.
std::vector<SolucField> fieldsWith(const std::string& name, char type, int length) {
    auto fields = solucFields();
    for (auto& f : fields)
        if (f.name == name) {
            f.type = type;
            f.length = length;
            if (type == 'C')
                f.decimals = 0; // FoxPro reads a text field's decimals as its length's high byte
        }
    return fields;
}

// Matches any table in HTEMP whose name is all capital letters; kDaySlots below allows only
// DIASHORAST.DBF.
const std::string kTables = "HTEMP/[A-Z]+\\.DBF";
const std::string kDaySlots = "HTEMP/DIASHORAST\\.DBF";

const Case kCases[] = {
    // ---- the centre document ----
    {"TruncatedXml",
     [](Place& p) {
         const std::string s = school8();
         // Cutting at half the length leaves elements open in the middle of the document, so the
         // parser must report a position.
         return exportArgs(p, p.putSchool("cortado.xml", s.substr(0, s.size() / 2)));
     },
     1,
     {"cortado.xml no es un documento XML válido: ", "(línea "},
     ""},
    {"EntityExpansionBomb",
     [](Place& p) {
         // Each entity ten times the one before: a billion laughs in the name of the school.
         std::string bomb = "<!DOCTYPE centro [\n<!ENTITY a0 \"risa\">\n";
         // Each entity a1 to a12 holds ten references to the previous one, so a12 expands to 10^12
         // copies of "risa", about 4×10^12 bytes, unless expansion is refused.
         for (int k = 1; k <= 12; ++k) {
             bomb += "<!ENTITY a" + std::to_string(k) + " \"";
             for (int i = 0; i < 10; ++i)
                 bomb += "&a" + std::to_string(k - 1) + ";";
             bomb += "\">\n";
         }
         bomb += "]>\n<centro nombre=\"&a12;\"/>\n";
         return exportArgs(p, p.putSchool("risas.xml", bomb));
     },
     1,
     {"risas.xml no es un documento XML válido: sus referencias de entidad forman un bucle o "
      "crecen sin medida (línea "},
     ""},
    {"Utf16LittleEndianWithoutBom",
     [](Place& p) { return exportArgs(p, p.putSchool("u16le.xml", utf16(school8(), false))); },
     0,
     {},
     kTables,
     Needs::Nothing,
     sameTablesAsPlainSchool},
    {"Utf16BigEndianWithoutBom",
     [](Place& p) { return exportArgs(p, p.putSchool("u16be.xml", utf16(school8(), true))); },
     0,
     {},
     kTables,
     Needs::Nothing,
     sameTablesAsPlainSchool},
    {"AttributeOfOneMegabyte",
     [](Place& p) {
         // 1<<20 is 1,048,576 bytes, appended to one classroom name and to one surname.
         const std::string big(1 << 20, 'x');
         std::string s =
             replaceOnce(school8(), "nombre=\"Aula 1.01\"", "nombre=\"Aula 1.01" + big + "\"");
         s = replaceOnce(s, "apellido1=\"García\"", "apellido1=\"García" + big + "\"");
         return exportArgs(p, p.putSchool("grande.xml", s));
     },
     0,
     {},
     kTables,
     Needs::Nothing,
     [](const Place& p, const Ran&) {
         EXPECT_EQ(tableProblem(p.work / "AULAT.DBF"), "");
         // AULAT.DBF staying under 4096 bytes shows the megabyte never reached the table.
         EXPECT_LT(fs::file_size(p.work / "AULAT.DBF"), 4096u); // cut to the field, not grown
     }},
    {"HundredThousandTemplates",
     [](Place& p) {
         std::string many;
         // 100,000 extra templates go in right after the opening tag, ahead of the fixture's own
         // templates, and the export must still succeed.
         for (int k = 0; k < 100000; ++k)
             many += "<plantilla_horario codigo=\"T" + std::to_string(k) +
                     "\" descripcion_val=\"d\" descripcion_cas=\"d\" turno=\"M\"/>";
         return exportArgs(
             p, p.putSchool("plantillas.xml", replaceOnce(school8(), "<plantillas_horario>",
                                                          "<plantillas_horario>" + many)));
     },
     0,
     {},
     kTables},
    {"PeriodTimeWithoutLeadingZero",
     [](Place& p) {
         std::string s = school8();
         // Every hora_desde of "08:00" loses its leading zero; the expected message quotes the
         // value the program rejects.
         s = std::regex_replace(s, std::regex("hora_desde=\"08:00\""), "hora_desde=\"8:00\"");
         return exportArgs(p, p.putSchool("hora.xml", s));
     },
     1,
     {"'8:' no es un valor entero válido"},
     // The steps before the day-hour slots complete; DIASHORAST may hold the rows posted before.
     kTables,
     Needs::Nothing,
     [](const Place& p, const Ran& r) {
         // On a failed run the final success message must not appear on stdout, and every work
         // table must still read as well formed.
         EXPECT_EQ(r.out.find("Proceso finalizado"), std::string::npos);
         for (const auto& t : kWorkTables)
             EXPECT_EQ(tableProblem(p.work / (t + ".DBF")), "") << t;
     }},
    {"MissingXmlFile",
     [](Place& p) { return exportArgs(p, p.itaca / "no_existe.xml"); },
     3,
     {},
     "",
     Needs::Nothing,
     [](const Place&, const Ran& r) {
         // Status 3 reports a missing file on stdout; the case expects nothing on stderr, so
         // inStderr is empty.
         EXPECT_NE(r.out.find("No existe archivo"), std::string::npos) << r.out;
     }},
    {"XmlNameWithAccentsAndBlanks",
     [](Place& p) { return exportArgs(p, p.putSchool("Horari d'àlgebra ñ 2ª.xml", school8())); },
     0,
     {},
     kTables,
     Needs::Nothing,
     sameTablesAsPlainSchool},
    {"XmlThroughSymbolicLink",
     [](Place& p) {
         // The link points into otra, which may not change, so reading through the link must leave
         // its target untouched.
         writeFile(p.other / "escuela.xml", school8());
         fs::create_symlink(p.other / "escuela.xml", p.itaca / "enlace.xml");
         return exportArgs(p, p.itaca / "enlace.xml");
     },
     0,
     {},
     kTables,
     Needs::Nothing,
     sameTablesAsPlainSchool},

    // ---- the work folder ----
    {"ExportWithTableHeldByAnotherProgram",
     [](Place& p) {
         auto args = exportArgs(p, p.putSchool("escuela.xml", school8()));
         // The lock is taken only after exportArgs has copied the tables, since the copy has to
         // write PROFT.DBF first.
         p.lock = std::make_unique<HeldLock>(p.work / "PROFT.DBF");
         return args;
     },
     1,
     {"PROFT.DBF", "está en uso por otro programa"},
     // Subject names are rebuilt before the teachers.
     "HTEMP/ASIGNOMT\\.DBF"},
    {"ExportWithGroupsTableHeldByAnotherProgram",
     [](Place& p) {
         auto args = exportArgs(p, p.putSchool("escuela.xml", school8()));
         p.lock = std::make_unique<HeldLock>(p.work / "GRUPOST.DBF");
         return args;
     },
     1,
     {"GRUPOST.DBF", "está en uso por otro programa"},
     // The tables of the steps before, and the courses, rebuilt just before the groups.
     "HTEMP/(ASIGNOMT|PROFT|AULAT|CURSOST)\\.DBF"},
    {"ExportWhileAnotherRunHoldsTheWorkFolder",
     [](Place& p) {
         auto args = exportArgs(p, p.putSchool("escuela.xml", school8()));
         // Locks the work folder itself, the way a second run of the program would.
         p.lock = std::make_unique<HeldLock>(p.work);
         return args;
     },
     1,
     {"carpeta de trabajo", "HTEMP", "está en uso por otro programa"},
     ""},
    {"ImportWhileAnotherRunHoldsTheWorkFolder",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         p.lock = std::make_unique<HeldLock>(p.work);
         return args;
     },
     1,
     {"carpeta de trabajo", "HTEMP", "está en uso por otro programa"},
     ""},
    {"MissingWorkFolder",
     [](Place& p) {
         auto args = exportArgs(p, p.putSchool("escuela.xml", school8()));
         // The removal comes after exportArgs, because that call copies tables into the folder it
         // would otherwise recreate.
         fs::remove_all(p.work);
         return args;
     },
     1,
     {"no existe la carpeta", "HTEMP"},
     ""},
    {"ReadOnlyWorkFolderOnExport",
     [](Place& p) { return exportArgs(p, p.putSchool("escuela.xml", school8())); },
     1,
     {"no se puede escribir en la carpeta", "HTEMP"},
     "",
     Needs::ReadOnlyWorkFolder},
    {"ReadOnlyWorkFolderOnImport",
     [](Place& p) { return importArgs(p, p.putSchool("escuela.xml", school8())); },
     1,
     {"no se puede escribir en la carpeta", "HTEMP"},
     "",
     Needs::ReadOnlyWorkFolder},

    // ---- SOLUC.DBF ----
    {"SolucPromisesMoreRecordsThanItHolds",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         std::string bytes = soluc(solucFields(), 3);
         // Byte 4 is the low byte of the dBase header's 32-bit record count, so the count read
         // becomes 9 against three stored rows.
         bytes[4] = 9; // nine records promised, three present
         writeFile(p.work / "SOLUC.DBF", bytes);
         return args;
     },
     1,
     {"SOLUC.DBF", "dañada"},
     kDaySlots},
    {"SolucWithUnknownFieldType",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         // 'Q' is not a field type the reader should accept; the message must name the field DIA.
         writeFile(p.work / "SOLUC.DBF", soluc(fieldsWith("DIA", 'Q', 4), 3));
         return args;
     },
     1,
     {"SOLUC.DBF", "DIA"},
     kDaySlots},
    {"SolucWithoutHora",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         auto fields = solucFields();
         // Index 3 is HORA, so each row keeps the other six values in their order.
         fields.erase(fields.begin() + 3);
         std::vector<std::vector<std::string>> rows(2, {"MAT", "C01", "1", "1ESOA", "GLA", "A1"});
         writeFile(p.work / "SOLUC.DBF", dbase3(fields, rows));
         return args;
     },
     1,
     {"SOLUC", "no tiene el campo HORA"},
     kDaySlots},
    {"SolucWithHoraThatIsNoNumber",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         // The first row is valid so that the error must point at record 2, not at the first
         // record read.
         std::vector<std::vector<std::string>> rows = {
             {"MAT", "C01", "1", "2", "1ESOA", "GLA", "A101"},
             {"MAT", "C01", "1", "x", "1ESOA", "GLA", "A101"}};
         writeFile(p.work / "SOLUC.DBF", dbase3(fieldsWith("HORA", 'C', 4), rows));
         return args;
     },
     1,
     {"'x' no es un valor numérico válido (tabla SOLUC, campo HORA, registro 2)"},
     kDaySlots},
    {"SolucWithDiaThatIsNoInteger",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         std::vector<std::vector<std::string>> rows = {
             {"MAT", "C01", "lun", "2", "1ESOA", "GLA", "A101"}};
         writeFile(p.work / "SOLUC.DBF", dbase3(fieldsWith("DIA", 'C', 4), rows));
         return args;
     },
     1,
     {"'lun' no es un valor entero válido (tabla SOLUC, campo DIA, registro 1)"},
     kDaySlots},
    {"SolucInVisualFoxProWithoutItsBacklinkArea",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         std::string bytes = readFile(p.work / "SOLUC.DBF");
         // Byte 0 is the version byte; this value marks the table as Visual FoxPro, yet the case
         // still expects a successful import.
         bytes[0] = 0x30; // the header length leaves no room for the 263 bytes
         writeFile(p.work / "SOLUC.DBF", bytes);
         return args;
     },
     0,
     {},
     kDaySlots + "|itaca/ResultadoHorvexescuela\\.xml",
     Needs::Nothing,
     [](const Place& p, const Ran&) { resultIsNewFile(p, "ResultadoHorvexescuela.xml"); }},
    {"SolucOfZeroBytes",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         // An empty file has no header at all; the message must say the file is empty, not just
         // that it is damaged.
         writeFile(p.work / "SOLUC.DBF", "");
         return args;
     },
     1,
     {"SOLUC.DBF", "vacío"},
     kDaySlots},
    {"MissingSoluc",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         // As with a missing XML file, status 3 reports the problem on stdout.
         fs::remove(p.work / "SOLUC.DBF");
         return args;
     },
     3,
     {},
     "",
     Needs::Nothing,
     [](const Place&, const Ran& r) {
         EXPECT_NE(r.out.find("No existe archivo XML o Solución."), std::string::npos) << r.out;
     }},
    {"ImportWithTableHeldByAnotherProgram",
     [](Place& p) {
         auto args = importArgs(p, p.putSchool("escuela.xml", school8()));
         p.lock = std::make_unique<HeldLock>(p.work / "GRUPOST.DBF");
         return args;
     },
     1,
     {"GRUPOST.DBF", "está en uso por otro programa"},
     kDaySlots},

    // ---- the result document ----
    {"ResultIsSymbolicLinkToFileElsewhere",
     [](Place& p) {
         // The result name already exists as a link to the unrelated file; the run must replace
         // the link with a new file and leave ajeno.xml untouched.
         fs::create_symlink(p.other / "ajeno.xml", p.itaca / "ResultadoHorvexescuela.xml");
         return importArgs(p, p.putSchool("escuela.xml", school8()));
     },
     0,
     {},
     kDaySlots + "|itaca/ResultadoHorvexescuela\\.xml",
     Needs::Nothing,
     [](const Place& p, const Ran&) { resultIsNewFile(p, "ResultadoHorvexescuela.xml"); }},
    {"ImportOfXmlNameWithAccentsAndBlanks",
     [](Place& p) { return importArgs(p, p.putSchool("Centre d'Alzira ñ 2ª.xml", school8())); },
     0,
     {},
     kDaySlots + "|itaca/ResultadoHorvexCentre d'Alzira ñ 2ª\\.xml",
     Needs::Nothing,
     [](const Place& p, const Ran&) {
         resultIsNewFile(p, "ResultadoHorvexCentre d'Alzira ñ 2ª.xml");
     }},
    {"ImportOfXmlThroughSymbolicLink",
     [](Place& p) {
         writeFile(p.other / "escuela.xml", school8());
         fs::create_symlink(p.other / "escuela.xml", p.itaca / "enlace.xml");
         return importArgs(p, p.itaca / "enlace.xml");
     },
     0,
     {},
     kDaySlots + "|itaca/ResultadoHorvexenlace\\.xml",
     Needs::Nothing,
     [](const Place& p, const Ran&) { resultIsNewFile(p, "ResultadoHorvexenlace.xml"); }},
    {"ResultFolderReadOnly",
     [](Place& p) {
         // An earlier result already exists; with the ITACA folder read-only the save fails, and
         // the earlier file must remain as it was.
         writeFile(p.itaca / "ResultadoHorvexescuela.xml", "<anterior/>\n");
         return importArgs(p, p.putSchool("escuela.xml", school8()));
     },
     1,
     {"No se puede guardar el archivo", "ResultadoHorvexescuela.xml"},
     kDaySlots,
     Needs::ReadOnlyItacaFolder},
};

// Lets GoogleTest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class BadInput : public ::testing::TestWithParam<Case> {};

TEST_P(BadInput, ClearMessageAndNothingElseChanged) {
    const Case& c = GetParam();
    Place place;
    // Setup runs before the first snapshot, so the files it creates or copies do not count as
    // changes made by the run.
    const std::vector<std::string> args = c.setUp(place);
    const Snapshot before = snapshot(place.root.path());

    Ran r;
    if (c.needs != Needs::Nothing) {
        if (!mountNamespacesWork())
            GTEST_SKIP() << "no private mount namespace here (unshare -m, mount): the read-only "
                            "folder cannot be made";
        // The folder the case makes read-only: the ITACA folder when the result cannot be
        // written, else the work folder.
        const fs::path ro = c.needs == Needs::ReadOnlyItacaFolder ? place.itaca : place.work;
        // The script takes the folder as $1. It bind-mounts the folder onto itself and remounts
        // that bind read-only, shifts the folder away, then execs pelmira-cli with the case's
        // arguments.
        std::vector<std::string> nsArgs{ro.string(), PELMIRA_CLI};
        nsArgs.insert(nsArgs.end(), args.begin(), args.end());
        r = inMountNamespace("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" "
                             "|| exit 97; shift; exec \"$@\"",
                             nsArgs);
        // Status 97 is produced only by the script's own mount failure, so it means the
        // environment could not set up the case, not that the CLI failed.
        if (r.status == 97)
            GTEST_SKIP() << "a read-only bind mount cannot be made here: " << r.err;
    } else {
        r = runCli(args);
    }

    place.lock.reset(); // "the other program" lets the table go before the checks

    // A signal, such as a crash, counts as failure even when the status happens to match.
    EXPECT_EQ(r.signal, 0) << "ended by a signal\n" << r.err;
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    for (const auto& text : c.inStderr)
        EXPECT_NE(r.err.find(text), std::string::npos) << "'" << text << "' not in: " << r.err;
    // A status-1 failure must be a handled, named error: no success line and no generic
    // unexpected-error text.
    if (c.status == 1) {
        EXPECT_EQ(r.out.find("Proceso finalizado"), std::string::npos) << r.out;
        EXPECT_EQ(r.err.find("Error inesperado"), std::string::npos) << r.err;
    }

    const Snapshot after = snapshot(place.root.path());
    const std::regex allowed(c.mayChange.empty() ? std::string("$^") : c.mayChange);
    // Every changed path must match the case's allowance, and no leftover temporary file is
    // accepted even where the allowance would cover it.
    for (const auto& path : changes(before, after)) {
        EXPECT_TRUE(std::regex_match(path, allowed)) << "changed: " << path;
        EXPECT_FALSE(path.ends_with(".tmp")) << "temporary file left: " << path;
    }
    for (const auto& t : kWorkTables) {
        // Tables may be missing, as in the missing-folder case, but any table that exists must
        // still read as well formed.
        if (fs::exists(place.work / (t + ".DBF"))) {
            EXPECT_EQ(tableProblem(place.work / (t + ".DBF")), "") << t;
        }
    }
    if (c.check)
        c.check(place, r);
}

// Each instance is named after its case, so case names must stay valid identifiers with letters,
// digits or underscores only.
INSTANTIATE_TEST_SUITE_P(Cli, BadInput, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelmira::faults
