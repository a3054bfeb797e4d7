// Cross-thread performs (a block to another thread's run loop and a block
// back) and one-shot timers through our run loops, side by side with the
// same done directly on GLib (g_main_context_invoke, raw timeout sources).
// Prints each figure and the ratio ours / GLib (medians); the aim is at most 1.3.
// The processor time of the benchmark's thread is printed beside the elapsed
// time: on a busy machine the elapsed time mostly measures waiting for a
// processor, the processor time still what each side does.

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Timer.h"

using platform::RunLoop;
using platform::Timer;

namespace {

// ---- ours -------------------------------------------------------------------

struct RunLoopWorker {
    // Set by the new thread, not by the constructor's caller. The store to ready comes after it,
    // so whoever has seen ready may read the pointer.
    std::shared_ptr<RunLoop> loop;
    std::thread thread;

    RunLoopWorker()
    {
        // Lives on the constructor's stack and is captured by reference, which holds because the
        // constructor does not return before the thread has made its last access to it.
        std::atomic<bool> ready { false };
        thread = std::thread([this, &ready] {
            loop = RunLoop::current();
            ready = true;
            loop->run();
        });
        while (!ready)
            std::this_thread::yield();
    }
    ~RunLoopWorker()
    {
        // The stop is queued on the worker's own loop, with a copy of the pointer in the block.
        // The join must follow, as destroying a thread that is still joinable ends the program.
        loop->perform([l = loop] { l->stop(); });
        thread.join();
    }
};

void RunLoopPingPong(benchmark::State& state)
{
    // Made outside the timed loop, so starting and joining the thread is not measured.
    RunLoopWorker worker;
    auto main = RunLoop::current();
    for (auto _ : state) {
        // A plain bool is enough: the inner block runs on this thread's loop, the same thread that
        // reads it. The loop below does not leave before it is set, so the reference stays valid.
        bool back = false;
        worker.loop->perform([main, &back] { main->perform([&back] { back = true; }); });
        while (!back)
            main->runInMode(platform::kDefaultRunLoopMode, 10, true);
    }
}

void RunLoopTimer(benchmark::State& state)
{
    auto main = RunLoop::current();
    for (auto _ : state) {
        bool fired = false;
        Timer::scheduled(0, false, [&fired](Timer&) { fired = true; });
        // Checks the flag again after each return, so a run that ended for another reason simply
        // goes round once more.
        while (!fired)
            main->runInMode(platform::kDefaultRunLoopMode, 10, true);
    }
}

// ---- GLib directly ------------------------------------------------------------

struct GLibWorker {
    // Members are initialised in the order of declaration, so context has to stand before loop,
    // which is created from it.
    GMainContext* context { g_main_context_new() };
    GMainLoop* loop { g_main_loop_new(context, FALSE) };
    std::thread thread;

    GLibWorker()
    {
        std::atomic<bool> ready { false };
        thread = std::thread([this, &ready] {
            g_main_context_push_thread_default(context);
            ready = true;
            g_main_loop_run(loop);
            g_main_context_pop_thread_default(context);
        });
        // Also waits for the loop itself to run, so the first timed round does not include its
        // start.
        while (!ready || !g_main_loop_is_running(loop))
            std::this_thread::yield();
    }
    ~GLibWorker()
    {
        // Queued to the worker, whose context is not owned by this thread. The two references are
        // dropped only after the join, when the thread no longer uses them.
        g_main_context_invoke(context, [](gpointer data) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop*>(data));
            return G_SOURCE_REMOVE;
        }, loop);
        thread.join();
        g_main_loop_unref(loop);
        g_main_context_unref(context);
    }
};

// One round's record on the stack of GLibPingPong. It passes through ping on the worker to pong,
// and only pong, back on the home thread, writes to it.
struct PingPong {
    GMainContext* home;
    bool back;
};

gboolean pong(gpointer data)
{
    static_cast<PingPong*>(data)->back = true;
    return G_SOURCE_REMOVE;
}

gboolean ping(gpointer data)
{
    // The worker neither owns home nor has it as its thread default, so GLib attaches a source
    // there and wakes the benchmark's thread instead of calling pong at once.
    g_main_context_invoke(static_cast<PingPong*>(data)->home, pong, data);
    return G_SOURCE_REMOVE;
}

void GLibPingPong(benchmark::State& state)
{
    GLibWorker worker;
    GMainContext* home = g_main_context_new();
    g_main_context_push_thread_default(home);
    for (auto _ : state) {
        PingPong round { home, false };
        g_main_context_invoke(worker.context, ping, &round);
        // TRUE lets the iteration sleep until a source is ready, so waiting does not burn
        // processor time that would be charged to GLib.
        while (!round.back)
            g_main_context_iteration(home, TRUE);
    }
    g_main_context_pop_thread_default(home);
    g_main_context_unref(home);
}

gboolean timeoutFired(gpointer data)
{
    *static_cast<bool*>(data) = true;
    return G_SOURCE_REMOVE;
}

void GLibTimer(benchmark::State& state)
{
    GMainContext* context = g_main_context_new();
    for (auto _ : state) {
        bool fired = false;
        GSource* source = g_timeout_source_new(0);
        g_source_set_callback(source, timeoutFired, &fired, nullptr);
        g_source_attach(source, context);
        // The context keeps its own reference after the attach. Once timeoutFired returns
        // G_SOURCE_REMOVE the source is gone, so nothing piles up over the iterations.
        g_source_unref(source);
        while (!fired)
            g_main_context_iteration(context, TRUE);
    }
    g_main_context_unref(context);
}

// Cross-thread wake-ups vary with scheduling: compare medians of several runs.
BENCHMARK(RunLoopPingPong)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
// UseRealTime makes the elapsed time decide how many iterations run; by processor time, a thread
// that mostly sleeps would run far too many.
BENCHMARK(GLibPingPong)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(RunLoopTimer)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
BENCHMARK(GLibTimer)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);

// Keeps each run's time per iteration for the ratios.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // Called by the library as results come in. It files the figures first and then passes the
    // runs on, so the usual table is still printed.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // The bare function name, without suffixes for the repetitions or real time, so that
            // main() can look figures up by it.
            std::string name = run.run_name.function_name;
            // The median of the repetitions when there are several.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                medians[name] = run.GetAdjustedRealTime();
                cpuMedians[name] = run.GetAdjustedCPUTime();
            } else if (run.run_type == Run::RT_Iteration) {
                nanoseconds[name] = run.GetAdjustedRealTime();
                cpuNanoseconds[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> nanoseconds, cpuNanoseconds;
    std::map<std::string, double> medians, cpuMedians;

    // Prefers the median and falls back to a single run. A benchmark that did not run, for example
    // because of a filter, gives 0.
    double figure(const std::string& name, bool cpu = false) const
    {
        const auto& median = cpu ? cpuMedians : medians;
        const auto& single = cpu ? cpuNanoseconds : nanoseconds;
        if (auto it = median.find(name); it != median.end())
            return it->second;
        auto it = single.find(name);
        return it == single.end() ? 0 : it->second;
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // These must be spelled like the benchmark functions, as they are the keys of the reporter's
    // maps.
    const std::pair<const char*, const char*> pairs[] = {
        { "RunLoopPingPong", "GLibPingPong" },
        { "RunLoopTimer", "GLibTimer" },
    };
    std::printf("\n%-18s %12s %12s %8s %14s %14s %10s  (goal: ratio <= 1.30)\n", "", "ours ns", "GLib ns", "ratio",
        "ours CPU ns", "GLib CPU ns", "CPU ratio");
    for (auto [ours, glib] : pairs) {
        double a = reporter.figure(ours);
        double b = reporter.figure(glib);
        double cpuA = reporter.figure(ours, true);
        double cpuB = reporter.figure(glib, true);
        // Leaves out a pair of which one side has no figure, which also keeps the divisions below
        // from a zero.
        if (a <= 0 || b <= 0 || cpuA <= 0 || cpuB <= 0)
            continue;
        // Ours comes first in both ratios: 1300 ns against 1000 ns prints 1.30, which just meets
        // the goal.
        std::printf("%-18s %12.0f %12.0f %8.2f %14.0f %14.0f %10.2f\n", ours, a, b, a / b, cpuA, cpuB, cpuA / cpuB);
    }
    return 0;
}
