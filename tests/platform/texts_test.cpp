/*
 * Tests the platform layer's texts, all pure calls. Common errno codes become Spanish messages,
 * and other codes take the C library's text. Paths convert to and from their UTF-8 or raw bytes,
 * and a std::tm is formatted as a local date and time.
 */
#include "platform/error_text.h"
#include "platform/local_time.h"
#include "platform/path_text.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace pelmira::platform {
namespace {

// One table row: name is the test's suffix, err the code, and text the expected message.
struct ErrnoCase {
    const char* name;
    int err;
    const char* text;
};

class ErrnoText : public ::testing::TestWithParam<ErrnoCase> {};

TEST_P(ErrnoText, IsSpanishForTheCommonCases) {
    const ErrnoCase& c = GetParam();
    EXPECT_EQ(errnoText(c.err), c.text);
    EXPECT_EQ(systemErrorText(c.err), c.text); // on this system the system's codes are errno
}

INSTANTIATE_TEST_SUITE_P(
    Codes, ErrnoText,
    ::testing::Values(ErrnoCase{"None", 0, "error desconocido"},
                      ErrnoCase{"ENOENT", ENOENT, "no existe el archivo o la carpeta"},
                      ErrnoCase{"EACCES", EACCES, "permiso denegado"},
                      ErrnoCase{"EPERM", EPERM, "permiso denegado"},
                      ErrnoCase{"ENOTDIR", ENOTDIR, "una parte de la ruta no es una carpeta"},
                      ErrnoCase{"EISDIR", EISDIR, "es una carpeta"},
                      ErrnoCase{"ENOSPC", ENOSPC, "no queda espacio en el disco"},
                      ErrnoCase{"EDQUOT", EDQUOT, "no queda espacio en el disco"},
                      ErrnoCase{"EROFS", EROFS, "el sistema de archivos es de solo lectura"},
                      ErrnoCase{"ENAMETOOLONG", ENAMETOOLONG, "el nombre es demasiado largo"},
                      ErrnoCase{"EBUSY", EBUSY, "el archivo está en uso"},
                      ErrnoCase{"ETXTBSY", ETXTBSY, "el archivo está en uso"},
                      ErrnoCase{"EIO", EIO, "error de entrada/salida"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrnoText, LeavesTheRestToTheSystem) {
    // A code outside the table gives std::strerror's text unchanged.
    EXPECT_EQ(errnoText(EXDEV), std::strerror(EXDEV));
}

TEST(PathText, IsTheUtf8OfThePath) {
    const std::u8string name = u8"/tmp/Ñandú/año.xml";
    // The u8 path's bytes come back as the same bytes in a plain std::string.
    EXPECT_EQ(pathText(std::filesystem::path(name)), "/tmp/Ñandú/año.xml");
}

// File names here are bytes: one that is not UTF-8 (a Latin-1 "año") is still the file's name.
TEST(PathText, KeepsANameThatIsNotUtf8AsItsBytes) {
    const std::string latin1 = "a\xF1o.xml";
    // Both directions pass the bytes through as they are, with no UTF-8 check.
    EXPECT_EQ(pathFromText(latin1).native(), latin1);
    EXPECT_EQ(pathText(pathFromText(latin1)), latin1);
}

TEST(LocalDateTimeText, IsDayMonthYearAndTheTime) {
    std::tm t{};
    // std::tm counts years from 1900 and months from 0, so tm_mon 2 is March. With each field
    // padded to two digits, this gives "05/03/2024 07:08:09".
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = 7;
    t.tm_min = 8;
    t.tm_sec = 9;
    EXPECT_EQ(localDateTimeText(t), "05/03/2024 07:08:09");
}

} // namespace
} // namespace pelmira::platform
