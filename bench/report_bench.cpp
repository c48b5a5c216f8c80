// What collecting the report costs a completed export run: the same export of one centre
// document (template HOR-M, "No" to the first question, "Si" to the second) run again and again,
// by turns without an observer and with the report collecting every event, in one process so
// that both find the same warm caches. Prints the median processor time of each, the median of
// the ratios of each pair of runs, the number of events, and the time the summary of those
// events takes on top.
//
// usage: report_bench XML [RUNS [plain|report|count]]
// (one variant alone, for a profiler; count: an observer that only counts the events)

#include "export/export_run.h"
#include "itaca/chooser.h"
#include "run/interaction.h"
#include "run/report.h"
#include "run/report_summary.h"
#include "worktables/workfolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace pelmira;

namespace {

// The answers a head of studies gives for the sample schools.
class Answers : public run::Interaction {
public:
    explicit Answers(fs::path file) : file_(std::move(file)) {}
    std::optional<fs::path> pickXmlFile() override { return file_; }
    void showChooser(itaca::TemplateChooser& chooser) override {
        chooser.activate();
        chooser.setTemplateText("HOR-M");
    }
    bool ask(Question which, const std::string&) override { return which == Question::PruneUnused; }
    void message(const std::string&) override {}
    void setBusy(bool) override {}

private:
    fs::path file_;
};

// Counts the events and keeps nothing: what building the events' texts costs alone.
class Counter : public run::RunObserver {
public:
    void event(const run::ReportEvent&) override { ++count; }
    std::size_t count = 0;
};

double cpuSeconds() {
    return double(std::clock()) / CLOCKS_PER_SEC;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "uso: report_bench XML [EJECUCIONES]\n");
        return 2;
    }
    const fs::path xml = fs::absolute(argv[1]);
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string only = argc > 3 ? argv[3] : "";
    const fs::path work =
        fs::temp_directory_path() / ("pelmira-report-bench-" + std::to_string(getpid()));
    fs::create_directories(work);

    std::vector<double> plain, observed, summary;
    std::size_t events = 0;
    try {
        for (int i = 0; i < runs; ++i) {
            for (const bool observe : {false, true}) {
                if (!only.empty() && observe == (only == "plain"))
                    continue;
                run::RunReport report;
                Counter counter;
                run::RunState state;
                if (observe)
                    state.observer =
                        only == "count" ? static_cast<run::RunObserver*>(&counter) : &report;
                Answers ui(xml);
                const double start = cpuSeconds();
                {
                    exporting::ExportRun(state, ui, worktables::WorkFolder(work)).run();
                    // The report is dropped with the run, as the window drops it.
                    run::RunReport dropped = std::move(report);
                    events = observe ? dropped.events().size() : events;
                    if (observe) {
                        const double before = cpuSeconds();
                        const auto lines = run::summarize(dropped.events());
                        summary.push_back(cpuSeconds() - before);
                    }
                }
                const double spent = cpuSeconds() - start - (observe ? summary.back() : 0.0);
                (observe ? observed : plain).push_back(spent);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fs::remove_all(work);
        return 1;
    }
    fs::remove_all(work);

    if (!only.empty()) {
        std::printf("%.3f\n", median(only == "plain" ? plain : observed));
        return 0;
    }
    // Each run with the report against the run without it just before: the two share whatever
    // else the machine was doing at the time.
    std::vector<double> ratios;
    for (std::size_t i = 0; i < plain.size(); ++i)
        ratios.push_back(observed[i] / plain[i]);
    std::printf("%.3f %.3f %.3f %zu %.3f\n", median(plain), median(observed), median(ratios),
                events, median(summary));
    return 0;
}
