// locate() against a plain scan of the table after random appends, edits, deletes and packs.

#include "test_support.h"

#include <gtest/gtest.h>
#include <random>

namespace pelmira::worktables {
namespace {

using test::ScratchFolder;
using test::workFolder;

// The first live record, in stored order, whose fields read exactly as the criteria say; 0 when
// there is none.
std::uint32_t scan(Table& t, const std::vector<std::pair<std::string, std::string>>& criteria) {
    for (std::uint32_t recNo = 1; recNo <= t.recordCount(); ++recNo) {
        t.go(recNo);
        if (t.isDeleted())
            continue;
        bool all = true;
        for (const auto& [field, value] : criteria)
            all = all && t.text(field) == value;
        if (all)
            return recNo;
    }
    return 0;
}

TEST(LocateRandomized, AgreesWithAPlainScan) {
    ScratchFolder dir;
    const Schema schema = {{"A", FieldType::Text, 2},
                           {"B", FieldType::Text, 1},
                           {"N", FieldType::Integer, 0},
                           {"F", FieldType::Float, 0},
                           {"L", FieldType::Logical, 0}};
    auto t = Table::rebuild(workFolder(dir), "RANDOM", schema);
    std::mt19937 rng(20261210);
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // Few distinct values so that keys repeat; "" leaves the field blank. "abc" does not fit A
    // and is cut to "ab".
    const std::vector<std::string> textValues = {"", "a", "b", "ab", "abc", "A"};
    const auto fill = [&] {
        if (pick(4) != 0)
            t.setText("A", textValues[static_cast<std::size_t>(pick(6))]);
        if (pick(3) != 0)
            t.setText("B", textValues[static_cast<std::size_t>(pick(3))]);
        if (pick(3) != 0)
            t.setInteger("N", pick(4) - 1);
        if (pick(3) != 0)
            t.setNumber("F", pick(3) * 0.5);
        if (pick(2) != 0)
            t.setLogical("L", pick(2) == 0);
    };
    const std::vector<std::vector<std::string>> fieldSets = {
        {"A"},      {"B"},      {"N"},           {"F"},      {"L"},
        {"A", "B"}, {"B", "A"}, {"A", "N", "F"}, {"N", "L"}, {"A", "B", "N", "F", "L"}};
    const std::vector<std::string> probeValues = {"",  "a",  "b", "ab",  "abc", "A", "0",
                                                  "1", "-1", "2", "0.5", "1.5", "T", "F"};
    int found = 0;
    for (int step = 0; step < 3000; ++step) {
        const int op = pick(100);
        if (op < 30 || t.recordCount() == 0) {
            t.append();
            fill();
            t.post();
        } else if (op < 45) {
            t.go(static_cast<std::uint32_t>(pick(static_cast<int>(t.recordCount())) + 1));
            t.edit();
            fill();
            t.post();
        } else if (op < 55) {
            t.go(static_cast<std::uint32_t>(pick(static_cast<int>(t.recordCount())) + 1));
            t.deleteRecord();
        } else if (op < 57) {
            t.pack();
        } else if (op < 58) {
            t.close();
            t = Table::open(workFolder(dir), "RANDOM");
        } else {
            std::vector<std::pair<std::string, std::string>> criteria;
            for (const auto& f : fieldSets[static_cast<std::size_t>(pick(10))])
                criteria.emplace_back(f, probeValues[static_cast<std::size_t>(pick(14))]);
            const std::uint32_t expected = scan(t, criteria);
            const std::uint32_t before =
                t.recordCount() == 0
                    ? 0
                    : static_cast<std::uint32_t>(pick(static_cast<int>(t.recordCount())) + 1);
            if (before != 0)
                t.go(before);
            const bool hit = t.locate(criteria);
            SCOPED_TRACE("step " + std::to_string(step));
            ASSERT_EQ(hit, expected != 0);
            ASSERT_EQ(t.recNo(), hit ? expected : before);
            found += hit ? 1 : 0;
        }
    }
    EXPECT_GT(found, 100); // the probes do hit records, so both outcomes are exercised
}

// The lookups by Field, as the builders make them, against those by name and a plain scan, on
// text fields of the widths the work tables have (1 to 80 bytes) holding any byte.
TEST(LocateRandomized, ByFieldAgreesWithByNameAndAPlainScan) {
    ScratchFolder dir;
    const Schema schema = {{"W1", FieldType::Text, 1},
                           {"W10", FieldType::Text, 10},
                           {"W14", FieldType::Text, 14},
                           {"W80", FieldType::Text, 80},
                           {"N", FieldType::Integer, 0}};
    auto t = Table::rebuild(workFolder(dir), "BYFIELD", schema);
    const Table::Field w1 = t.field("W1"), w10 = t.field("W10"), w14 = t.field("W14"),
                       w80 = t.field("W80"), n = t.field("N");
    std::mt19937 rng(20261213);
    const auto below = [&](std::size_t k) { return static_cast<std::size_t>(rng() % k); };
    // Of few letters, so that keys repeat, or of any byte; of any length up to past the width.
    const auto value = [&](std::size_t width) {
        std::string v(below(width + 3), 'a');
        const bool any = below(3) == 0;
        for (char& c : v)
            c = any ? static_cast<char>(1 + below(255)) : "ab"[below(2)];
        return v;
    };
    const auto fill = [&] {
        t.setText(w1, value(1));
        t.setText(w10, value(10));
        t.setText(w14, value(14));
        t.setText(w80, value(80));
        t.setInteger("N", static_cast<std::int32_t>(below(3)));
    };
    int found = 0;
    for (int step = 0; step < 2500; ++step) {
        const std::size_t op = below(100);
        if (op < 35 || t.recordCount() == 0) {
            t.append();
            fill();
            t.post();
        } else if (op < 50) {
            t.go(static_cast<std::uint32_t>(below(t.recordCount()) + 1));
            t.edit();
            fill();
            t.post();
        } else if (op < 58) {
            t.go(static_cast<std::uint32_t>(below(t.recordCount()) + 1));
            t.deleteRecord();
        } else {
            // A key of a record of the table (when live, found) or one made up.
            t.go(static_cast<std::uint32_t>(below(t.recordCount()) + 1));
            const bool made = below(3) == 0;
            const std::string v10 = made ? value(10) : t.text(w10);
            const std::string v14 = made ? value(14) : t.text(w14);
            const std::string v80 = made ? value(80) : t.text(w80);
            const std::string vN = std::to_string(below(3));
            const std::string v1 = t.text(w1);
            SCOPED_TRACE("step " + std::to_string(step));
            const auto check = [&](const std::vector<std::pair<std::string, std::string>>& byName,
                                   const auto& byField) {
                const bool hitByField = byField();
                const std::uint32_t atByField = t.recNo();
                const std::uint32_t expected = scan(t, byName);
                ASSERT_EQ(hitByField, expected != 0);
                if (expected != 0) {
                    ASSERT_EQ(atByField, expected);
                }
                ASSERT_EQ(t.locate(byName), expected != 0);
                if (expected != 0) {
                    ASSERT_EQ(t.recNo(), expected);
                }
                found += expected != 0 ? 1 : 0;
            };
            switch (below(4)) {
            case 0:
                check({{"W10", v10}}, [&] { return t.locate({{w10, v10}}); });
                break;
            case 1:
                check({{"W14", v14}, {"W80", v80}}, [&] {
                    return t.locate({{w14, v14}, {w80, v80}});
                });
                break;
            case 2:
                check({{"W1", v1}, {"W10", v10}, {"N", vN}}, [&] {
                    return t.locate({{w1, v1}, {w10, v10}, {n, vN}});
                });
                break;
            default:
                check({{"W80", v80}}, [&] { return t.locate({{w80, v80}}); });
            }
        }
    }
    EXPECT_GT(found, 100);
}

// An index built on records that nearly all share one key starts small; the distinct keys
// appended after it must all still be found, and the shared key at its first record.
TEST(Locate, AnIndexBuiltOnOneSharedKeyTakesManyNewKeys) {
    ScratchFolder dir;
    auto t = Table::rebuild(workFolder(dir), "SHARED", {{"K", FieldType::Text, 8}});
    for (int i = 0; i < 3000; ++i) {
        t.append();
        t.setText("K", i == 1500 ? "ALONE" : "SAME");
        t.post();
    }
    ASSERT_TRUE(t.locate({{"K", "SAME"}})); // builds the index
    EXPECT_EQ(t.recNo(), 1u);
    for (int i = 0; i < 5000; ++i) {
        t.append();
        t.setText("K", "N" + std::to_string(i));
        t.post();
    }
    for (int i = 0; i < 5000; i += 7) {
        ASSERT_TRUE(t.locate({{"K", "N" + std::to_string(i)}})) << i;
        ASSERT_EQ(t.recNo(), 3001u + static_cast<std::uint32_t>(i));
    }
    ASSERT_TRUE(t.locate({{"K", "ALONE"}}));
    EXPECT_EQ(t.recNo(), 1501u);
    ASSERT_TRUE(t.locate({{"K", "SAME"}}));
    EXPECT_EQ(t.recNo(), 1u);
    EXPECT_FALSE(t.locate({{"K", "N5000"}}));
}

} // namespace
} // namespace pelmira::worktables
