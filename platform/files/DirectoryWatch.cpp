/*
 * Turns a folder tree into GIO directory monitors and passes their events to a handler. The public
 * calls go through Hub::runAndWait() to one watch thread, where the monitor table and the list of
 * watches live without a lock of their own. Monitors are counted per folder, so overlapping trees
 * share them. An event passes from changed() through an idle source to handle(), which first
 * adjusts the monitors and then calls each watch whose root covers the path. The State is shared
 * by the DirectoryWatch and the hub, so work in progress keeps it alive.
 */
#include "platform/files/DirectoryWatch.h"

#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace platform {

// The fields belong to two sides. folders and degraded are used on the watch thread without a
// lock, while handler and stopped are guarded by callMutex once the watch is running. degraded is
// never set back to false, even if the folder can be watched later.
struct DirectoryWatch::State {
    std::string root;
    Handler handler;
    std::set<std::string> folders; // folders this watch holds a monitor on
    bool degraded { false };
    std::mutex callMutex; // held while the handler runs; stop() takes it
    bool stopped { false };

    // callMutex stays locked for the whole handler call, so stop() waits for a running handler.
    // The mutex is not recursive: a handler must not stop its own watch or drop the last reference
    // to it.
    void call(const std::vector<std::string>& paths, bool overflow)
    {
        std::lock_guard lock(callMutex);
        if (!stopped && handler)
            handler(paths, overflow);
    }
};

namespace directory_watch_detail {

// True for the root itself and for paths below it, compared as text. With root "/a", "/a/b" is
// inside because the character after the root is a slash; "/ab" shares the prefix but has a "b"
// there and is outside.
bool isInside(const std::string& path, const std::string& root)
{
    if (path == root)
        return true;
    // The general test below would look for a second slash after "/" and reject "/etc".
    if (root == "/")
        return !path.empty() && path[0] == '/';
    return path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/';
}

// The process's one watch thread, with its own GLib context; every monitor
// is made, used and dropped there.
class Hub {
public:
    static Hub& shared()
    {
        static Hub* hub = new Hub(); // lives for the process: monitors may fire until exit
        return *hub;
    }

    // Runs `work` on the watch thread and waits for it.
    void runAndWait(std::function<void()> work)
    {
        // A handler already runs on the watch thread and may start another watch from there.
        // Queueing the work and waiting would make the thread wait for itself, so it runs at once.
        if (std::this_thread::get_id() == m_threadId) {
            work();
            return;
        }
        struct Call {
            std::function<void()> work;
            bool finished { false };
        };
        // The queued lambda refers to this object on the caller's stack, so this function must not
        // return before finished is set.
        Call call { std::move(work) };
        {
            // The call is handed over under our own lock rather than through
            // GLib's, whose futex-based locking the thread sanitizer cannot see.
            std::lock_guard lock(m_callMutex);
            m_calls.push_back([&call, this] {
                call.work();
                // Setting the flag and notifying both happen under the lock, so the waiter cannot
                // return and destroy the call while it is still being used here.
                std::lock_guard doneLock(m_callMutex);
                call.finished = true;
                m_callDone.notify_all();
            });
        }
        g_main_context_invoke(m_context, [](gpointer data) -> gboolean {
            static_cast<Hub*>(data)->runPendingCalls();
            return G_SOURCE_REMOVE;
        }, this);
        std::unique_lock lock(m_callMutex);
        m_callDone.wait(lock, [&] { return call.finished; });
    }

    void add(const std::shared_ptr<DirectoryWatch::State>& watch)
    {
        m_watches.push_back(watch);
        watchTree(*watch, watch->root);
    }

    // Gives back the one reference this watch holds on each of its folders; a folder that another
    // watch also covers keeps its monitor.
    void remove(const std::shared_ptr<DirectoryWatch::State>& watch)
    {
        for (const auto& folder : watch->folders)
            release(folder);
        watch->folders.clear();
        std::erase(m_watches, watch);
    }

    // Neither this nor the setter below takes a lock, so both must be run on the watch thread
    // through runAndWait().
    std::size_t monitorCount() const { return m_monitors.size(); }
    void setMonitorLimit(std::size_t limit) { m_monitorLimit = limit; }

    void overflow()
    {
        // Handlers may start or stop watches, which changes m_watches directly on this thread.
        // Iterating over a copy keeps the loop valid and the states alive.
        auto watches = m_watches;
        for (auto& watch : watches) {
            watchTree(*watch, watch->root); // folders made during the overflow
            watch->call({ watch->root }, true);
        }
    }

private:
    struct Monitor {
        GFileMonitor* monitor { nullptr };
        int references { 0 };
    };

    Hub()
    {
        m_context = g_main_context_new();
        std::mutex mutex;
        std::condition_variable ready;
        bool started = false;
        std::thread([this, &mutex, &ready, &started] {
            // GIO delivers a monitor's signals in the thread-default context of the thread that
            // created it. Without this push, changed() would not be run by the loop below.
            g_main_context_push_thread_default(m_context);
            GMainLoop* loop = g_main_loop_new(m_context, FALSE);
            {
                std::lock_guard lock(mutex);
                m_threadId = std::this_thread::get_id();
                started = true;
                ready.notify_all();
            }
            g_main_loop_run(loop);
        }).detach();
        std::unique_lock lock(mutex);
        // Waiting here makes sure m_threadId is set before runAndWait() compares against it.
        ready.wait(lock, [&] { return started; });
    }

    // Monitors `folder` and every folder below it for `watch`; symbolic
    // links are not followed and a folder seen twice (bind mounts) is
    // entered once.
    void watchTree(DirectoryWatch::State& watch, const std::string& top)
    {
        std::set<std::pair<dev_t, ino_t>> seen;
        std::vector<std::string> pending { top };
        while (!pending.empty()) {
            std::string folder = std::move(pending.back());
            pending.pop_back();
            struct stat info {};
            if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                continue;
            if (!seen.insert({ info.st_dev, info.st_ino }).second)
                continue;
            // Listing a folder needs read permission, and lstat on its children needs search
            // permission.
            if (::access(folder.c_str(), R_OK | X_OK) != 0) {
                watch.degraded = true;
                continue;
            }
            // A watch takes one reference per folder however often the tree is walked again, which
            // matches the single release() later.
            if (!watch.folders.contains(folder)) {
                if (!retain(folder)) {
                    watch.degraded = true;
                    continue;
                }
                watch.folders.insert(folder);
            }
            // The listing comes after the monitor is set. A child made before the listing is found
            // here, and one made later arrives as an event; in the other order a child made in
            // between would be missed.
            GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
            if (!dir) {
                watch.degraded = true;
                continue;
            }
            while (const char* name = g_dir_read_name(dir)) {
                std::string child = folder;
                // Keeps children of "/" as "/etc" rather than "//etc", which would not match the
                // paths in events.
                if (child.back() != '/')
                    child.push_back('/');
                child.append(name);
                struct stat childInfo {};
                if (::lstat(child.c_str(), &childInfo) == 0 && S_ISDIR(childInfo.st_mode))
                    pending.push_back(std::move(child));
            }
            g_dir_close(dir);
        }
    }

    bool retain(const std::string& folder)
    {
        auto found = m_monitors.find(folder);
        if (found != m_monitors.end()) {
            ++found->second.references;
            return true;
        }
        // The limit counts distinct folders across all watches; sharing an existing monitor above
        // works even when the limit is reached.
        if (m_monitors.size() >= m_monitorLimit)
            return false;
        GFile* file = g_file_new_for_path(folder.c_str());
        GError* error = nullptr;
        GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_NONE, nullptr, &error);
        g_object_unref(file);
        if (!monitor) {
            if (error)
                g_error_free(error);
            return false;
        }
        // Zero turns off GIO's merging of rapid changes to the same file, so they are reported
        // without that delay.
        g_file_monitor_set_rate_limit(monitor, 0);
        g_signal_connect(monitor, "changed", G_CALLBACK(&Hub::changed), this);
        m_monitors[folder] = Monitor { monitor, 1 };
        return true;
    }

    void release(const std::string& folder)
    {
        auto found = m_monitors.find(folder);
        if (found == m_monitors.end())
            return;
        if (--found->second.references > 0)
            return;
        // The signal is disconnected before the cancel, so this monitor cannot call changed()
        // again while it is being taken down.
        g_signal_handlers_disconnect_by_data(found->second.monitor, this);
        g_file_monitor_cancel(found->second.monitor);
        g_object_unref(found->second.monitor);
        m_monitors.erase(found);
    }

    static void changed(GFileMonitor*, GFile* file, GFile*, GFileMonitorEvent event, gpointer data)
    {
        auto* hub = static_cast<Hub*>(data);
        char* raw = g_file_get_path(file);
        if (!raw)
            return;
        std::string path = raw;
        g_free(raw);
        // Handled from a source of its own rather than inside GIO's signal
        // emission: monitors may be cancelled while handling, and handlers
        // then run on the watch thread with none of GIO's frames below them.
        struct Pending {
            Hub* hub;
            std::string path;
            GFileMonitorEvent event;
        };
        GSource* source = g_idle_source_new();
        // Idle sources normally have a lower priority and would be held back as long as other
        // sources are busy.
        g_source_set_priority(source, G_PRIORITY_DEFAULT);
        g_source_set_callback(source, [](gpointer data) -> gboolean {
            auto* pending = static_cast<Pending*>(data);
            pending->hub->handle(pending->path, pending->event);
            return G_SOURCE_REMOVE;
        }, new Pending { hub, std::move(path), event }, [](gpointer data) { delete static_cast<Pending*>(data); });
        g_source_attach(source, hub->m_context);
        // The context holds its own reference after the attach. Pending is deleted by the destroy
        // callback once the source is removed.
        g_source_unref(source);
    }

    void handle(const std::string& path, GFileMonitorEvent event)
    {
        auto watches = m_watches;
        for (auto& watch : watches) {
            if (!isInside(path, watch->root))
                continue;
            if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_MOVED_IN) {
                // Files are passed in as well; watchTree() skips whatever lstat does not report as
                // a folder.
                watchTree(*watch, path);
            } else if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_MOVED_OUT) {
                // Drops the monitors of the whole vanished subtree. When "/r/a" goes, "/r/a" and
                // "/r/a/b" are released while "/r/ab" stays. The root's own entry is kept until
                // the watch is removed.
                for (auto it = watch->folders.begin(); it != watch->folders.end();) {
                    if (isInside(*it, path) && *it != watch->root) {
                        release(*it);
                        it = watch->folders.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
            // The handler runs after the monitors are adjusted, so files it learns to expect in a
            // new folder are already covered.
            watch->call({ path }, false);
        }
    }

    // The kernel's per-user watch limit, less room for other users of it.
    static std::size_t systemMonitorLimit()
    {
        std::size_t limit = 8192;
        if (FILE* file = std::fopen("/proc/sys/fs/inotify/max_user_watches", "r")) {
            unsigned long value = 0;
            if (std::fscanf(file, "%lu", &value) == 1)
                limit = value;
            std::fclose(file);
        }
        // A limit of 8192 leaves 7936 monitors. At 256 or below the subtraction would leave
        // nothing or wrap around, so half is used: 200 gives 100.
        return limit > 256 ? limit - 256 : limit / 2;
    }

    void runPendingCalls()
    {
        // The calls are taken out under the lock but run without it, because each one locks
        // m_callMutex itself to report that it finished. One pass may run calls queued by several
        // threads, and a later pass then finds the list empty.
        std::vector<std::function<void()>> calls;
        {
            std::lock_guard lock(m_callMutex);
            calls.swap(m_calls);
        }
        for (auto& call : calls)
            call();
    }

    GMainContext* m_context { nullptr };
    std::mutex m_callMutex;
    std::condition_variable m_callDone;
    std::vector<std::function<void()>> m_calls; // waiting for the watch thread
    std::size_t m_monitorLimit { systemMonitorLimit() };
    std::thread::id m_threadId;
    std::map<std::string, Monitor> m_monitors;
    std::vector<std::shared_ptr<DirectoryWatch::State>> m_watches;
};

} // namespace directory_watch_detail

using directory_watch_detail::Hub;

DirectoryWatch::DirectoryWatch(std::string root)
    : m_root(std::move(root))
    , m_state(std::make_shared<State>())
{
}

std::shared_ptr<DirectoryWatch> DirectoryWatch::start(const std::string& root, Handler handler)
{
    // Trailing slashes would break the comparison in isInside(): "/a//" becomes "/a", while "/" is
    // left as it is.
    std::string clean = root;
    while (clean.size() > 1 && clean.back() == '/')
        clean.pop_back();
    std::shared_ptr<DirectoryWatch> watch(new DirectoryWatch(clean));
    watch->m_state->root = clean;
    watch->m_state->handler = std::move(handler);
    // Root and handler are filled in before the hub sees the state, since events may call the
    // handler before start() returns.
    auto state = watch->m_state;
    Hub::shared().runAndWait([state] { Hub::shared().add(state); });
    return watch;
}

DirectoryWatch::~DirectoryWatch()
{
    stop();
}

// Ends handler calls first and gives the monitors back second. A repeated call returns early, so
// the folders are released once.
void DirectoryWatch::stop()
{
    {
        std::lock_guard lock(m_state->callMutex);
        if (m_state->stopped)
            return;
        m_state->stopped = true;
        m_state->handler = nullptr;
    }
    // callMutex is free again by now. The watch thread may be waiting for it in State::call(), and
    // waiting for that thread while holding the lock would block both.
    auto state = m_state;
    Hub::shared().runAndWait([state] { Hub::shared().remove(state); });
}

bool DirectoryWatch::isFullyWatched() const
{
    bool degraded = false;
    auto state = m_state;
    // Read on the watch thread because watchTree() writes the flag there without a lock.
    Hub::shared().runAndWait([&] { degraded = state->degraded; });
    return !degraded;
}

std::size_t DirectoryWatch::monitorCountForTesting()
{
    std::size_t count = 0;
    Hub::shared().runAndWait([&] { count = Hub::shared().monitorCount(); });
    return count;
}

void DirectoryWatch::setMonitorLimitForTesting(std::size_t limit)
{
    Hub::shared().runAndWait([limit] { Hub::shared().setMonitorLimit(limit); });
}

void DirectoryWatch::simulateOverflowForTesting()
{
    Hub::shared().runAndWait([] { Hub::shared().overflow(); });
}

} // namespace platform
