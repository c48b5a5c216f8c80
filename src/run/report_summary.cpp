/*
 * Groups a run's events into summary lines and builds their sentences. summarize keys each event
 * by its cause, by its fault's root, or by its kind when it has no cause, and collects each
 * group's event positions and distinct values. It then renders each group through renderCause,
 * using the cause's or the root's pattern, and adds the consequences and the fix. renderCause
 * fills in the placeholders, picks between singular and plural alternatives and calls valueList
 * for the values. valueList sorts with naturalLess, drops duplicates, folds runs of consecutive
 * codes with numbered and follows, and joins the pieces with sentence.
 */
#include "run/report_summary.h"

#include "run/report_words.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace pelmira::run {

namespace {

// The group of an event: its cause and subject, or its kind when it has no cause.
std::string groupKey(const ReportEvent& e) {
    // Three key forms that cannot collide. Causeless events are keyed by kind after one control
    // byte, fault events by the root's address after another, and other events by the cause's
    // address, a separator and the subject. Addresses keep two causes with the same texts on
    // separate lines, and the subject splits one cause into a line per subject.
    if (!e.cause)
        return std::string("\x1e").append(e.kind);
    if (e.cause->root)
        return "\x1d" + std::to_string(reinterpret_cast<std::uintptr_t>(e.cause->root));
    return std::to_string(reinterpret_cast<std::uintptr_t>(e.cause)) + '\x1f' +
           std::string(e.subject);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Codes as people sort them: runs of digits by their number, the rest byte by byte.
bool naturalLess(const std::string& a, const std::string& b) {
    // Example: AULA2 comes before AULA10 because the digit runs 2 and 10 differ in length once
    // leading zeros are skipped; A2 comes before A02 because equal values fall back to the shorter
    // written run.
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
            // Stops one digit short, so a run of zeros keeps a single 0.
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
    // Everything compared so far was equal: the string with less left over is smaller, and two
    // identical strings are not less.
    return a.size() - i < b.size() - j;
}

// A code split before the digits at its end: "LAB" and 3 for "LAB3" (width 1).
struct Numbered {
    std::string_view prefix;
    unsigned long long number;
    std::size_t width;
};

// Reads only the trailing digits: LAB03 gives LAB, 3 and width 2, and a code with no trailing
// digit gives nullopt. More than 18 digits is refused so the number stays within unsigned long
// long.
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
    // Examples: LAB9 then LAB10 follow (no padding); LAB09 then LAB10 follow (padded, both width
    // 2); LAB009 then LAB10 do not.
    const bool padded = (a->width > 1 && prev[prev.size() - a->width] == '0') ||
                        (b->width > 1 && next[next.size() - b->width] == '0');
    return !padded || a->width == b->width;
}

// Joins with words::listJoint: A, B and C become "A, B y C"; one piece comes back as it is, and
// none gives an empty string.
std::string sentence(const std::vector<std::string>& pieces) {
    std::string out;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        if (k > 0)
            out += words::listJoint(k + 1 == pieces.size());
        out += pieces[k];
    }
    return out;
}

// The text between `open` at `from` and its `close`, split at its '|': the alternatives.
std::optional<std::pair<std::vector<std::string_view>, std::size_t>>
alternatives(std::string_view pattern, std::size_t from, char close) {
    // Takes the first close after the opening character: "[uno|varios]" yields the views uno and
    // varios and the index just past ']'.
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
    // naturalLess ranks only identical strings as equal, so sorting puts duplicates side by side
    // for unique.
    std::sort(values.begin(), values.end(), naturalLess);
    values.erase(std::unique(values.begin(), values.end()), values.end());

    // Pieces: a value, or a run of three or more consecutive codes; each with how many values
    // it stands for.
    std::vector<std::pair<std::string, std::size_t>> pieces;
    // Example: AULA5, LAB1, LAB2, LAB3 give the pieces AULA5 and "LAB1 a LAB3" (3 values); two
    // consecutive codes stay separate pieces.
    for (std::size_t k = 0; k < values.size();) {
        std::size_t end = k + 1;
        while (end < values.size() && follows(values[end - 1], values[end]))
            ++end;
        if (end - k >= 3) {
            pieces.emplace_back(words::valueRun(values[k], values[end - 1]), end - k);
            k = end;
        } else {
            pieces.emplace_back(values[k], 1);
            ++k;
        }
    }

    std::vector<std::string> shown;
    std::size_t rest = 0;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // With limit 6, seven pieces are all shown, since a tail would hide only one; with nine,
        // six are shown and the value counts of the last three pieces go to words::more.
        if (k < limit || pieces.size() == limit + 1)
            shown.push_back(pieces[k].first);
        else
            rest += pieces[k].second;
    }
    if (rest > 0)
        shown.push_back(words::more(rest));
    return sentence(shown);
}

std::string renderCause(std::string_view pattern, std::size_t events,
                        const std::vector<std::string>& values, std::string_view subject) {
    std::string out;
    for (std::size_t k = 0; k < pattern.size();) {
        const char c = pattern[k];
        // Example: "{n} [aula|aulas] sin <código|códigos>: {v}" with 2 events and values {A1}
        // gives "2 aulas sin código: A1". An unknown letter in braces is copied as written.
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
            // [ ] chooses by the event count and < > by the number of values; the chosen text is
            // rendered again, so it may hold placeholders. Without a close, or with other than two
            // parts, the bracket falls through as a plain character.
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

namespace {

// One cause's share of a line: its events and its values, in the order met.
struct Share {
    const ReportCause* cause;
    std::size_t events = 0;
    std::vector<std::string> values;
    std::unordered_set<std::string> seen;
};

struct Line {
    const ReportEvent* first;
    std::vector<std::size_t> events;
    std::vector<std::string> values; // of the line's own cause, or those naming the fault
    std::unordered_set<std::string> seen;
    std::vector<Share> shares; // a fault's causes, in the order met
};

// Empty values are skipped, and each value is kept once, in the order first met.
void addValue(std::vector<std::string>& values, std::unordered_set<std::string>& seen,
              std::string_view value) {
    if (!value.empty() && seen.insert(std::string(value)).second)
        values.emplace_back(value);
}

// "cause[; cause...]" for a fault: what each of its causes costs, those with something to say,
// the one with most events first.
std::string consequences(std::vector<Share> shares) {
    // Sorts a copy, so the line's shares keep their order; ties keep the order met. Causes with no
    // consequence text add nothing, and each of the others is rendered without a subject.
    std::stable_sort(shares.begin(), shares.end(),
                     [](const Share& a, const Share& b) { return a.events > b.events; });
    std::string out;
    for (const Share& share : shares) {
        if (share.cause->consequence.empty())
            continue;
        if (!out.empty())
            out += "; ";
        out += renderCause(share.cause->consequence, share.events, share.values, {});
    }
    return out;
}

// Example: "Faltan 3 aulas" and "Revise el centro" give "Faltan 3 aulas. Revise el centro"; an
// empty fix leaves the text as it is.
std::string withFix(std::string text, std::string_view fix) {
    if (fix.empty())
        return text;
    if (!text.empty() && text.back() != '.')
        text += '.';
    return text.append(" ").append(fix);
}

} // namespace

std::vector<SummaryLine> summarize(const std::vector<ReportEvent>& events) {
    std::vector<Line> groups;
    std::unordered_map<std::string, std::size_t> byKey;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ReportEvent& e = events[i];
        // The index stored on first sight is the position push_back gives the new group, so groups
        // stay in the order of their first event.
        const auto [it, added] = byKey.try_emplace(groupKey(e), groups.size());
        if (added)
            groups.push_back(Line{&e, {}, {}, {}, {}});
        Line& g = groups[it->second];
        g.events.push_back(i);
        // Events of a fault are counted per cause for the consequences; their value names the
        // fault itself only when the cause is marked namesRoot.
        if (e.cause && e.cause->root) {
            auto share = std::find_if(g.shares.begin(), g.shares.end(),
                                      [&](const Share& s) { return s.cause == e.cause; });
            if (share == g.shares.end())
                share = g.shares.insert(g.shares.end(), Share{e.cause, 0, {}, {}});
            ++share->events;
            addValue(share->values, share->seen, e.value);
            if (e.cause->namesRoot)
                addValue(g.values, g.seen, e.value);
        } else {
            addValue(g.values, g.seen, e.value);
        }
    }

    std::vector<SummaryLine> lines;
    lines.reserve(groups.size());
    for (auto& g : groups) {
        const ReportEvent& e = *g.first;
        // Causeless events form a Rules line of cost Note: the kind's heading, or the kind when
        // the heading is empty, then the count, e.g. "X: 3".
        if (!e.cause) {
            lines.push_back(
                SummaryLine{ReportCost::Note, ReportGroup::Rules, FixPlace::Itaca,
                            std::string(e.kindHeading.empty() ? e.kind : e.kindHeading) + ": " +
                                std::to_string(g.events.size()),
                            std::move(g.events)});
            continue;
        }
        if (const ReportRoot* root = e.cause->root) {
            // Starting at Note, std::min keeps the lowest cost among the fault's causes, which the
            // final sort ranks first.
            ReportCost cost = ReportCost::Note;
            for (const Share& share : g.shares)
                cost = std::min(cost, share.cause->cost);
            std::string text = renderCause(root->headline, g.events.size(), g.values, {});
            if (const std::string told = consequences(g.shares); !told.empty())
                text += ": " + told;
            lines.push_back(SummaryLine{cost, ReportGroup::Fix, root->place,
                                        withFix(std::move(text), root->fix), std::move(g.events)});
            continue;
        }
        // The subject comes from the group's first event; the key makes it the same for every
        // event of the line.
        std::string text = renderCause(e.cause->summary, g.events.size(), g.values, e.subject);
        lines.push_back(SummaryLine{e.cause->cost, e.cause->group, e.cause->place,
                                    withFix(std::move(text), e.cause->fix), std::move(g.events)});
    }
    // Stable, so lines that tie on group, cost and count keep the order of their first event.
    std::stable_sort(lines.begin(), lines.end(), [](const SummaryLine& a, const SummaryLine& b) {
        if (a.group != b.group)
            return a.group < b.group;
        if (a.cost != b.cost)
            return a.cost < b.cost;
        return a.events.size() > b.events.size();
    });
    return lines;
}

} // namespace pelmira::run
