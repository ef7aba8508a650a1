// Starts a program and watches the X display for its windows as a person sees
// them: for each title asked for, when a window bearing it is first mapped,
// prints the time since the start and the processor time the program and its
// descendants (the browser's processes) have used so far, then ends the program.
//
//   window_watch [--timeout SECONDS] --window TITLE [--window TITLE ...] -- PROGRAM [ARGS...]
//
// One line per title, in the order they came:
//   mapped <ms since start> <cpu ms of the program> <cpu ms of its descendants> <title>
// A title not seen within the timeout prints "missing <title>" and the exit code is 1.
// The window manager's frame is mapped after the window it holds, so a frame's
// mapping is when the window is seen; without a window manager the window's own.
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string readFile(const std::string &path)
{
    std::string text;
    if (FILE *f = std::fopen(path.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// Run time of every thread of a process, in nanoseconds (finer than the clock ticks of stat).
long long ownCpuNs(pid_t pid)
{
    long long total = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(tasks.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] != '.')
                total += std::atoll(readFile(tasks + "/" + e->d_name + "/schedstat").c_str());
        }
        closedir(d);
    }
    return total;
}

std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> children;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *d = opendir(tasks.c_str())) {
        while (dirent *e = readdir(d)) {
            if (e->d_name[0] == '.')
                continue;
            const std::string list = readFile(tasks + "/" + e->d_name + "/children");
            char *end = nullptr;
            for (const char *p = list.c_str(); *p; p = end) {
                const long child = std::strtol(p, &end, 10);
                if (end == p)
                    break;
                children.push_back(static_cast<pid_t>(child));
            }
        }
        closedir(d);
    }
    return children;
}

long long descendantsCpuNs(pid_t pid)
{
    long long total = 0;
    for (pid_t child : childrenOf(pid))
        total += ownCpuNs(child) + descendantsCpuNs(child);
    return total;
}

xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

std::string windowName(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    for (auto [property, type] :
         {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_ANY)}}) {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, property, type, 0, 1024), nullptr);
        std::string name;
        if (r && xcb_get_property_value_length(r) > 0)
            name.assign(static_cast<const char *>(xcb_get_property_value(r)),
                        static_cast<size_t>(xcb_get_property_value_length(r)));
        std::free(r);
        if (!name.empty())
            return name;
    }
    return {};
}

// The names of a mapped window and of the windows within it (a frame holds the client).
void namesWithin(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8, int depth,
                 std::vector<std::string> &names)
{
    names.push_back(windowName(c, w, netName, utf8));
    if (depth == 0)
        return;
    xcb_query_tree_reply_t *tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return;
    const xcb_window_t *children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i)
        namesWithin(c, children[i], netName, utf8, depth - 1, names);
    std::free(tree);
}

} // namespace

int main(int argc, char **argv)
{
    double timeoutMs = 60000;
    std::vector<std::string> titles;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (!std::strcmp(argv[i], "--timeout") && i + 1 < argc)
            timeoutMs = std::atof(argv[++i]) * 1000;
        else if (!std::strcmp(argv[i], "--window") && i + 1 < argc)
            titles.emplace_back(argv[++i]);
    }
    if (i + 1 >= argc || titles.empty()) {
        std::fprintf(stderr, "usage: window_watch [--timeout S] --window TITLE ... -- PROGRAM [ARGS...]\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "window_watch: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME"), utf8 = atom(c, "UTF8_STRING");
    xcb_flush(c);

    pid_t pid = 0;
    const double start = nowMs();
    if (posix_spawn(&pid, argv[i + 1], nullptr, nullptr, argv + i + 1, environ) != 0) {
        std::fprintf(stderr, "window_watch: cannot start %s\n", argv[i + 1]);
        return 2;
    }
    std::vector<bool> seen(titles.size(), false);
    size_t left = titles.size();
    pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
    while (left > 0 && nowMs() - start < timeoutMs) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            poll(&fd, 1, 50);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            const double at = nowMs() - start;
            const long long own = ownCpuNs(pid), others = descendantsCpuNs(pid);
            std::vector<std::string> names;
            namesWithin(c, map->window, netName, utf8, 3, names);
            for (size_t t = 0; t < titles.size(); ++t) {
                bool found = false;
                for (const std::string &name : names)
                    found = found || name.find(titles[t]) != std::string::npos;
                if (found && !seen[t]) {
                    seen[t] = true;
                    --left;
                    std::printf("mapped %.0f %.0f %.0f %s\n", at, own / 1e6, others / 1e6, titles[t].c_str());
                    std::fflush(stdout);
                }
            }
        }
        std::free(event);
    }
    for (size_t t = 0; t < titles.size(); ++t) {
        if (!seen[t])
            std::printf("missing %s\n", titles[t].c_str());
    }
    kill(pid, SIGTERM);
    for (int k = 0; k < 50 && waitpid(pid, nullptr, WNOHANG) == 0; ++k)
        usleep(100000);
    if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    xcb_disconnect(c);
    return left == 0 ? 0 : 1;
}
