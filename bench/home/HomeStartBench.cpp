// Cold start to the first frame: the home screen on the demo printer
// (steward-home-first-frame, headless) against a bare toolkit window
// (steward-ui-demo --headless, its screenshot taken at once), each started
// as a new process several times in turn; prints the median and best wall
// time of each and the ratio of the medians.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace home_start_bench {

constexpr int kRuns = 7;

// Seconds from spawn to exit; negative when the program failed.
double run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    auto begin = std::chrono::steady_clock::now();
    // The programs' own messages would mix with the figures (a failure
    // shows in the exit status).
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace home_start_bench

int main()
{
    using namespace home_start_bench;
    auto folder = std::filesystem::temp_directory_path() / ("bench-home-start-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::vector<std::string> home { STEWARD_HOME_FIRST_FRAME, "--screenshot=" + (folder / "home.png").string() };
    const std::vector<std::string> bare { STEWARD_UI_DEMO, "--headless", "--screenshot=" + (folder / "bare.png").string(),
        "--screenshot-scale=1", "--screenshot-delay=0" };
    std::vector<double> homeTimes, bareTimes;
    // In turn, so that a busy moment of the machine touches both alike.
    for (int i = 0; i < kRuns; ++i) {
        double b = run(bare), h = run(home);
        if (b < 0 || h < 0) {
            std::fprintf(stderr, "bench_home_start: a program failed (bare %.3f, home %.3f)\n", b, h);
            return 1;
        }
        bareTimes.push_back(b);
        homeTimes.push_back(h);
    }
    std::filesystem::remove_all(folder);
    double homeMedian = median(homeTimes), bareMedian = median(bareTimes);
    std::printf("cold start to first frame, %d runs each (median, best):\n", kRuns);
    std::printf("  home screen on the demo printer: %7.1f ms  %7.1f ms\n", homeMedian * 1e3, *std::min_element(homeTimes.begin(), homeTimes.end()) * 1e3);
    std::printf("  bare toolkit window (reference): %7.1f ms  %7.1f ms\n", bareMedian * 1e3, *std::min_element(bareTimes.begin(), bareTimes.end()) * 1e3);
    std::printf("  ratio home / bare (medians):     %7.2f\n", homeMedian / bareMedian);
    return 0;
}
