#pragma once

// What the runs leave out. The export and import runs drop, cut and leave empty without a word
// wherever the data does not fit (a repeated code, a timetable line without its row, a teacher
// missing from PROFT, a SOLUC record whose period is not in the template). A run tells an
// observer, when one listens, about every such event: which step, which element or record, what
// happened and why. Nobody listening costs one pointer test per event: the texts are built only
// for an observer. What the runs write is the same with or without one.
//
// Every text of a ReportEvent is UTF-8 (data embedded in it converted from cp1252).

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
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
//
// Where a cause belongs in the summary: something the user has to put right (in ITACA or in
// Horvex), something the exchange does not carry by its own rules, or what follows from the
// user's answers to the questions and from the template chosen.
enum class ReportGroup {
    Fix,
    Rules,
    Answers,
};

// Where a cause to fix is put right.
enum class FixPlace {
    Itaca,
    Horvex,
};

// One fault in the data that shows as events of several causes (a room code too long for its
// field is cut, merges rooms and leaves classes without room). The summary gives it one line:
// `headline` names it ({v}: the values of the causes that name it), then what each of its causes
// costs, then `fix`.
struct ReportRoot {
    FixPlace place;
    std::string_view headline;
    std::string_view fix;
};

struct ReportCause {
    ReportCost cost;
    std::string_view summary;
    ReportGroup group = ReportGroup::Fix;
    FixPlace place = FixPlace::Itaca;
    // What to change, for a cause to fix: a sentence that ends the summary's line.
    std::string_view fix = {};
    // The fault this cause is a consequence of, if any; then `consequence` is its part of the
    // fault's line ("{n} [clase llega|clases llegan] sin aula"; empty: counted, not told), and
    // `namesRoot` says whether its values are the fault's own (the codes at fault).
    const ReportRoot* root = nullptr;
    std::string_view consequence = {};
    bool namesRoot = false;
};

// One event. Its texts are views: the step's and the kind's names are texts of the program, the
// others belong to whoever holds the event (RunReport keeps its own copies).
// A step of a run as its report names it. Each run words its own steps (and the tables they
// write, for the state a run that ends on an error leaves); the report reads them from here.
struct ReportStep {
    std::string_view code;  // stable, for tests and counting: "BuildRooms", "Importar"
    std::string_view title; // as the user knows it: "Aulas"; empty: not named to the user
    std::array<std::string_view, 2> tables = {}; // the work tables it rebuilds or changes
    bool savesTables = false;                    // it saves every table the run prepared
    bool listed = true; // named among the steps completed before an error (with a title)
};

// A kind of event, and the heading the report's detail gives it. Each run words its own.
struct ReportKind {
    std::string_view code;    // stable, for tests and counting: "aula_no_encontrada"
    std::string_view heading; // "Aulas que no están en AULAT"
};

struct ReportEvent {
    std::string_view step;     // the step's code: "BuildSubjectNames", ..., "Importar"
    std::string_view kind;     // the kind's code, for counting
    std::string_view location; // "contenido 17 (MAT1)", "horario_grupo 204", "SOLUC registro 88"
    std::string_view message;  // what happened and why, in Spanish
    // For the summary: the cause, the value that caused the event (a room code, a DNI) and what
    // the cause is about when one cause serves many (a field of a table); all may be empty.
    const ReportCause* cause = nullptr;
    std::string_view value = {};
    std::string_view subject = {};
    // The step's title and the kind's heading (static texts); the codes stand in when empty.
    std::string_view stepTitle = {};
    std::string_view kindHeading = {};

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

// What a run did and with what, for the head of its report: filled in by the run as it goes
// (when an observer keeps them), read when the run has ended, completed or not. Texts UTF-8.
struct RunFacts {
    std::string file;                         // the ITACA file, as the user named it
    bool documentLoaded = false;              // the file was read as a centre document
    std::string centreName, centreCode;       // denominacion and codigo of its root
    bool templateChosen = false;              // a chooser was shown
    std::string templateCode;                 // the template taken from it
    std::string language;                     // the language selector's text the run used
    std::optional<bool> allTemplates;         // the answer to the first question, when asked
    std::optional<bool> pruneUnused;          // the answer to the second question, when asked
    std::vector<const ReportStep*> stepsDone; // the steps completed, in order
    const ReportStep* stepRunning = nullptr;  // the step under way
    bool dayHourSlotsRebuilt = false;         // DIASHORAST rebuilt (import)
    std::string resultFile;                   // where it was saved
    std::vector<std::string> missingFiles;    // the inputs found missing

    // Marks `step` (static) as under way, the one before as done.
    void begin(const ReportStep& step);
    // `code` is among the steps completed.
    bool done(std::string_view code) const;
    // Marks the step under way as done.
    void end();
};

class RunObserver {
public:
    virtual ~RunObserver() = default;
    // The event's texts live until the call returns.
    virtual void event(const ReportEvent& e) = 0;
    // Where the run records what it did; null when this observer keeps no facts.
    virtual RunFacts* facts() { return nullptr; }
};

// The facts of `observer`'s run, or null (no observer, or one that keeps none).
inline RunFacts* factsOf(RunObserver* observer) {
    return observer ? observer->facts() : nullptr;
}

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
    RunFacts* facts() override { return &facts_; }
    const RunFacts& runFacts() const { return facts_; }
    const std::vector<ReportEvent>& events() const { return events_; }
    bool empty() const { return events_.empty(); }
    std::size_t count(std::string_view kind) const;

private:
    std::string_view keep(std::string_view text);

    std::vector<ReportEvent> events_;
    RunFacts facts_;
    std::vector<char*> blocks_;
    char* free_ = nullptr; // the unused end of the last block
    std::size_t left_ = 0;
};

// The details as the report groups them: steps in the order they first reported, kinds likewise
// within each step, events in the order reported.
struct ReportKindBlock {
    std::string kind;
    std::string heading;
    std::vector<const ReportEvent*> events;
};
struct ReportStepBlock {
    std::string step;
    std::string title;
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
    // `step` is static: the events point to its texts.
    StepReport(RunObserver* observer, const ReportStep& step) : observer_(observer), step_(step) {}

    bool on() const { return observer_ != nullptr; }

    template <class Build> void emit(const ReportKind& kind, Build&& build) const {
        if (!observer_)
            return;
        const EventText told = build();
        observer_->event(ReportEvent{step_.code, kind.code, told.location, told.message, told.cause,
                                     told.value, told.subject, step_.title, kind.heading});
    }

    // The same for the steps that report many events: `write` fills the buffers of the event's
    // texts, which keep their room from one event to the next.
    template <class Write>
    void write(const ReportKind& kind, const ReportCause& cause, Write&& write) const {
        if (!observer_)
            return;
        buffers_.location.clear();
        buffers_.message.clear();
        buffers_.value.clear();
        buffers_.subject.clear();
        write(buffers_);
        observer_->event(ReportEvent{step_.code, kind.code, buffers_.location.view(),
                                     buffers_.message.view(), &cause, buffers_.value.view(),
                                     buffers_.subject.view(), step_.title, kind.heading});
    }

private:
    RunObserver* observer_;
    const ReportStep& step_;
    mutable EventBuffers buffers_;
};

// The pieces one after the other, made in one allocation: a run may build tens of thousands of
// event texts.
std::string joined(std::initializer_list<std::string_view> pieces);

// An element as the report names it, the key cp1252: "aula A01 (posición 3)"; "docente en la
// posición 3" when key is empty.
std::string elementAt(std::string_view name, std::size_t position, std::string_view key = {});

// A cp1252 value for a message: UTF-8, and "(vacío)" when empty.
std::string shown(std::string_view cp1252);

} // namespace pelmira::run
