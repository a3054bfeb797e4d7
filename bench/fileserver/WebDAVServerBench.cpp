// Our WebDAV server against nginx (dav and dav-ext modules, one worker) and
// Apache's mod_dav in the same run, each over its own copy of one folder,
// all without keep-alive: a large file fetched and stored with curl, 4 KiB
// files fetched and stored with wrk, a PROPFIND of Depth 1 over a folder of
// many entries, each server's peak resident memory, then 100 clients at
// once (wrk GETs and PROPFINDs, curl's parallel PUTs) with their errors and
// our sessions left afterwards. Beside each of our figures stands the
// longest stall of our server's run loop during it.
//
// Default sizes: a 1 GiB file and 10,000 small files. `--quick` (or
// STEWARD_BENCH_QUICK=1) takes 64 MiB and 1,000 files.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "bench/fileserver/WebDAVBenchServers.h"
#include "bench/support/Stopwatch.h"

namespace webdav_server_bench {

using webdav_bench::BenchServer;
using webdav_bench::OurServer;

// One wrk script for every run: the method, the path prefix, how many
// answers end the run (0: the run's duration does; one thread only) and
// how many files the names cycle through.
const char* const kWrkScript = R"LUA(
local method, prefix, count, files = "GET", "/", 0, 1
local index, answered, failed = 0, 0, 0
local small = string.rep("x", 4096)
local allprop = '<?xml version="1.0" encoding="utf-8"?><D:propfind xmlns:D="DAV:"><D:allprop/></D:propfind>'
function init(args)
  method, prefix, count, files = args[1], args[2], tonumber(args[3]), tonumber(args[4])
end
function request()
  index = index + 1
  if method == "PROPFIND" then
    return wrk.format("PROPFIND", prefix, { ["Depth"] = "1", ["Content-Type"] = "application/xml" }, allprop)
  end
  local path = string.format("%s%05d.bin", prefix, (index - 1) % files)
  if method == "PUT" then
    return wrk.format("PUT", path, nil, small)
  end
  return wrk.format("GET", path)
end
function response(status, headers, body)
  answered = answered + 1
  if status >= 300 then
    failed = failed + 1
  end
  -- wrk itself always runs its whole duration: a counted run ends here.
  if count > 0 and answered >= count then
    io.write(string.format("answered %d failed %d\n", answered, failed))
    io.flush()
    os.exit(0)
  end
end
)LUA";

// Sent as the request body from a shell command in propfind(), inside single quotes, so the text
// itself must stay free of them. The Lua script above carries the same document, which keeps the
// curl and wrk PROPFINDs alike.
const char* const kAllprop = "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:propfind xmlns:D=\"DAV:\"><D:allprop/></D:propfind>";

// The defaults are the full run; main() replaces both values together for a quick one. smallFiles
// serves as the number of seeded files, the number of answers that end a counted wrk run and the
// number of entries in the PROPFIND listing.
struct Sizes {
    long long largeBytes { 1LL << 30 };
    int smallFiles { 10000 };
};

// status is the exit code of the command, or -1 when it could not be started or did not exit
// normally. text holds standard output and standard error mixed, so an error message ends up in
// the notes of a row.
struct CommandOutput {
    int status { -1 };
    std::string text;
};

// Runs the command through the shell and blocks until it is done. The pipe is read to its end
// before pclose, since a child that fills the pipe would otherwise wait for a reader while we wait
// for its exit.
CommandOutput capture(const std::string& command)
{
    CommandOutput output;
    if (FILE* pipe = ::popen((command + " 2>&1").c_str(), "r")) {
        std::array<char, 4096> buffer;
        std::size_t count;
        while ((count = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
            output.text.append(buffer.data(), count);
        const int status = ::pclose(pipe);
        output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return output;
}

// One measured figure per server, in the order ours, nginx, Apache.
struct Row {
    // The values must stand in the order of m_servers, as printRow addresses them by position.
    // notes may stay empty, as it does for the memory rows.
    std::string label;
    std::string unit;
    // Whether more is better (rates) or less (seconds, memory).
    bool higherIsBetter { false };
    std::vector<double> values;
    std::vector<std::string> notes;
};

// Needs exactly three values: both ratios read values[0] against values[1] and values[2].
void printRow(const Row& row, const char* goal)
{
    std::printf("%-42s", row.label.c_str());
    for (double value : row.values)
        std::printf(" %12.2f", value);
    // How many times our figure is worse than the reference's (1 = equal).
    auto ratio = [&](double ours, double theirs) {
        // A failed measurement leaves 0 as its rate, so the ratio prints as x0.00, which means "no
        // ratio" here, and nothing is divided by zero.
        if (ours <= 0 || theirs <= 0)
            return 0.0;
        // The division turns with the unit so that above 1 means ours is worse either way: 3 s
        // against 2 s gives 3 / 2 = 1.50, and 5000 req/s against 10000 gives 10000 / 5000 = 2.00.
        return row.higherIsBetter ? theirs / ours : ours / theirs;
    };
    std::printf("   x%.2f  x%.2f  %s %s\n", ratio(row.values[0], row.values[1]), ratio(row.values[0], row.values[2]),
        row.unit.c_str(), goal);
    // A note of nothing but spaces counts as empty and prints no line.
    for (std::size_t i = 0; i < row.notes.size(); ++i)
        if (row.notes[i].find_first_not_of(' ') != std::string::npos)
            std::printf("    %s: %s\n", i == 0 ? "ours" : i == 1 ? "nginx" : "apache", row.notes[i].c_str());
}

struct WrkFigures {
    double requestsPerSecond { 0 };
    std::string problems;
};

// Runs wrk once and reads its figures out of the text it prints. With count above 0 the script
// ends the run after that many answers and seconds is only an upper limit; with count 0 the run
// lasts the given seconds and wrk's own summary is read. Everything after "--" reaches init() in
// the script, in the order method, prefix, count, files.
WrkFigures runWrk(const std::string& script, const std::string& base, int threads, int connections, int seconds,
    const std::string& method, const std::string& prefix, int count, int files)
{
    benchsupport::Stopwatch watch;
    const auto output = capture("wrk -t" + std::to_string(threads) + " -c" + std::to_string(connections) + " -d"
        + std::to_string(seconds) + "s --timeout 10s -s " + script + " " + base + " -- " + method + " " + prefix + " "
        + std::to_string(count) + " " + std::to_string(files));
    const double elapsed = watch.elapsed().seconds;
    WrkFigures figures;
    std::smatch match;
    if (count > 0) {
        // A counted run: its own rate, over the whole of wrk's run.
        if (std::regex_search(output.text, match, std::regex("answered ([0-9]+) failed ([0-9]+)"))) {
            // The script leaves through os.exit before wrk prints a summary, so the rate comes
            // from our own clock: 10000 answers in 4 s give 2500 req/s. The start of the shell and
            // of wrk is part of that time, for each server alike.
            figures.requestsPerSecond = std::atof(match[1].str().c_str()) / elapsed;
            if (match[2].str() != "0")
                figures.problems += match[2].str() + " answers of 300 or more ";
        }
    } else {
        // Both problem lines are looked for separately, as a run may have socket errors, bad
        // statuses, both or neither.
        if (std::regex_search(output.text, match, std::regex("Requests/sec:\\s+([0-9.]+)")))
            figures.requestsPerSecond = std::atof(match[1].str().c_str());
        if (std::regex_search(output.text, match, std::regex("Socket errors:[^\\n]*")))
            figures.problems += match[0].str() + " ";
        if (std::regex_search(output.text, match, std::regex("Non-2xx or 3xx responses: [0-9]+")))
            figures.problems += match[0].str();
    }
    // Exit status 0 alone does not prove a result: a counted run that reaches its time limit first
    // ends normally but never prints its "answered" line. The rate is then still 0, and the whole
    // output becomes the note.
    if (output.status != 0 || figures.requestsPerSecond == 0)
        figures.problems += " wrk failed: " + output.text;
    return figures;
}

// Seconds of a curl transfer, its status checked.
double timedCurl(const std::string& arguments, const std::string& wanted, std::string& note)
{
    benchsupport::Stopwatch watch;
    // The body goes to /dev/null, so the three digits written by -w are all that a good transfer
    // leaves in the output.
    const auto output = capture("curl -s -o /dev/null -w '%{http_code}' " + arguments);
    const double seconds = watch.elapsed().seconds;
    // wanted may list several codes, as in "201 204", and a hit anywhere in it counts. The length
    // test is needed because an empty output would be found in any string. When no answer came,
    // curl writes 000, which is not in the list and so gets noted.
    if (wanted.find(output.text) == std::string::npos || output.text.size() != 3)
        note += "status " + output.text + " ";
    if (output.status != 0)
        note += "curl failed (" + std::to_string(output.status) + ") ";
    return seconds;
}

// Repeats one block of 1 MiB until bytes is reached; the last write is cut to what remains, so
// sizes that are no multiple of 1 MiB come out exact. The generator starts from a fixed state,
// which gives the same content in every run, and its unsigned arithmetic may wrap.
void makeFile(const std::string& path, long long bytes)
{
    std::vector<char> block(1 << 20);
    unsigned state = 12345;
    for (auto& byte : block)
        byte = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    std::ofstream out(path, std::ios::binary);
    for (long long written = 0; written < bytes; written += static_cast<long long>(block.size()))
        out.write(block.data(), static_cast<std::streamsize>(std::min<long long>(bytes - written, static_cast<long long>(block.size()))));
}

// Builds the folder that every server gets. The names under /files must match the script's
// "%s%05d.bin" with the prefix "/files/f". put and crowd start out empty and take the uploads, so
// /files still has exactly smallFiles entries when propfind() lists it.
void fillSeed(const std::string& seed, const Sizes& sizes)
{
    std::filesystem::create_directories(seed + "/files");
    std::filesystem::create_directories(seed + "/small");
    std::filesystem::create_directories(seed + "/put");
    std::filesystem::create_directories(seed + "/crowd");
    makeFile(seed + "/large.bin", sizes.largeBytes);
    const std::string content(4096, 'f');
    char name[32];
    for (int i = 0; i < sizes.smallFiles; ++i) {
        std::snprintf(name, sizeof name, "/files/f%05d.bin", i);
        std::ofstream(seed + name, std::ios::binary) << content;
    }
    for (int i = 0; i < 10; ++i) {
        std::snprintf(name, sizeof name, "/small/s%02d.txt", i);
        std::ofstream(seed + name) << i;
    }
}

// Owns the scratch folder, the three servers and the order of the measurements. prepare() must
// have succeeded before run(); the destructor cleans up after either outcome.
class Bench {
public:
    Bench(std::string program, Sizes sizes)
        : m_sizes(sizes)
        , m_ours(std::make_unique<OurServer>(std::move(program)))
    {
    }

    // Returns false when the scratch folder cannot be made or a server does not start. Whatever
    // was set up by then is left to the destructor, which is why m_scratch is stored before the
    // first step that fills the folder.
    bool prepare()
    {
        std::string scratch = (std::filesystem::temp_directory_path() / "steward-bench-webdav-XXXXXX").string();
        if (!::mkdtemp(scratch.data()))
            return false;
        ::chmod(scratch.c_str(), 0755);
        m_scratch = scratch;
        m_script = scratch + "/requests.lua";
        std::ofstream(m_script) << kWrkScript;
        fillSeed(scratch + "/seed", m_sizes);

        // Our server's documents lie in a folder below its own root, while nginx and Apache get
        // the root itself. Hence the parent is created for each and the copy then creates the last
        // folder.
        const std::string ourDocuments = OurServer::documentsFolder(scratch + "/ours");
        const std::vector<std::string> folders { ourDocuments, scratch + "/nginx", scratch + "/apache" };
        for (const auto& folder : folders) {
            std::filesystem::create_directories(std::filesystem::path(folder).parent_path());
            // Regular files are linked instead of copied, so three trees need the space of one,
            // all on one file system. The servers thus share the same file contents: an upload
            // written in place over a seeded file would change it for all three. The measurements
            // therefore PUT only to names that the seed does not have.
            std::filesystem::copy(scratch + "/seed", folder,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::create_hard_links);
        }
        // mkdtemp makes the scratch folder with mode 0700; the 0755 set above lets another user
        // pass through it to these two folders.
        webdav_bench::handToUnprivilegedUser(scratch + "/nginx");
        webdav_bench::handToUnprivilegedUser(scratch + "/apache");
        // All three are registered before the first one starts, so the destructor also stops those
        // already running when a later start fails. This order is also the column order of the
        // table. stop() can thus reach a server that was never started.
        m_servers.push_back(m_ours.get());
        m_servers.push_back(&m_nginx);
        m_servers.push_back(&m_apache);
        if (!m_ours->start(scratch + "/ours") || !m_nginx.start(scratch + "/nginx") || !m_apache.start(scratch + "/apache")) {
            std::fprintf(stderr, "bench_fileserver_webdav: a server did not start (nginx needs libnginx-mod-http-dav-ext)\n");
            return false;
        }
        return true;
    }

    ~Bench()
    {
        // The servers are stopped first, so that none still works in the folder while it is
        // removed.
        for (auto* server : m_servers)
            server->stop();
        if (!m_scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_scratch, ignored);
        }
    }

    // The first memory row is taken before crowd(), so the load of 100 clients shows only in the
    // second.
    void run()
    {
        std::printf("%-42s %12s %12s %12s   %s\n", "", "ours", "nginx", "apache", "ours/nginx ours/apache");
        largeTransfers();
        smallFiles();
        propfind();
        memory("peak resident memory (KiB)");
        crowd();
        memory("peak resident memory, end (KiB)");
    }

private:
    // Calls measureOne once per server, one after the other, and collects the results into one
    // row. The callback returns the figure and appends any trouble to note, so a failure is
    // printed under the row instead of ending the run.
    template <typename Measure>
    Row measure(std::string label, std::string unit, bool higherIsBetter, Measure&& measureOne)
    {
        Row row { std::move(label), std::move(unit), higherIsBetter, {}, {} };
        for (auto* server : m_servers) {
            std::string note;
            if (server == m_ours.get())
                static_cast<void>(m_ours->stats()); // the stall figure starts now
            row.values.push_back(measureOne(*server, note));
            // Runs after measureOne has returned, so the time spent waiting for sessions to close
            // is not part of the figure.
            if (server == m_ours.get())
                note += (note.empty() ? "" : "; ") + settledNote();
            row.notes.push_back(note);
        }
        return row;
    }

    // Our server's longest stall during the measurement, and whether any
    // session outlived its client.
    std::string settledNote()
    {
        // Each reading of the stats starts the stall figure anew, so the maximum over this first
        // reading and all those in the wait is kept; the last reading alone would lose a stall
        // from the measurement itself.
        double stall = m_ours->stats().longestStallMilliseconds;
        webdav_bench::ServerStats stats;
        const bool settled = testsupport::waitUntil([&] {
            stats = m_ours->stats();
            stall = std::max(stall, stats.longestStallMilliseconds);
            return stats.sessions == 0;
        }, 60);
        char text[160];
        std::snprintf(text, sizeof text, "longest run-loop stall %.1f ms%s", stall,
            settled ? "" : (", " + std::to_string(stats.sessions) + " sessions left over").c_str());
        return text;
    }

    void largeTransfers()
    {
        const std::string size = std::to_string(m_sizes.largeBytes >> 20) + " MiB";
        printRow(measure("GET " + size + " (curl, best of 2)", "s", false, [&](BenchServer& server, std::string& note) {
            return std::min(timedCurl(server.base() + "/large.bin", "200", note), timedCurl(server.base() + "/large.bin", "200", note));
        }), "(goal 1.5)");
        // Counts on across the servers, two uploads each: ours gets upload1 and upload2, nginx 3
        // and 4, Apache 5 and 6. Every PUT so creates a file rather than replacing one.
        int upload = 0;
        printRow(measure("PUT " + size + " (curl, best of 2)", "s", false, [&](BenchServer& server, std::string& note) {
            double best = 1e9;
            for (int round = 0; round < 2; ++round)
                best = std::min(best, timedCurl("-T " + m_scratch + "/seed/large.bin " + server.base() + "/upload" + std::to_string(++upload) + ".bin", "201 204", note));
            return best;
        }), "(goal 1.5)");
        // At full size the six uploads take 6 GiB, which is given back before the next
        // measurements.
        removeMatching("upload");
    }

    void smallFiles()
    {
        const int count = m_sizes.smallFiles;
        const std::string label = std::to_string(count) + " x 4 KiB";
        printRow(measure("GET " + label + " (wrk -c10)", "req/s", true, [&](BenchServer& server, std::string& note) {
            // One thread, because every wrk thread has its own script state and would count its
            // answers alone. The 300 s only bound a run that does not get its answers.
            const auto figures = runWrk(m_script, server.base(), 1, 10, 300, "GET", "/files/f", count, count);
            note += figures.problems;
            return figures.requestsPerSecond;
        }), "(goal 2)");
        printRow(measure("PUT " + label + " (wrk -c10)", "req/s", true, [&](BenchServer& server, std::string& note) {
            // The names cycle through 1000 more than the answers wanted, because requests still
            // under way when the last answer arrives have already taken further numbers. With
            // 10000 answers the names reach p10999 before one would repeat.
            const auto figures = runWrk(m_script, server.base(), 1, 10, 300, "PUT", "/put/p", count, count + 1000);
            note += figures.problems;
            return figures.requestsPerSecond;
        }), "(goal 2)");
    }

    void propfind()
    {
        const std::string label = "PROPFIND Depth 1, " + std::to_string(m_sizes.smallFiles) + " entries";
        printRow(measure(label + " (best of 3)", "s", false, [&](BenchServer& server, std::string& note) {
            // Starts above any real time, so the first round always replaces it.
            double best = 1e9;
            for (int round = 0; round < 3; ++round)
                best = std::min(best, timedCurl("-X PROPFIND -H 'Depth: 1' -H 'Content-Type: application/xml' --data-binary '" + std::string(kAllprop) + "' " + server.base() + "/files/", "207", note));
            return best;
        }), "(goal 2 against nginx)");
    }

    void memory(const std::string& label)
    {
        Row row { label, "KiB", false, {}, {} };
        for (auto* server : m_servers)
            row.values.push_back(double(webdav_bench::peakResidentKiB(server->processGroup())));
        printRow(row, "(Apache: summed over its workers)");
    }

    void crowd()
    {
        printRow(measure("100 clients GET (wrk -c100, 10 s)", "req/s", true, [&](BenchServer& server, std::string& note) {
            // The 100 connections are spread over 4 threads, 25 each. A count of 0 leaves the end
            // to the 10 s duration.
            const auto figures = runWrk(m_script, server.base(), 4, 100, 10, "GET", "/files/f", 0, m_sizes.smallFiles);
            note += figures.problems;
            return figures.requestsPerSecond;
        }), "");
        printRow(measure("100 clients PROPFIND (wrk -c100, 10 s)", "req/s", true, [&](BenchServer& server, std::string& note) {
            // For PROPFIND the script uses the prefix as the whole path, so the file count of 1
            // has no effect.
            const auto figures = runWrk(m_script, server.base(), 4, 100, 10, "PROPFIND", "/small/", 0, 1);
            note += figures.problems;
            return figures.requestsPerSecond;
        }), "");
        int round = 0;
        printRow(measure("100 clients PUT (curl --parallel)", "s", false, [&](BenchServer& server, std::string& note) {
            // The doubled backslash hands \n to curl, which turns it into a line break, so each
            // transfer leaves its code on a line of its own.
            std::string arguments = "-s -Z --parallel-max 100 -w '%{http_code}\\n'";
            // Grows with every server, giving names such as r1-0.bin for ours and r2-0.bin for
            // nginx.
            ++round;
            for (int i = 0; i < 100; ++i)
                arguments += " -o /dev/null -T " + m_scratch + "/seed/files/f00000.bin " + server.base() + "/crowd/r" + std::to_string(round) + "-" + std::to_string(i) + ".bin";
            benchsupport::Stopwatch watch;
            const auto output = capture("curl " + arguments);
            const double seconds = watch.elapsed().seconds;
            int stored = 0;
            // Looks for "20" and then compares the full code, so only 201 and 204 count as stored.
            // Stepping on by 3 passes the code just examined: in "201\n204\n" the hits are at 0
            // and 4.
            for (std::size_t at = 0; (at = output.text.find("20", at)) != std::string::npos; at += 3)
                if (output.text.compare(at, 3, "201") == 0 || output.text.compare(at, 3, "204") == 0)
                    ++stored;
            if (stored != 100 || output.status != 0)
                note += std::to_string(100 - stored) + " of 100 PUTs failed ";
            return seconds;
        }), "");
    }

    // Looks only at the top level of each server's folder, where the large uploads went. Errors
    // are ignored, as a file left behind only costs space until the destructor removes the whole
    // folder.
    void removeMatching(const std::string& prefix)
    {
        for (const auto& folder : { OurServer::documentsFolder(m_scratch + "/ours"), m_scratch + "/nginx", m_scratch + "/apache" }) {
            std::error_code ignored;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
                if (entry.path().filename().string().rfind(prefix, 0) == 0)
                    std::filesystem::remove(entry.path(), ignored);
        }
    }

    Sizes m_sizes;
    std::string m_scratch;
    std::string m_script;
    std::unique_ptr<OurServer> m_ours;
    webdav_bench::NginxDAVServer m_nginx;
    webdav_bench::ApacheDAVServer m_apache;
    std::vector<BenchServer*> m_servers;
};

} // namespace webdav_server_bench

int main(int argc, char** argv)
{
    // Checked before anything else: with --serve the program takes the part of a server and never
    // gets to the benchmark.
    if (argc == 3 && std::string(argv[1]) == "--serve")
        return webdav_bench::serveForBenchmark(argv[2]);
    // Line buffering lets each row appear as soon as it is measured, even when the output goes to
    // a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    webdav_server_bench::Sizes sizes;
    const char* quickEnvironment = std::getenv("STEWARD_BENCH_QUICK");
    const bool quick = (argc > 1 && std::string(argv[1]) == "--quick") || (quickEnvironment && std::string(quickEnvironment) == "1");
    if (quick)
        sizes = { 64LL << 20, 1000 };
    std::printf("WebDAV server against nginx dav and Apache mod_dav on loopback, no keep-alive (%s sizes: %lld MiB, %d files;%s)\n",
        quick ? "quick" : "full", sizes.largeBytes >> 20, sizes.smallFiles, quick ? " full sizes without --quick" : " --quick for smaller");
    std::printf("ratio: how many times our figure is worse than the reference's (below 1: better)\n");
    // The resolved path of the running program, independent of argv[0] and the working directory,
    // is what OurServer is given as its program.
    webdav_server_bench::Bench bench(std::filesystem::canonical("/proc/self/exe").string(), sizes);
    if (!bench.prepare())
        return 1;
    bench.run();
    return 0;
}
