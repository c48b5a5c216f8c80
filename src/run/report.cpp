#include "run/report.h"

#include "run/report_summary.h"
#include "run/report_words.h"
#include "text/text.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace pelmira::run {

void RunFacts::begin(const ReportStep& step) {
    end();
    stepRunning = &step;
}

void RunFacts::end() {
    if (stepRunning)
        stepsDone.push_back(stepRunning);
    stepRunning = nullptr;
}

bool RunFacts::done(std::string_view code) const {
    for (const ReportStep* step : stepsDone)
        if (step->code == code)
            return true;
    return false;
}

std::string ReportEvent::line() const {
    std::string s;
    s.reserve(location.size() + 2 + message.size());
    s.append(location).append(": ").append(message);
    return s;
}

namespace {
constexpr std::size_t kBlockSize = 256 * 1024;
constexpr std::size_t kFirstEvents = 64 * 1024;
} // namespace

RunReport::RunReport(RunReport&& other) noexcept
    : events_(std::move(other.events_)), facts_(std::move(other.facts_)),
      blocks_(std::move(other.blocks_)), free_(std::exchange(other.free_, nullptr)),
      left_(std::exchange(other.left_, 0)) {
    other.events_.clear();
    other.blocks_.clear();
}

RunReport& RunReport::operator=(RunReport&& other) noexcept {
    if (this != &other) {
        for (char* block : blocks_)
            delete[] block;
        events_ = std::move(other.events_);
        facts_ = std::move(other.facts_);
        blocks_ = std::move(other.blocks_);
        free_ = std::exchange(other.free_, nullptr);
        left_ = std::exchange(other.left_, 0);
        other.events_.clear();
        other.blocks_.clear();
    }
    return *this;
}

RunReport::~RunReport() {
    for (char* block : blocks_)
        delete[] block;
}

std::string_view RunReport::keep(std::string_view text) {
    if (text.empty())
        return {};
    if (text.size() > left_) {
        blocks_.reserve(blocks_.size() + 1);
        // A long text gets a block of its own; the current block stays the one to fill.
        if (text.size() > kBlockSize / 4) {
            char* own = new char[text.size()];
            blocks_.push_back(own);
            std::memcpy(own, text.data(), text.size());
            return {own, text.size()};
        }
        free_ = new char[kBlockSize];
        blocks_.push_back(free_);
        left_ = kBlockSize;
    }
    char* at = free_;
    std::memcpy(at, text.data(), text.size());
    free_ += text.size();
    left_ -= text.size();
    return {at, text.size()};
}

void RunReport::event(const ReportEvent& e) {
    // Room for the events of a large school from the first one on: growing by doubling would
    // copy them again and again into fresh memory. Memory reserved and not yet written costs
    // nothing but address space.
    if (events_.capacity() == 0)
        events_.reserve(kFirstEvents);
    // Events come in runs that repeat the texts of the one before (the same message, value and
    // template for thousands of lines of another template): a text equal to the one the last
    // event keeps is kept once, for both.
    const ReportEvent last = events_.empty() ? ReportEvent{} : events_.back();
    const auto kept = [this](std::string_view text, std::string_view before) {
        return text == before ? before : keep(text);
    };
    // The codes, the step's title and the kind's heading are static texts: kept as they are.
    events_.push_back(ReportEvent{e.step, e.kind, kept(e.location, last.location),
                                  kept(e.message, last.message), e.cause, kept(e.value, last.value),
                                  kept(e.subject, last.subject), e.stepTitle, e.kindHeading});
}

std::size_t RunReport::count(std::string_view kind) const {
    std::size_t n = 0;
    for (const auto& e : events_)
        n += e.kind == kind;
    return n;
}

std::size_t ReportStepBlock::count() const {
    std::size_t total = 0;
    for (const auto& k : kinds)
        total += k.events.size();
    return total;
}

std::vector<ReportStepBlock> reportDetails(const std::vector<ReportEvent>& events) {
    std::vector<ReportStepBlock> steps;
    // The block of the last event: events come in runs of one step and kind.
    ReportStepBlock* step = nullptr;
    ReportKindBlock* kind = nullptr;
    for (const auto& e : events) {
        if (!step || step->step != e.step) {
            step = nullptr;
            for (auto& s : steps)
                if (s.step == e.step)
                    step = &s;
            if (!step)
                step = &steps.emplace_back(
                    ReportStepBlock{std::string(e.step),
                                    std::string(e.stepTitle.empty() ? e.step : e.stepTitle),
                                    {}});
            kind = nullptr;
        }
        if (!kind || kind->kind != e.kind) {
            kind = nullptr;
            for (auto& k : step->kinds)
                if (k.kind == e.kind)
                    kind = &k;
            if (!kind)
                kind = &step->kinds.emplace_back(
                    ReportKindBlock{std::string(e.kind),
                                    std::string(e.kindHeading.empty() ? e.kind : e.kindHeading),
                                    {}});
        }
        kind->events.push_back(&e);
    }
    return steps;
}

TextBuffer& TextBuffer::number(std::size_t n) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    text_.append(digits, std::size_t(end - digits));
    return *this;
}

TextBuffer& TextBuffer::utf8(std::string_view cp1252) {
    text::appendToUtf8(text_, cp1252);
    return *this;
}

TextBuffer& TextBuffer::shown(std::string_view cp1252) {
    if (cp1252.empty())
        text_.append(words::kEmptyValue);
    else
        text::appendToUtf8(text_, cp1252);
    return *this;
}

std::string joined(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const auto piece : pieces)
        size += piece.size();
    std::string s;
    s.reserve(size);
    for (const auto piece : pieces)
        s.append(piece);
    return s;
}

} // namespace pelmira::run
