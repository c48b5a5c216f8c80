#include "run/report_summary.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pelmira::run {

namespace {

struct Group {
    const ReportEvent* first;
    std::vector<std::size_t> events;
    std::vector<std::string> values;
    std::unordered_set<std::string> seen;
};

// The group of an event: its cause and subject, or its kind when it has no cause.
std::string groupKey(const ReportEvent& e) {
    if (!e.cause)
        return std::string("\x1e").append(e.kind);
    return std::to_string(reinterpret_cast<std::uintptr_t>(e.cause)) + '\x1f' +
           std::string(e.subject);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Codes as people sort them: runs of digits by their number, the rest byte by byte.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei]))
                ++ei;
            while (ej < b.size() && isDigit(b[ej]))
                ++ej;
            // Leading zeros do not make a number larger.
            std::size_t si = i, sj = j;
            while (si + 1 < ei && a[si] == '0')
                ++si;
            while (sj + 1 < ej && b[sj] == '0')
                ++sj;
            const std::string_view na(a.data() + si, ei - si), nb(b.data() + sj, ej - sj);
            if (na.size() != nb.size())
                return na.size() < nb.size();
            if (na != nb)
                return na < nb;
            if (ei - i != ej - j)
                return ei - i < ej - j;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]);
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

// A code split before the digits at its end: "LAB" and 3 for "LAB3" (width 1).
struct Numbered {
    std::string_view prefix;
    unsigned long long number;
    std::size_t width;
};

std::optional<Numbered> numbered(std::string_view s) {
    std::size_t start = s.size();
    while (start > 0 && isDigit(s[start - 1]))
        --start;
    const std::size_t width = s.size() - start;
    if (width == 0 || width > 18)
        return std::nullopt;
    unsigned long long n = 0;
    for (std::size_t k = start; k < s.size(); ++k)
        n = n * 10 + static_cast<unsigned>(s[k] - '0');
    return Numbered{s.substr(0, start), n, width};
}

// Whether `next` is the code after `prev`: the same prefix, the next number, and the same width
// where the numbers are written with leading zeros.
bool follows(const std::string& prev, const std::string& next) {
    const auto a = numbered(prev);
    const auto b = numbered(next);
    if (!a || !b || a->prefix != b->prefix || b->number != a->number + 1)
        return false;
    const bool padded = (a->width > 1 && prev[prev.size() - a->width] == '0') ||
                        (b->width > 1 && next[next.size() - b->width] == '0');
    return !padded || a->width == b->width;
}

std::string sentence(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0)
            out += k + 1 == pieces.size() ? " y " : ", ";
        out += pieces[k];
    }
    return out;
}

// The text between `open` at `from` and its `close`, split at its '|': the alternatives.
std::optional<std::pair<std::vector<std::string_view>, std::size_t>>
alternatives(std::string_view pattern, std::size_t from, char close) {
    const std::size_t end = pattern.find(close, from + 1);
    if (end == std::string_view::npos)
        return std::nullopt;
    std::vector<std::string_view> parts;
    std::size_t start = from + 1;
    for (std::size_t k = start; k <= end; ++k)
        if (k == end || pattern[k] == '|') {
            parts.push_back(pattern.substr(start, k - start));
            start = k + 1;
        }
    return std::pair{std::move(parts), end + 1};
}

} // namespace

std::string valueList(std::vector<std::string> values, std::size_t limit) {
    std::sort(values.begin(), values.end(), naturalLess);
    values.erase(std::unique(values.begin(), values.end()), values.end());

    // Pieces: a value, or a run of three or more consecutive codes; each with how many values
    // it stands for.
    std::vector<std::pair<std::string, std::size_t>> pieces;
    for (std::size_t k = 0; k < values.size();) {
        std::size_t end = k + 1;
        while (end < values.size() && follows(values[end - 1], values[end]))
            ++end;
        if (end - k >= 3) {
            pieces.emplace_back(values[k] + " a " + values[end - 1], end - k);
            k = end;
        } else {
            pieces.emplace_back(values[k], 1);
            ++k;
        }
    }

    std::vector<std::string> shown;
    std::size_t rest = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k < limit || pieces.size() == limit + 1)
            shown.push_back(pieces[k].first);
        else
            rest += pieces[k].second;
    }
    if (rest > 0)
        shown.push_back(std::to_string(rest) + " más");
    return sentence(shown);
}

std::string renderCause(std::string_view pattern, std::size_t events,
                        const std::vector<std::string>& values, std::string_view subject) {
    std::string out;
    for (std::size_t k = 0; k < pattern.size();) {
        const char c = pattern[k];
        if (c == '{' && k + 2 < pattern.size() && pattern[k + 2] == '}') {
            switch (pattern[k + 1]) {
            case 'n':
                out += std::to_string(events);
                break;
            case 'v':
                out += valueList(values);
                break;
            case 's':
                out += subject;
                break;
            default:
                out.append(pattern.substr(k, 3));
                break;
            }
            k += 3;
            continue;
        }
        if (c == '[' || c == '<') {
            if (const auto alt = alternatives(pattern, k, c == '[' ? ']' : '>');
                alt && alt->first.size() == 2) {
                const bool one = c == '[' ? events == 1 : values.size() <= 1;
                out += renderCause(alt->first[one ? 0 : 1], events, values, subject);
                k = alt->second;
                continue;
            }
        }
        out += c;
        ++k;
    }
    return out;
}

std::vector<SummaryLine> summarize(const std::vector<ReportEvent>& events) {
    std::vector<Group> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ReportEvent& e = events[i];
        const auto [it, added] = byKey.try_emplace(groupKey(e), groups.size());
        if (added)
            groups.push_back(Group{&e, {}, {}, {}});
        Group& g = groups[it->second];
        g.events.push_back(i);
        if (!e.value.empty() && g.seen.insert(std::string(e.value)).second)
            g.values.emplace_back(e.value);
    }

    std::vector<SummaryLine> lines;
    lines.reserve(groups.size());
    for (auto& g : groups) {
        const ReportEvent& e = *g.first;
        std::string text =
            e.cause ? renderCause(e.cause->summary, g.events.size(), g.values, e.subject)
                    : std::string(kindHeading(e.kind)) + ": " + std::to_string(g.events.size());
        lines.push_back(SummaryLine{e.cause ? e.cause->cost : ReportCost::Note, std::move(text),
                                    std::move(g.events)});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
        if (a.cost != b.cost)
            return a.cost < b.cost;
        return a.events.size() > b.events.size();
    });
    return lines;
}

std::string_view costHeading(ReportCost cost) {
    switch (cost) {
    case ReportCost::Lost:
        return "Datos que se pierden";
    case ReportCost::Empty:
        return "Datos que llegan con un valor vacío";
    case ReportCost::Cut:
        return "Textos recortados";
    case ReportCost::Note:
        break;
    }
    return "Otros avisos";
}

std::string formatSummary(const std::vector<SummaryLine>& lines) {
    std::string out = "Resumen\n";
    std::optional<ReportCost> current;
    for (const auto& line : lines) {
        if (line.cost != current) {
            current = line.cost;
            out += "  " + std::string(costHeading(line.cost)) + "\n";
        }
        out += "    " + line.text + "\n";
    }
    return out;
}

} // namespace pelmira::run
