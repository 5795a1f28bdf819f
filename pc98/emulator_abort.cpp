#include "pc98/emulator_abort.hpp"

#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <mutex>

namespace lumo3d::pc98 {
namespace {

// Where an abort in this thread goes back to, while a run is being caught.
thread_local sigjmp_buf* t_catcher = nullptr;
struct sigaction g_before {};  // whoever handled SIGABRT before (a fuzzer's crash report, say)

void on_abort(int signal, siginfo_t* info, void* context) {
    if (sigjmp_buf* catcher = t_catcher) {
        t_catcher = nullptr;
        siglongjmp(*catcher, 1);
    }
    if ((g_before.sa_flags & SA_SIGINFO) != 0) {
        g_before.sa_sigaction(signal, info, context);
    } else if (g_before.sa_handler == SIG_DFL) {
        // As if never handled: abort() ends the host when this returns, and so does the
        // signal left pending for anyone else who raised it.
        std::signal(SIGABRT, SIG_DFL);
        std::raise(SIGABRT);
    } else if (g_before.sa_handler != SIG_IGN) {
        g_before.sa_handler(signal);
    }
}

FILE* g_nowhere = nullptr;  // where the emulator's standard error goes during a run

void catch_aborts() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        g_nowhere = std::fopen("/dev/null", "w");
        struct sigaction action {};
        action.sa_sigaction = &on_abort;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        sigaction(SIGABRT, &action, &g_before);
    });
}

}  // namespace

bool run_catching_abort(void (*run)(void* context), void* context) {
    catch_aborts();
    // However the run ends (an abort, a return, an exception a hook let through), aborts are
    // no longer caught and standard error is shown again.
    struct Restore {
        FILE* shown;
        ~Restore() {
            t_catcher = nullptr;
            stderr = shown;
        }
    } const restore{stderr};
    sigjmp_buf catcher;
    if (sigsetjmp(catcher, 1) != 0) {
        return false;
    }
    if (g_nowhere != nullptr) {
        stderr = g_nowhere;
    }
    t_catcher = &catcher;
    run(context);
    return true;
}

}  // namespace lumo3d::pc98
