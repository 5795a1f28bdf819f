/*
 * Runs a private Xvfb and the programs that use it, and gives the tests their eyes and hands on
 * its windows. Child starts a process with its output in files and remembers its exit status.
 * XServer starts Xvfb as such a Child, learns its display number through a pipe and keeps one Xlib
 * connection, through which windows are found, read and closed; keys go through xdotool, another
 * Child. Since windows and programs change in their own time, eventually() does the waiting, by
 * asking repeatedly up to a limit.
 */
#include "tests/window/x_server.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace lumo3d::tests::window {

namespace {

// The pointers lead into the strings themselves, so the vector must outlive them and stay
// unchanged until the process is started. The null pointer at the end marks the end of the list
// for posix_spawnp.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// A window may go away between a look and the next request: such errors are answers, not ends.
int ignore_error(Display*, XErrorEvent*) {
    // Xlib's default handler would end the test process; with this one the failed request just
    // returns its failure to the caller.
    return 0;
}

Display* x(void* connection) {
    return static_cast<Display*>(connection);
}

std::optional<unsigned long> cardinal_property(Display* display, Window window, const char* name) {
    // True asks for an atom that exists already. If no client has made it yet, no window can have
    // the property.
    const Atom atom = XInternAtom(display, name, True);
    if (atom == None) {
        return std::nullopt;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::optional<unsigned long> value;
    // Asks for one 32-bit item. Xlib hands format 32 data over as longs, even where a long has 64
    // bits, hence the cast below.
    if (XGetWindowProperty(display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr && count == 1 && format == 32) {
        value = *reinterpret_cast<unsigned long*>(data);
    }
    if (data != nullptr) {
        // The data may be there even when its type or count is not the one wanted, so it is freed
        // outside the test above.
        XFree(data);
    }
    return value;
}

}  // namespace

Child::Child(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
             const std::filesystem::path& error_file, const std::filesystem::path& working_folder,
             const std::filesystem::path& output_file)
    : m_error_file(error_file), m_output_file(output_file) {
    // The arguments are copied because the C interface takes pointers to non-const characters.
    std::vector<std::string> args = arguments;
    std::vector<std::string> env = environment;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output_file.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!working_folder.empty()) {
        // File actions run in the order they were added, so relative names of the output files are
        // still taken from the caller's folder and not from the working folder.
        posix_spawn_file_actions_addchdir_np(&actions, working_folder.c_str());
    }
    const std::vector<char*> argv = c_strings(args);
    const std::vector<char*> envp = c_strings(env);
    // A name without a slash, such as Xvfb, is looked for along PATH. The error comes back as the
    // return value and not in errno.
    const int error = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + arguments.front() + ": " + std::strerror(error));
    }
}

// A killed process still has to be waited for, or it would stay behind as a zombie until the test
// program ends.
Child::~Child() {
    if (running()) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

// A process can be reaped only once, so its status is kept and later calls return it at once. An
// end by signal counts as 128 plus the signal's number: SIGKILL, 9, gives 137. The process is
// looked at before the clock, so a limit of zero is one look; no value means that it still runs.
std::optional<int> Child::wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!m_status) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= end) {
            break;
        }
        std::this_thread::sleep_for(20ms);
    }
    return m_status;
}

bool Child::running() {
    return !wait(0ms).has_value();
}

namespace {

// Reads the file anew at each call, so the text of a running program grows from call to call. A
// file that cannot be opened gives an empty string.
std::string file_text(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string Child::error_text() const {
    return file_text(m_error_file);
}

std::string Child::output_text() const {
    return m_output_file.empty() ? std::string() : file_text(m_output_file);
}

// The check keeps the signal from a process that has been reaped, whose number the system may have
// given to another.
void Child::signal(int number) {
    if (running()) {
        kill(m_pid, number);
    }
}

XServer::XServer() {
    // The child inherits the writing end under the same number, which is why the number can be
    // passed on its command line.
    int ready[2];
    if (pipe(ready) != 0) {
        throw std::runtime_error("no pipe for Xvfb");
    }
    // Xvfb writes its display's number to the descriptor once it takes connections.
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("lumo3d_xvfb_" + std::to_string(getpid()));
    const std::string fd = std::to_string(ready[1]);
    m_xvfb = std::make_unique<Child>(
        std::vector<std::string>{"Xvfb", "-displayfd", fd, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"},
        std::vector<std::string>{}, log);
    // Our copy of the writing end must be closed before reading. Otherwise, if Xvfb ended without
    // a word, the read below would wait for ever instead of seeing the end of the pipe.
    close(ready[1]);
    std::string number;
    char c = 0;
    // Reads up to the line's end: 99 and a newline give the display :99. An end without any digit
    // is taken as a failed start.
    while (read(ready[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(ready[0]);
    if (number.empty()) {
        throw std::runtime_error("Xvfb did not start: " + m_xvfb->error_text());
    }
    m_display = ":" + number;
    // The handler holds for the whole process, not just for this connection.
    XSetErrorHandler(ignore_error);
    m_connection = XOpenDisplay(m_display.c_str());
    if (m_connection == nullptr) {
        throw std::runtime_error("cannot connect to Xvfb at " + m_display);
    }
}

// The connection is closed in the body, so before the members are destroyed and Xvfb is killed
// with them.
XServer::~XServer() {
    if (m_connection != nullptr) {
        XCloseDisplay(x(m_connection));
    }
}

// Takes over the test's own environment but drops the entries that are set anew below, so that
// none stands twice. WAYLAND_DISPLAY goes too, or the program could open its window on the
// desktop's Wayland session instead of this server.
std::vector<std::string> XServer::environment() const {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        if (!entry.starts_with("DISPLAY=") && !entry.starts_with("WAYLAND_DISPLAY=") &&
            !entry.starts_with("LSAN_OPTIONS=")) {
            env.push_back(entry);
        }
    }
    env.push_back("DISPLAY=" + m_display);
    // In the sanitizer build: the system libraries behind SDL keep memory until the end; the
    // list of suppressions used is not printed, as the presets ask, so that messages stay whole.
    env.push_back("LSAN_OPTIONS=suppressions=" LUMO3D_LEAK_SUPPRESSIONS ":print_suppressions=0");
    return env;
}

std::optional<unsigned long> XServer::window_of(pid_t pid, std::chrono::milliseconds limit) {
    std::optional<unsigned long> found;
    eventually(
        [&] {
            Display* d = x(m_connection);
            Window root = 0, parent = 0;
            Window* children = nullptr;
            unsigned int count = 0;
            XSync(d, False);
            if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) == 0) {
                return false;
            }
            // Looks at the direct children of the root window. A window counts only when it
            // carries the process number and is viewable, since a program may create and label its
            // window some time before it is shown. A missing property compares unequal to every
            // number.
            for (unsigned int i = 0; i < count && !found; ++i) {
                XWindowAttributes attributes;
                if (cardinal_property(d, children[i], "_NET_WM_PID") == static_cast<unsigned long>(pid) &&
                    XGetWindowAttributes(d, children[i], &attributes) != 0 && attributes.map_state == IsViewable) {
                    found = children[i];
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
            return found.has_value();
        },
        limit);
    return found;
}

std::string XServer::title(unsigned long window) {
    Display* d = x(m_connection);
    const Atom name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string text;
    // The length counts units of four bytes, so up to 4096 bytes of title are read. A window that
    // is gone, or has no title, gives an empty string.
    if (XGetWindowProperty(d, window, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
        data != nullptr) {
        text.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) {
        XFree(data);
    }
    return text;
}

pc98::RgbImage XServer::picture(unsigned long window) {
    Display* d = x(m_connection);
    XSync(d, False);
    XWindowAttributes attributes;
    // A window that went away gives an empty picture, which a waiting caller sees as a mismatch
    // and asks for again.
    if (XGetWindowAttributes(d, window, &attributes) == 0) {
        return {};
    }
    XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    pc98::RgbImage picture(static_cast<std::uint32_t>(attributes.width), static_cast<std::uint32_t>(attributes.height));
    // Moves the colour down by the number of zero bits below its mask and keeps eight bits: with
    // the mask 0xFF0000 the shift is 16, and the pixel 0x12AB34 gives 0x12.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        return static_cast<std::uint8_t>((pixel >> shift) & 0xFF);
    };
    for (std::uint32_t y = 0; y < picture.height; ++y) {
        for (std::uint32_t px = 0; px < picture.width; ++px) {
            const unsigned long p = XGetPixel(image, static_cast<int>(px), static_cast<int>(y));
            picture.set(
                px, y,
                pc98::Rgb{channel(p, image->red_mask), channel(p, image->green_mask), channel(p, image->blue_mask)});
        }
    }
    XDestroyImage(image);
    return picture;
}

// The window takes the keyboard's focus first, and keeps it, as our own connection sees it: a key
// typed before that would go elsewhere. On a loaded machine xdotool's focusing now and then fails
// (with BadWindow while the window is being set up), so it is tried again until it holds.
void XServer::press(unsigned long window, const std::string& keys) {
    const std::filesystem::path log =
        std::filesystem::temp_directory_path() / ("lumo3d_xdotool_" + std::to_string(getpid()));
    // Gives an empty string on success and a message otherwise. A tool still running at the limit
    // has no status and so counts as failed; it is killed when `tool` goes out of scope.
    const auto run = [&](const std::vector<std::string>& command) {
        Child tool(command, environment(), log);
        const std::optional<int> status = tool.wait(patience);
        return status == 0 ? std::string() : "xdotool " + command[1] + " failed: " + tool.error_text();
    };
    std::string problem;
    const bool focused = eventually([&] {
        problem = run({"xdotool", "windowfocus", "--sync", std::to_string(window)});
        Display* d = x(m_connection);
        Window focus = 0;
        int revert = 0;
        XSync(d, False);
        XGetInputFocus(d, &focus, &revert);
        if (problem.empty() && focus != window) {
            problem = "the window does not have the focus";
        }
        return problem.empty();
    });
    if (!focused) {
        throw std::runtime_error(problem);
    }
    std::vector<std::string> typing{"xdotool", "key", "--delay", "20"};
    // The names are separated by spaces, and xdotool types them in that order with one command.
    std::istringstream names(keys);
    for (std::string name; names >> name;) {
        typing.push_back(name);
    }
    // The typing is done once and not repeated like the focusing, because a second try could press
    // keys that had already arrived.
    problem = run(typing);
    if (!problem.empty()) {
        throw std::runtime_error(problem);
    }
}

// Sends the message by which a window manager asks a program to close its window. Nothing is
// destroyed here: the program decides what to do, and the test can watch it end in its own way.
void XServer::close_window(unsigned long window) {
    Display* d = x(m_connection);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, window, False, NoEventMask, &event);
    XSync(d, False);
}

// The condition is tried before the clock is read, so it is asked at least once, even with a limit
// of zero, and once more after the last sleep. The whole wait can therefore run a little over the
// limit.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

pc98::RgbImage scaled(const pc98::RgbImage& picture, std::uint32_t scale) {
    pc98::RgbImage out(picture.width * scale, picture.height * scale);
    for (std::uint32_t y = 0; y < out.height; ++y) {
        for (std::uint32_t px = 0; px < out.width; ++px) {
            // Integer division repeats each dot `scale` times in both directions: at scale 2,
            // columns 0 and 1 come from dot 0, and columns 2 and 3 from dot 1.
            out.set(px, y, picture.at(px / scale, y / scale));
        }
    }
    return out;
}

}  // namespace lumo3d::tests::window
