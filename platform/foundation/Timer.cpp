/*
 * Fires a block once or repeatedly from GLib main contexts, using one source for each context the
 * timer is attached to. attach() sets the first fire time and creates the sources; timerDispatch()
 * leads to fireFromRunLoop(), which moves the time on or removes the sources before fire() runs
 * the block. Timer and sources refer to each other until a one-shot firing or invalidate()
 * destroys the sources. m_mutex guards validity, times and the source list, and is released before
 * the block runs, so the block may call back into the timer.
 */
#include "platform/foundation/Timer.h"

#include <glib.h>

#include <algorithm>

#include "platform/foundation/PostedWork.h"

namespace platform {

// One GLib source per run-loop mode the timer is in. The source keeps the
// timer alive while it is valid, as a run loop keeps its timers.
struct Timer::Source {
    GSource* gsource { nullptr };
    std::shared_ptr<Timer> timer;
};

namespace {

struct TimerGSource {
    GSource base;
    Timer::Source* payload;
};

} // namespace

struct TimerDispatcher {
    static void fire(Timer& timer) { timer.fireFromRunLoop(); }
};

namespace {

gboolean timerDispatch(GSource* source, GSourceFunc, gpointer)
{
    std::shared_ptr<Timer> timer = reinterpret_cast<TimerGSource*>(source)->payload->timer;
    if (timer)
        TimerDispatcher::fire(*timer);
    // Keeping the source here does not revive a one-shot timer, whose sources fireFromRunLoop()
    // has already destroyed.
    return G_SOURCE_CONTINUE;
}

void timerFinalize(GSource* source)
{
    delete reinterpret_cast<TimerGSource*>(source)->payload;
}

// With no prepare or check function, GLib dispatches the source by its ready time alone.
GSourceFuncs timerFuncs = { nullptr, nullptr, timerDispatch, timerFinalize, nullptr, nullptr };

constexpr double kMinimumInterval = 0.0001;

long long monotonicNow()
{
    return g_get_monotonic_time();
}

} // namespace

std::shared_ptr<Timer> Timer::create(double interval, bool repeats, Block block, SourceLocation where)
{
    return std::shared_ptr<Timer>(new Timer(interval, repeats, std::move(block), where));
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, Block block, SourceLocation where)
{
    auto timer = create(interval, repeats, std::move(block), where);
    RunLoop::current()->addTimer(timer, kDefaultRunLoopMode);
    return timer;
}

// A repeating timer given 0 gets 0.0001 seconds, which keeps it from being due continuously; a
// one-shot may keep 0. Negative intervals are raised in the same way.
Timer::Timer(double interval, bool repeats, Block block, SourceLocation where)
    : m_interval(std::max(interval, repeats ? kMinimumInterval : 0.0))
    , m_repeats(repeats)
    , m_createdAt(where)
    , m_block(std::move(block))
{
}

Timer::~Timer() = default;

double Timer::tolerance() const
{
    std::lock_guard lock(m_mutex);
    return m_tolerance;
}

void Timer::setTolerance(double seconds)
{
    std::lock_guard lock(m_mutex);
    m_tolerance = std::max(seconds, 0.0);
}

Date Timer::fireDate() const
{
    std::lock_guard lock(m_mutex);
    // A negative time means none is set: the timer is not attached yet, or is a one-shot that has
    // fired. The answer is then one interval from now.
    if (m_fireTimeMonotonicUs < 0)
        return Date::now().addingTimeInterval(m_interval);
    return Date::now().addingTimeInterval(static_cast<double>(m_fireTimeMonotonicUs - monotonicNow()) / 1e6);
}

void Timer::setFireDate(Date date)
{
    std::lock_guard lock(m_mutex);
    // A date in the past is clamped to now, so the timer becomes due at once and the stored time
    // never turns negative, which would read as unset.
    m_fireTimeMonotonicUs = monotonicNow() + static_cast<long long>(std::max(date.timeIntervalSinceNow(), 0.0) * 1e6);
    rescheduleSources();
}

void Timer::rescheduleSources()
{
    // A ready time of -1 tells GLib not to wake for the source.
    for (Source* source : m_sources)
        g_source_set_ready_time(source->gsource, m_valid ? m_fireTimeMonotonicUs : -1);
}

void Timer::attach(const std::shared_ptr<RunLoop>& loop, std::string_view mode)
{
    std::vector<void*> contexts = loop->contextsFor(mode);
    std::lock_guard lock(m_mutex);
    if (!m_valid)
        return;
    // Set on the first attach only, so adding the timer to a further mode keeps the time it
    // already has.
    if (m_fireTimeMonotonicUs < 0)
        m_fireTimeMonotonicUs = monotonicNow() + static_cast<long long>(m_interval * 1e6);
    for (void* context : contexts) {
        GSource* gsource = g_source_new(&timerFuncs, sizeof(TimerGSource));
        auto* payload = new Source { gsource, shared_from_this() };
        reinterpret_cast<TimerGSource*>(gsource)->payload = payload;
        // Lets the timer fire again inside a nested loop run started from its own block.
        g_source_set_can_recurse(gsource, TRUE);
        g_source_set_static_name(gsource, "RunLoop.timer");
        g_source_set_ready_time(gsource, m_fireTimeMonotonicUs);
        g_source_attach(gsource, static_cast<GMainContext*>(context));
        // The context takes its own reference; the one from g_source_new stays with this list
        // until g_source_unref.
        m_sources.push_back(payload);
    }
}

void Timer::fireFromRunLoop()
{
    std::vector<Source*> spent;
    {
        std::lock_guard lock(m_mutex);
        if (!m_valid)
            return;
        if (m_repeats) {
            long long intervalUs = std::max(static_cast<long long>(m_interval * 1e6), 1LL);
            long long now = monotonicNow();
            long long next = m_fireTimeMonotonicUs + intervalUs;
            // Skips firings missed while the loop was busy and keeps the original rhythm. With a
            // due time of 1000, an interval of 100 and now at 1350, next starts at 1100, (250 /
            // 100 + 1) * 100 adds 300, and the timer fires next at 1400.
            if (next <= now)
                next += ((now - next) / intervalUs + 1) * intervalUs;
            m_fireTimeMonotonicUs = next;
            // Moves the sources of the other modes too, so one due time does not fire once per
            // mode.
            for (Source* source : m_sources)
                g_source_set_ready_time(source->gsource, m_fireTimeMonotonicUs);
        } else {
            // A one-shot timer leaves its run loops before its block runs, so
            // a nested run cannot fire it again. Destroying the sources, unlike
            // changing their ready time, does not wake the loop once more.
            m_fireTimeMonotonicUs = -1;
            spent.swap(m_sources);
        }
    }
    for (Source* source : spent) {
        GSource* gsource = source->gsource;
        g_source_destroy(gsource);
        g_source_unref(gsource);
    }
    PostedWork posted(m_createdAt);
    // A one-shot is still valid here although its sources are gone, so fire() runs the block and
    // then invalidates it.
    fire();
}

void Timer::fire()
{
    // Keeps the timer, and the block being run, alive if the block drops the last outside
    // reference or invalidates the timer.
    auto self = shared_from_this();
    if (!isValid())
        return;
    if (m_block)
        m_block(*this);
    if (!m_repeats)
        invalidate();
}

void Timer::invalidate()
{
    auto self = shared_from_this(); // the sources may hold the last references
    std::vector<Source*> sources;
    {
        std::lock_guard lock(m_mutex);
        m_valid = false;
        // Emptying the list under the lock means each source is destroyed and released once, even
        // if invalidate() is called again.
        sources.swap(m_sources);
    }
    for (Source* source : sources) {
        GSource* gsource = source->gsource;
        g_source_destroy(gsource);
        g_source_unref(gsource);
    }
}

bool Timer::isValid() const
{
    std::lock_guard lock(m_mutex);
    return m_valid;
}

} // namespace platform
