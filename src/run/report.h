#pragma once

// What the runs leave out. The export and import runs drop, cut and leave empty without a word
// wherever the data does not fit (a repeated code, a timetable line without its row, a teacher
// missing from PROFT, a SOLUC record whose period is not in the template). A run tells an
// observer, when one listens, about every such event: which step, which element or record, what
// happened and why. Nobody listening costs one pointer test per event: the texts are built only
// for an observer. What the runs write is the same with or without one.
//
// Every text of a ReportEvent is UTF-8 (data embedded in it converted from cp1252).

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pelmira::run {

// What an event costs, the most serious first: the order of the summary.
enum class ReportCost {
    Lost,  // an element, line or record that does not reach the other system
    Empty, // it reaches it with a value left empty (a class without teacher or room)
    Cut,   // a text cut to the width of its field
    Note,  // nothing is lost, but the user should know (another template, a shared key)
};

// Why events happen, as the summary tells it: one line per cause (and subject), counting its
// events and naming the values that caused them. Causes are static: an event points to one.
//
// `summary` is the line's pattern, in Spanish: {n} the number of events, {v} the list of the
// distinct values ("LABORATORIO0 a LABORATORIO3"), {s} the subject; [one|many] chooses by the
// number of events, <one|many> by the number of distinct values. "{n} [línea|líneas] de horario
// sin aula: <el código|los códigos> {v} no <cabe|caben> en los 10 caracteres de AULAT".
struct ReportCause {
    ReportCost cost;
    std::string_view summary;
};

// One event. Its texts are views: the step's and the kind's names are texts of the program, the
// others belong to whoever holds the event (RunReport keeps its own copies).
struct ReportEvent {
    std::string_view step;     // the operation: "BuildSubjectNames", ..., "Importar"
    std::string_view kind;     // a short stable identifier of the kind of event, for counting
    std::string_view location; // "contenido 17 (MAT1)", "horario_grupo 204", "SOLUC registro 88"
    std::string_view message;  // what happened and why, in Spanish
    // For the summary: the cause, the value that caused the event (a room code, a DNI) and what
    // the cause is about when one cause serves many (a field of a table); all may be empty.
    const ReportCause* cause = nullptr;
    std::string_view value = {};
    std::string_view subject = {};

    // "location: message", the line the report shows.
    std::string line() const;
};

// What a step builds for one event, only when an observer listens.
struct EventText {
    std::string location;
    std::string message;
    const ReportCause* cause = nullptr;
    std::string value = {};
    std::string subject = {};
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The event's texts live until the call returns.
    virtual void event(const ReportEvent& e) = 0;
};

// The kinds of event, with the heading the report gives each.
struct ReportKind {
    std::string_view code;
    std::string_view heading;
};
const std::vector<ReportKind>& reportKinds();
std::string_view kindHeading(std::string_view code); // the code itself when unknown

// An observer that keeps every event, in the order reported. The texts of the events are copied
// into large blocks of its own, which live as long as it (also when it is moved): tens of
// thousands of small strings among the run's own allocations would slow the whole run down.
class RunReport : public RunObserver {
public:
    RunReport() = default;
    RunReport(RunReport&& other) noexcept;
    RunReport& operator=(RunReport&& other) noexcept;
    RunReport(const RunReport&) = delete;
    RunReport& operator=(const RunReport&) = delete;
    ~RunReport() override;

    void event(const ReportEvent& e) override;
    const std::vector<ReportEvent>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    std::size_t count(std::string_view kind) const;

private:
    std::string_view keep(std::string_view text);

    std::vector<ReportEvent> events_;
    std::vector<char*> blocks_;
    char* free_ = nullptr; // the unused end of the last block
    std::size_t left_ = 0;
};

// The report as text, the same for every front end: the summary (report_summary.h), then the
// details: one block per step in the order the steps ran, in it one block per kind of event
// (heading and count) with the events' lines.
std::string formatReport(const std::vector<ReportEvent>& events, std::string_view title);

// The details as the report groups them: steps in the order they first reported, kinds likewise
// within each step, events in the order reported.
struct ReportKindBlock {
    std::string kind;
    std::vector<const ReportEvent*> events;
};
struct ReportStepBlock {
    std::string step;
    std::vector<ReportKindBlock> kinds;
    std::size_t count() const;
};
std::vector<ReportStepBlock> reportDetails(const std::vector<ReportEvent>& events);

// "1 aviso", "12 avisos".
std::string noticeCount(std::size_t n);

// A text built piece by piece into a buffer that keeps its room from one event to the next.
class TextBuffer {
public:
    TextBuffer& operator<<(std::string_view piece) {
        text_.append(piece);
        return *this;
    }
    TextBuffer& operator<<(const TextBuffer& other) { return *this << other.view(); }
    TextBuffer& number(std::size_t n);
    TextBuffer& utf8(std::string_view cp1252);  // the cp1252 text in UTF-8
    TextBuffer& shown(std::string_view cp1252); // as run::shown(): "(vacío)" when empty
    void clear() { text_.clear(); }
    std::string_view view() const { return text_; }

private:
    std::string text_;
};

// The texts of one event as a step writes them in place (StepReport::write).
struct EventBuffers {
    TextBuffer location, message, value, subject;
};

// The reporting end of one step. emit() tests the observer first and calls `build` (returning
// the location and the message) only when there is one.
class StepReport {
public:
    StepReport(RunObserver* observer, const char* step) : observer_(observer), step_(step) {}

    bool on() const { return observer_ != nullptr; }

    template <class Build> void emit(const char* kind, Build&& build) const {
        if (!observer_)
            return;
        const EventText told = build();
        observer_->event(ReportEvent{step_, kind, told.location, told.message, told.cause,
                                     told.value, told.subject});
    }

    // The same for the steps that report many events: `write` fills the buffers of the event's
    // texts, which keep their room from one event to the next.
    template <class Write>
    void write(const char* kind, const ReportCause& cause, Write&& write) const {
        if (!observer_)
            return;
        buffers_.location.clear();
        buffers_.message.clear();
        buffers_.value.clear();
        buffers_.subject.clear();
        write(buffers_);
        observer_->event(ReportEvent{step_, kind, buffers_.location.view(), buffers_.message.view(),
                                     &cause, buffers_.value.view(), buffers_.subject.view()});
    }

private:
    RunObserver* observer_;
    const char* step_;
    mutable EventBuffers buffers_;
};

// Remembers the first element of each stored key of a table (a DNI, a room or group code) and
// reports a later element with the same key, which the lookups by that key never reach. Keeps
// nothing while no observer listens.
class KeyOwners {
public:
    // Room for `keys` keys, made only while an observer listens: a table grown key by key would
    // rebuild itself again and again among the run's own allocations.
    void reserve(const StepReport& report, std::size_t keys) {
        if (report.on())
            owners_.reserve(keys);
    }

    // `key` as stored (cut to the field's width), cp1252; an empty key is not a key. `cause`
    // words the summary; its values are the elements' own keys (`shownKey`, else `key`).
    void add(const StepReport& report, std::string_view key, const char* elementName,
             std::size_t position, std::string_view shownKey, const char* keyName,
             const ReportCause& cause);

private:
    std::unordered_map<std::string, std::size_t> owners_; // key -> position of its first element
};

// The pieces one after the other, made in one allocation: a run may build tens of thousands of
// event texts.
std::string joined(std::initializer_list<std::string_view> pieces);

// "name position (key)" of an element, the key cp1252; without the parenthesis when key is empty.
std::string elementAt(std::string_view name, std::size_t position, std::string_view key = {});

// A cp1252 value for a message: UTF-8, and "(vacío)" when empty.
std::string shown(std::string_view cp1252);

} // namespace pelmira::run
