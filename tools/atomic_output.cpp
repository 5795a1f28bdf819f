#include "tools/atomic_output.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <stdexcept>
#include <vector>

namespace lumo3d::tools {

namespace {

// The signals that end a program by default and come from outside it: their handler removes the
// temporaries and lets the signal end the program. Then those a fault of the program raises: the
// same, and the handler that was there before (a sanitizer's report, say) gets them after.
constexpr std::array outside_signals{SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGPIPE, SIGALRM, SIGUSR1,  SIGUSR2,
                                     SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,  SIGSTKFLT};
constexpr std::array fault_signals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS};
constexpr int signal_count = 65;

// Changed only with the signals held in the changing thread, one thread at a time, and marked
// as changing meanwhile, so that a handler in another thread leaves it alone rather than walk it
// half changed (the next run removes what is then left); never freed, so that the handler can
// walk it at any moment up to the program's end.
std::list<std::string>& temporaries() {
    static auto* list = new std::list<std::string>;
    return *list;
}
std::mutex g_changes;
std::atomic<bool> g_changing{false};

struct sigaction g_before[signal_count];  // each handled signal's action before ours
bool g_handled[signal_count] = {};

template <typename Each>
void for_each_signal(Each each) {
    for (const int s : outside_signals) {
        each(s);
    }
    for (const int s : fault_signals) {
        each(s);
    }
    for (int s = SIGRTMIN; s <= SIGRTMAX && s < signal_count; ++s) {
        each(s);
    }
}

extern "C" void remove_temporaries(int signal_number, siginfo_t* info, void*) {
    const int saved = errno;
    if (!g_changing.load()) {
        for (const std::string& name : temporaries()) {
            ::unlink(name.c_str());
        }
    }
    if (signal_number > 0 && signal_number < signal_count) {
        ::sigaction(signal_number, &g_before[signal_number], nullptr);
    }
    // A fault the processor raised comes back when the instruction runs again, to the handler
    // from before; any other signal is raised again for it (it comes once this handler returns).
    const bool fault = info != nullptr && info->si_code > 0 &&
                       (signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
                        signal_number == SIGILL || signal_number == SIGTRAP);
    if (!fault) {
        ::raise(signal_number);
    }
    errno = saved;
}

// Holds every handled signal in this thread for as long as it lives.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigemptyset(&all);
        for_each_signal([&](int s) { sigaddset(&all, s); });
        pthread_sigmask(SIG_BLOCK, &all, &m_before);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &m_before, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t m_before;
};

// While there are temporaries the handler is in place; a signal a caller ignores stays ignored.
void handle_signals(bool wanted) {
    for_each_signal([&](int s) {
        if (wanted && !g_handled[s]) {
            struct sigaction action {};
            action.sa_sigaction = &remove_temporaries;
            action.sa_flags = SA_SIGINFO;
            sigfillset(&action.sa_mask);
            struct sigaction before {};
            if (::sigaction(s, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) {
                return;
            }
            g_before[s] = before;
            ::sigaction(s, &action, nullptr);
            g_handled[s] = true;
        } else if (!wanted && g_handled[s]) {
            ::sigaction(s, &g_before[s], nullptr);
            g_handled[s] = false;
        }
    });
}

// A change of the list, as the comment on temporaries() says.
class Change {
public:
    Change() : m_lock(g_changes) { g_changing.store(true); }
    ~Change() { g_changing.store(false); }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

private:
    const SignalsHeld m_held;
    const std::lock_guard<std::mutex> m_lock;
};

std::list<std::string>::iterator add_temporary(const std::string& name) {
    const Change change;
    std::list<std::string>& list = temporaries();
    if (list.empty()) {
        handle_signals(true);
    }
    list.push_front(name);
    return list.begin();
}

void rename_temporary(std::list<std::string>::iterator at, const std::string& name) {
    const Change change;
    *at = name;
}

void drop_temporary(std::list<std::string>::iterator at) {
    const Change change;
    std::list<std::string>& list = temporaries();
    list.erase(at);
    if (list.empty()) {
        handle_signals(false);
    }
}

constexpr const char* temporary_marker = ".lumo3d-";
constexpr std::size_t random_letters = 6;

// What earlier processes left in `folder`, removed once a process: temporaries of processes that
// no longer run, this user's regular files.
void remove_stale_temporaries(const std::filesystem::path& folder) {
    static std::set<std::string> cleaned;
    if (!cleaned.insert(folder.string()).second) {
        return;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        long process = 0;
        if (!is_temporary_name(entry->d_name, &process) || process == static_cast<long>(::getpid())) {
            continue;
        }
        if (::kill(static_cast<pid_t>(process), 0) == 0 || errno != ESRCH) {
            continue;
        }
        struct stat st {};
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid()) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
    ::closedir(dir);
}

}  // namespace

bool is_temporary_name(const std::string& name, long* process) {
    if (name.size() < 2 || name[0] != '.' || name.size() < random_letters + 2) {
        return false;
    }
    const std::size_t dash = name.size() - random_letters - 1;
    if (name[dash] != '-') {
        return false;
    }
    const std::size_t marker = name.rfind(temporary_marker, dash);
    if (marker == std::string::npos || marker == 0) {
        return false;
    }
    const std::size_t digits = marker + std::strlen(temporary_marker);
    if (digits >= dash || digits + 10 < dash) {
        return false;
    }
    long value = 0;
    for (std::size_t i = digits; i < dash; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        value = value * 10 + (name[i] - '0');
    }
    if (process != nullptr) {
        *process = value;
    }
    return value > 0;
}

void check_output_folder(const std::filesystem::path& target) {
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw std::runtime_error("cannot write " + target.string() + ": the folder " + folder.string() +
                                 " does not exist");
    }
    if (std::filesystem::is_directory(target, error)) {
        throw std::runtime_error("cannot write " + target.string() + ": it is a folder");
    }
}

AtomicOutput::AtomicOutput(const std::filesystem::path& target) : m_target(target) {
    check_output_folder(target);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    remove_stale_temporaries(folder);
    // The target's name, cut so that the temporary's stays within a file name's 255 bytes.
    std::string name = target.filename().string().substr(0, 200);
    std::string pattern =
        (folder / ("." + name + temporary_marker + std::to_string(::getpid()) + "-" + std::string(random_letters, 'X')))
            .string();
    std::vector<char> chosen(pattern.begin(), pattern.end());
    chosen.push_back('\0');
    // Registered before it is made, and made and given its name in the list with the signals
    // held, so that no signal finds it made and not registered under its name.
    m_registered = add_temporary(pattern);
    int fd = -1;
    int why = 0;
    {
        const SignalsHeld held;
        fd = ::mkstemp(chosen.data());
        why = errno;
        if (fd >= 0) {
            rename_temporary(m_registered, chosen.data());
        }
    }
    if (fd < 0) {
        drop_temporary(m_registered);
        throw std::runtime_error("cannot write " + target.string() + ": " + std::strerror(why));
    }
    // mkstemp makes the file for its owner alone; a picture gets the mode any new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, static_cast<mode_t>(0666 & ~mask));
    ::close(fd);
    m_temporary = chosen.data();
}

AtomicOutput::AtomicOutput(AtomicOutput&& other) noexcept
    : m_target(std::move(other.m_target)),
      m_temporary(std::move(other.m_temporary)),
      m_registered(other.m_registered),
      m_done(other.m_done) {
    other.m_done = true;
}

AtomicOutput::~AtomicOutput() {
    if (!m_done) {
        std::error_code error;
        std::filesystem::remove(m_temporary, error);
        drop_temporary(m_registered);
    }
}

void AtomicOutput::commit() {
    std::error_code error;
    std::filesystem::rename(m_temporary, m_target, error);
    if (error) {
        throw std::runtime_error("cannot write " + m_target.string() + ": " + error.message());
    }
    m_done = true;
    drop_temporary(m_registered);
}

void commit_all(std::vector<AtomicOutput>& outputs) {
    const SignalsHeld held;
    for (AtomicOutput& out : outputs) {
        out.commit();
    }
}

}  // namespace lumo3d::tools
