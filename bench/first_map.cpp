// Starts a program and measures, from outside it, the time until the X server maps its first top-level window:
// the moment a user could see something. The watcher listens to the root window before the program is started,
// so the figure includes everything the program does from exec on and nothing the watcher does.
//
//   bench_first_map <result file> <program> [arguments...]
//
// Writes "<pid> <milliseconds> <cpu milliseconds> <major faults>" to the result file and ends, leaving the program
// running (its caller ends it). The CPU time is what the program's threads then alive had run, a figure that other
// work on a busy machine disturbs far less than the time on the clock. The major faults are the pages the program
// had to wait for the disk for, which tell a start from files in memory from one that read them. Ends with 1 when
// the program ends or maps nothing within 60 s.

#include <xcb/xcb.h>

#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kGiveUp = std::chrono::seconds(60);

struct FreeDeleter
{
    void operator()(void* p) const { std::free(p); }
};

// The CPU time the process's threads have run, in milliseconds, from the scheduler's own account.
double cpuMilliseconds(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir)
        return -1;
    unsigned long long nanoseconds = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        if (FILE* stat = std::fopen((tasks + '/' + entry->d_name + "/schedstat").c_str(), "r")) {
            unsigned long long run = 0;
            if (std::fscanf(stat, "%llu", &run) == 1)
                nanoseconds += run;
            std::fclose(stat);
        }
    }
    closedir(dir);
    return static_cast<double>(nanoseconds) / 1e6;
}

// The faults of the process that had to read a page from the disk; -1 when they cannot be read.
long majorFaults(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    FILE* stat = std::fopen(path.c_str(), "r");
    if (!stat)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, stat) != nullptr;
    std::fclose(stat);
    // "<pid> (<name>) <state> ..." with the name free to hold anything: the fields are counted after its last ")".
    const char* fields = read ? std::strrchr(line, ')') : nullptr;
    long faults = -1;
    // State, ppid, pgrp, session, tty, tpgid, flags, minflt, cminflt, majflt.
    if (!fields || std::sscanf(fields + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %ld", &faults) != 1)
        return -1;
    return faults;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <result file> <program> [arguments...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "first_map: no X display\n");
        return 2;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    // A round trip: the server has taken the selection before the program can map anything.
    std::unique_ptr<xcb_get_input_focus_reply_t, FreeDeleter> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    // Maps from before the program existed are not its own.
    while (std::unique_ptr<xcb_generic_event_t, FreeDeleter>(xcb_poll_for_event(connection))) {
    }

    const Clock::time_point start = Clock::now();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("fork");
        return 2;
    }
    if (child == 0) {
        ::close(xcb_get_file_descriptor(connection));
        execvp(argv[2], argv + 2);
        std::perror("exec");
        _exit(127);
    }

    pollfd watch{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (Clock::now() - start < kGiveUp) {
        while (std::unique_ptr<xcb_generic_event_t, FreeDeleter> event{xcb_poll_for_event(connection)}) {
            if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
                continue;
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            // Menus, tool tips and other override-redirect pop-ups are not windows of their own.
            if (map->override_redirect)
                continue;
            const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            const double cpu = cpuMilliseconds(child);
            const long faults = majorFaults(child);
            FILE* result = std::fopen(argv[1], "w");
            if (!result) {
                std::perror(argv[1]);
                return 2;
            }
            std::fprintf(result, "%d %.1f %.1f %ld\n", static_cast<int>(child), elapsed, cpu, faults);
            std::fclose(result);
            return 0;
        }
        if (xcb_connection_has_error(connection))
            break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "first_map: %s ended before mapping a window\n", argv[2]);
            return 1;
        }
        if (poll(&watch, 1, 50) < 0 && errno != EINTR)
            break;
    }
    std::fprintf(stderr, "first_map: %s mapped no window\n", argv[2]);
    return 1;
}
