// Starts a program and times it from exec to its main window shown, then
// reads its resident memory once it has idled, and ends it.
//
// Usage: startup_probe TITLE_PREFIX MIN_WIDTH IDLE_SECONDS -- PROGRAM [ARG ...]
// "Shown" is the first top-level window the window manager lists
// (_NET_CLIENT_LIST) that is viewable, at least MIN_WIDTH wide and whose
// title starts with TITLE_PREFIX; the list is read every 2 ms. Prints one
// line: "shown_ms T rss_kb R" (R after IDLE_SECONDS more), or "failed" when
// the program ended or nothing showed within 60 s. Exit status 0 on success.

#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The 0 asks the server to create the atom if it does not exist yet, so XCB_ATOM_NONE comes back
// only when the request fails.
xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

// Reads at most 1024 units of 32 bits, one window each. A missing property or a failed request
// gives an empty list, and the caller just polls again.
std::vector<xcb_window_t> clientList(xcb_connection_t *c, xcb_window_t root, xcb_atom_t list)
{
    std::vector<xcb_window_t> out;
    xcb_get_property_reply_t *r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, list, XCB_ATOM_WINDOW, 0, 1024), nullptr);
    if (r) {
        const auto *w = static_cast<const xcb_window_t *>(xcb_get_property_value(r));
        // The length is in bytes and a window id takes four: 12 bytes are 3 windows. The copy is
        // made before the reply that holds the data is freed.
        out.assign(w, w + xcb_get_property_value_length(r) / 4);
        std::free(r);
    }
    return out;
}

// Tries the UTF-8 name first and falls back to the older WM_NAME when that is absent, empty or of
// another type. Each read is limited to 256 units of four bytes, so 1024 bytes of title.
std::string title(xcb_connection_t *c, xcb_window_t w, xcb_atom_t netName, xcb_atom_t utf8)
{
    for (const auto &[prop, type] :
         {std::pair{netName, utf8}, std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
        xcb_get_property_reply_t *r =
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 256), nullptr);
        std::string s;
        if (r) {
            // The property value has no terminating zero, so its length must be passed along.
            s.assign(static_cast<const char *>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
            std::free(r);
        }
        if (!s.empty())
            return s;
    }
    return {};
}

// A window can vanish between being listed and being asked about; the reply is then null and the
// window counts as not shown. Viewable means that its ancestors are mapped as well.
bool shown(xcb_connection_t *c, xcb_window_t w, int minWidth)
{
    xcb_get_window_attributes_reply_t *a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!viewable)
        return false;
    xcb_get_geometry_reply_t *g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    const bool wide = g && g->width >= minWidth;
    std::free(g);
    return wide;
}

// Finds the line "VmRSS:  12345 kB" and skips its six-character label; strtol passes over the
// blanks and stops before the unit. Gives -1 when the file or the line is not there.
long rssKb(pid_t pid)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Asks politely first, then polls 500 times at 10 ms, about 5 s, before it kills. On either path
// the child is waited for, so no zombie remains.
void end(pid_t pid)
{
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

} // namespace

int main(int argc, char **argv)
{
    // Six is the least that works: the probe's own name, three values, the "--" and the program.
    if (argc < 6 || std::strcmp(argv[4], "--") != 0) {
        std::fprintf(stderr,
                     "usage: startup_probe TITLE_PREFIX MIN_WIDTH IDLE_SECONDS -- PROGRAM [ARG ...]\n");
        return 2;
    }
    const std::string prefix = argv[1];
    const int minWidth = std::atoi(argv[2]);
    const double idleSeconds = std::atof(argv[3]);
    int screenNo = 0;
    xcb_connection_t *c = xcb_connect(nullptr, &screenNo);
    // xcb_connect returns a connection object even when it fails, so the error has to be asked
    // for.
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "startup_probe: no X display\n");
        return 2;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // Looked up before the clock starts, which keeps these round trips to the server out of the
    // measured time.
    const xcb_atom_t list = atom(c, "_NET_CLIENT_LIST");
    const xcb_atom_t netName = atom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = atom(c, "UTF8_STRING");

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::execvp(argv[5], argv + 5);
        // Reached only if exec failed. _exit then leaves without running the exit handlers or
        // flushing the buffers copied from the parent, and the parent sees an ended program.
        std::perror("startup_probe: exec");
        ::_exit(127);
    }
    const auto deadline = start + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        // Checked ahead of the windows on each pass, so a failed exec or an early crash is
        // reported at once instead of after 60 s. A program that hands over to another process and
        // exits also counts as ended.
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            std::printf("failed (the program ended)\n");
            return 1;
        }
        for (xcb_window_t w : clientList(c, root, list)) {
            // rfind from position 0 can match only at the start: the prefix "Foo" accepts "Foo -
            // song" but not "My Foo".
            if (title(c, w, netName, utf8).rfind(prefix, 0) != 0 || !shown(c, w, minWidth))
                continue;
            // Taken before the idle wait, so that wait is not part of the start time.
            const double ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
            // Has to be read while the program still runs, hence before end().
            const long rss = rssKb(pid);
            end(pid);
            std::printf("shown_ms %.1f rss_kb %ld\n", ms, rss);
            xcb_disconnect(c);
            return 0;
        }
        // Limits how often the server is asked, at the price of noticing the window up to about 2
        // ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The time is up but the program still runs, so it is ended here too.
    end(pid);
    std::printf("failed (nothing showed)\n");
    return 1;
}
