// The elements kept as records of the item store: what they do after their section has been
// changed, the names remembered by where they lie, and the compact numbers of the records.

#include "itaca/document.h"
#include "itaca/varint.h"
#include "support/error_of.h"
#include "support/scratch_folder.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <libxml/xmlIO.h>
#include <random>
#include <string>
#include <vector>

using namespace pelmira;
using namespace pelmira::itaca;
using pelmira::testing::errorOf;
using pelmira::testing::writeFile;
namespace fs = std::filesystem;

namespace {

class ItemStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<ItacaDocument> load(const std::string& xml) {
        writeFile(scratch_.path() / "c.xml", xml);
        return ItacaDocument::load(scratch_.path() / "c.xml");
    }
    pelmira::testing::ScratchFolder scratch_{"itaca-items"};
};

// Changing one element of a section turns them all into tree elements; the elements and the
// list taken before go on reading, and can be changed too.
TEST_F(ItemStoreTest, ElementsTakenBeforeAChangeGoOnWorking) {
    const auto doc =
        load("<centro><aulas><aula codigo=\"A1\" n=\"1\"/><aula codigo=\"A2\" n=\"2\"/>"
             "<otra codigo=\"O\"/><aula codigo=\"A3\" n=\"3\"/></aulas>"
             "<docentes><docente codigo=\"D1\"/></docentes></centro>");
    const ElementList aulas = doc->select("/centro/aulas/aula");
    ASSERT_EQ(aulas.count(), 3u);
    Element first = aulas.item(0);
    Element second = aulas.item(1);
    const Element secondCopy = second;
    Element third = aulas.item(2);
    const Element docente = doc->select("/centro/docentes/docente").item(0);

    second.setAttribute("n", "dos");
    EXPECT_EQ(second.attr("n"), "dos");
    EXPECT_EQ(secondCopy.attr("n"), "dos") << "a copy taken before reads the change";
    EXPECT_EQ(aulas.item(1).attr("n"), "dos");
    EXPECT_EQ(first.attr("codigo"), "A1");
    EXPECT_EQ(third.name(), "aula");

    // Another element of the same section, taken before the change, changes as well.
    third.setAttribute("n", "tres");
    first.setAttribute("nuevo", "x");
    EXPECT_EQ(third.attr("n"), "tres");
    EXPECT_EQ(aulas.item(2).attr("n"), "tres");
    EXPECT_EQ(aulas.item(0).attr("nuevo"), "x");
    std::string scratch;
    const std::string_view names[] = {"codigo", "n"};
    std::string_view values[2];
    aulas.item(2).attrs(AttrNames(*doc, names), values, scratch);
    EXPECT_EQ(values[0], "A3");
    EXPECT_EQ(values[1], "tres");
    EXPECT_EQ(errorOf([&] { (void)aulas.item(2).attr("falta"); }),
              "Falta el atributo 'falta' en el elemento aula 3 de /centro/aulas");

    // A new selection finds the same elements, in the same order.
    const ElementList again = doc->select("/centro/aulas/aula");
    ASSERT_EQ(again.count(), 3u);
    EXPECT_EQ(again.item(0).node(), first.node());
    EXPECT_EQ(again.item(1).node(), second.node());
    EXPECT_EQ(again.item(2).node(), third.node());
    EXPECT_EQ(docente.attr("codigo"), "D1") << "another section is left as it was";

    // Once the root is replaced, the old elements read what they held and refuse a change.
    doc->replaceRoot("centro");
    EXPECT_EQ(docente.attr("codigo"), "D1");
    EXPECT_EQ(errorOf([&] {
                  Element d = docente;
                  d.setAttribute("codigo", "x");
              }),
              "No se puede cambiar el elemento docente: ya no está en el documento");
}

// The number found for a name is remembered by where the name lies: a buffer used again for
// another name, of the same length or not, must find that other name.
TEST_F(ItemStoreTest, NamesAskedFromOneBufferAreFoundAsTheyNowRead) {
    std::string xml = "<centro><aulas><aula";
    for (int i = 0; i < 12; ++i)
        xml += " a" + std::to_string(i) + "=\"v" + std::to_string(i) + "\"";
    xml += "/></aulas></centro>";
    const auto doc = load(xml);
    const Element aula = doc->select("/centro/aulas/aula").item(0);
    std::mt19937 rng(33001);
    char buffer[8];
    std::string scratch;
    for (int round = 0; round < 2000; ++round) {
        const int i = static_cast<int>(rng() % 16); // 12 to 15: names no element has
        const std::string name = "a" + std::to_string(i);
        std::memcpy(buffer, name.data(), name.size());
        const std::string_view asked(buffer, name.size());
        const std::string expected = "v" + std::to_string(i);
        SCOPED_TRACE(name);
        ASSERT_EQ(aula.hasAttr(asked), i < 12);
        if (i >= 12)
            continue;
        ASSERT_EQ(aula.attr(asked), expected);
        std::string_view value[1];
        aula.attrs(AttrNames(*doc, std::span(&asked, 1)), value, scratch);
        ASSERT_EQ(value[0], expected);
    }
}

// Numbers of every size through the compact form and back, the one-byte ones included.
TEST(Varint, EveryNumberReadsBackAsWritten) {
    std::vector<std::size_t> numbers = {0, 1, 0x7F, 0x80, 0x3FFF, 0x4000, SIZE_MAX};
    for (int bits = 1; bits < 64; ++bits) {
        const std::size_t edge = std::size_t(1) << bits;
        numbers.insert(numbers.end(), {edge - 1, edge, edge + 1});
    }
    std::mt19937_64 rng(33002);
    for (int i = 0; i < 10000; ++i)
        numbers.push_back(rng() >> (rng() % 64));
    std::vector<unsigned char> bytes(numbers.size() * 10 + 1);
    unsigned char* w = bytes.data();
    for (const std::size_t v : numbers) {
        unsigned char* const start = w;
        w = putVarint(w, v);
        ASSERT_EQ(static_cast<std::size_t>(w - start), varintSize(v)) << v;
    }
    const unsigned char* r = bytes.data();
    const unsigned char* plain = bytes.data();
    for (const std::size_t v : numbers) {
        ASSERT_EQ(getVarint(r), v);
        ASSERT_EQ(getVarintPlain(plain), v);
        ASSERT_EQ(r, plain);
    }
    EXPECT_EQ(r, w);
}

} // namespace

// --- The streaming writer's own writes --------------------------------------------------------

// An output whose callback takes at most `most` bytes a call (0: none at all).
struct ShortSink {
    std::size_t most;
    std::string bytes;
    static int write(void* context, const char* buffer, int len) {
        auto* sink = static_cast<ShortSink*>(context);
        const int taken = static_cast<int>(std::min<std::size_t>(sink->most, std::size_t(len)));
        sink->bytes.append(buffer, static_cast<std::size_t>(taken));
        return taken;
    }
    static int close(void*) { return 0; }
};

class StreamedLines : public ElementWriter {
public:
    explicit StreamedLines(xmlOutputBufferPtr out) : ElementWriter(out) {}
    // Lines enough for several of the pieces the writer hands over at once.
    void write() {
        startElement("horarios");
        for (int i = 0; i < 12000; ++i) {
            startElement("horario");
            attribute("sesion_orden", std::to_string(i));
            attribute("docente", "D" + std::to_string(i % 97));
            endElement();
        }
        closeAll();
    }
};

// What the writer hands its output straight, skipping libxml2's buffer, reaches the file whole
// however little the callback takes a call; a callback that takes nothing fails the output.
TEST(ElementWriterOutput, ShortWritesAreWrittenOnOrFailTheOutput) {
    std::string whole;
    for (const std::size_t most : {std::size_t(1) << 30, std::size_t(4096), std::size_t(7),
                                   std::size_t(1), std::size_t(0)}) {
        SCOPED_TRACE(most);
        ShortSink sink{most, {}};
        xmlOutputBufferPtr out =
            xmlOutputBufferCreateIO(&ShortSink::write, &ShortSink::close, &sink, nullptr);
        ASSERT_NE(out, nullptr);
        StreamedLines(out).write();
        const bool failed = out->error != 0;
        xmlOutputBufferClose(out);
        if (most == 0) {
            EXPECT_TRUE(failed);
            continue;
        }
        EXPECT_FALSE(failed);
        if (whole.empty())
            whole = sink.bytes;
        EXPECT_GT(whole.size(), 128u * 1024);
        EXPECT_EQ(sink.bytes, whole);
    }
}
