// The lookup indexes against a plain scan of the records, with the hashes narrowed so that keys
// collide on purpose: a slot is keyed by the hash alone, and only comparing the keys tells the
// records of a chain apart.

#include "worktables/dbf_format.h"
#include "worktables/field_codec.h"
#include "worktables/lookup_index.h"

#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace pelmira::worktables {
namespace {

// Records of text fields side by side after the status byte, read as a table reads a text
// field: without the blanks and NULs that pad it.
class TextRecords : public KeyReader {
public:
    explicit TextRecords(std::vector<std::size_t> widths) : widths_(std::move(widths)) {
        length_ = 1;
        for (const std::size_t w : widths_) {
            offsets_.push_back(length_);
            length_ += w;
        }
    }

    std::string_view part(std::size_t column, const char* record, std::uint32_t /*recNo*/,
                          std::string& /*scratch*/) const override {
        return codec::trimPadding(std::string_view(record + offsets_[column], widths_[column]));
    }

    std::size_t columns() const { return widths_.size(); }
    std::size_t length() const { return length_; }
    std::size_t width(std::size_t column) const { return widths_[column]; }
    std::size_t offset(std::size_t column) const { return offsets_[column]; }

    std::vector<char> data;
    std::uint32_t count() const { return static_cast<std::uint32_t>(data.size() / length_); }
    char* at(std::uint32_t position) { return data.data() + position * length_; }
    LookupIndexes::Records records() const {
        return {data.data(), length_, static_cast<std::uint32_t>(data.size() / length_)};
    }

private:
    std::vector<std::size_t> widths_;
    std::vector<std::size_t> offsets_;
    std::size_t length_;
};

// The first live record whose fields read as the values: the plain answer.
std::optional<std::uint32_t> scan(const TextRecords& records,
                                  const std::vector<std::size_t>& columns,
                                  const std::vector<std::string>& values) {
    std::string scratch;
    const LookupIndexes::Records r = records.records();
    for (std::uint32_t p = 0; p < r.count; ++p) {
        const char* record = r.at(p);
        if (record[0] == dbf::kDeleted)
            continue;
        bool all = true;
        for (std::size_t i = 0; all && i < columns.size(); ++i)
            all = records.part(columns[i], record, p + 1, scratch) == values[i];
        if (all)
            return p;
    }
    return std::nullopt;
}

struct Collisions {
    unsigned hashBits; // 0: every key shares one hash; 64: as the tables run
    std::vector<std::size_t> widths;
};

void PrintTo(const Collisions& c, std::ostream* os) {
    *os << c.hashBits << " bits of hash, widths";
    for (const std::size_t w : c.widths)
        *os << " " << w;
}

class LookupIndexCollisions : public ::testing::TestWithParam<Collisions> {};

TEST_P(LookupIndexCollisions, AgreeWithAPlainScan) {
    const Collisions& param = GetParam();
    TextRecords records(param.widths);
    LookupIndexes indexes(records, param.hashBits);
    std::mt19937 rng(31000 + param.hashBits);
    const auto below = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };

    // A value of any length up to the width, of few letters (so that keys repeat) or of any
    // byte, padded with blanks or NULs.
    const auto fillField = [&](char* field, std::size_t width) {
        static constexpr char kFew[] = {'a', 'b', ' ', '\0'};
        const std::size_t n = below(width + 1);
        const bool any = below(4) == 0;
        for (std::size_t i = 0; i < width; ++i)
            field[i] = i >= n ? (below(2) ? ' ' : '\0')
                       : any  ? static_cast<char>(below(256))
                              : kFew[below(2)];
    };
    const auto fillRecord = [&](char* record) {
        record[0] = dbf::kLive;
        for (std::size_t c = 0; c < records.columns(); ++c)
            fillField(record + records.offset(c), records.width(c));
    };
    std::vector<std::vector<std::size_t>> columnSets;
    for (std::size_t c = 0; c < records.columns(); ++c)
        columnSets.push_back({c});
    columnSets.push_back({0, records.columns() - 1});

    std::string scratch;
    int hits = 0;
    for (int step = 0; step < 4000; ++step) {
        const std::size_t op = below(100);
        const std::uint32_t count = records.count();
        if (op < 30 || count == 0) {
            std::vector<char> record(records.length());
            fillRecord(record.data());
            indexes.appended(count, record.data());
            records.data.insert(records.data.end(), record.begin(), record.end());
        } else if (op < 50) {
            const auto p = static_cast<std::uint32_t>(below(count));
            char* before = records.at(p);
            std::vector<char> after(before, before + records.length());
            if (below(4) == 0)
                after[0] = after[0] == dbf::kDeleted ? dbf::kLive : dbf::kDeleted;
            const std::size_t c = below(records.columns());
            if (below(3) != 0)
                fillField(after.data() + records.offset(c), records.width(c));
            indexes.changed(p, before, after.data(), [&](std::size_t column) {
                return std::memcmp(before + records.offset(column),
                                   after.data() + records.offset(column),
                                   records.width(column)) == 0;
            });
            std::memcpy(before, after.data(), records.length());
        } else if (op < 58) {
            const auto p = static_cast<std::uint32_t>(below(count));
            char* record = records.at(p);
            if (record[0] != dbf::kDeleted) {
                indexes.deleted(p, record);
                record[0] = dbf::kDeleted;
            }
        } else {
            const std::vector<std::size_t>& columns = columnSets[below(columnSets.size())];
            std::vector<std::string> values;
            // The key of a record (found unless deleted), or of a record made up.
            std::vector<char> madeUp(records.length());
            fillRecord(madeUp.data());
            const char* source =
                below(2) ? records.at(static_cast<std::uint32_t>(below(count))) : madeUp.data();
            for (const std::size_t c : columns)
                values.emplace_back(records.part(c, source, 0, scratch));
            std::vector<std::string_view> views(values.begin(), values.end());
            const auto expected = scan(records, columns, values);
            const auto got =
                indexes.first(columns.data(), views.data(), columns.size(), records.records());
            ASSERT_EQ(got, expected) << "step " << step;
            hits += got ? 1 : 0;
        }
    }
    EXPECT_GT(hits, 200); // both outcomes are seen
}

INSTANTIATE_TEST_SUITE_P(HashesNarrowed, LookupIndexCollisions,
                         ::testing::Values(Collisions{0, {1, 2, 10}}, Collisions{1, {2, 14}},
                                           Collisions{3, {1, 10, 14, 80}},
                                           Collisions{64, {1, 10, 14, 80}},
                                           Collisions{64, {3, 8, 16, 17}}),
                         [](const ::testing::TestParamInfo<Collisions>& info) {
                             return "bits" + std::to_string(info.param.hashBits) + "_" +
                                    std::to_string(info.index);
                         });

} // namespace
} // namespace pelmira::worktables
