/*
 * One thread, Serve, polls a nonblocking wake pipe and, once ListenOn has opened it, the named
 * pipe. The signal handler and the control's own methods only write single bytes into the wake
 * pipe. 'u' and 'r' run unplug all and replug all, 'n' makes the next poll include the new named
 * pipe, and 'q' wakes the loop so it sees stopping_. Lines from the named pipe go through Execute
 * to Unplug and Replug. These keep plugged_ and each instrument's current bus number under mutex_.
 */
#include "plug_control.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace sim {
namespace {

// The write end of the running control's wake pipe, for the signal handler.
std::atomic<int> g_signalPipe{-1};

// The handler writes one byte to a nonblocking pipe and restores errno for the code it
// interrupted. If the pipe is full, the write fails and the byte is dropped.
void OnPlugSignal(int signal) {
    const int fd = g_signalPipe.load();
    if (fd < 0) return;
    const char c = signal == SIGUSR1 ? 'u' : 'r';
    const int saved = errno;
    (void)!write(fd, &c, 1);
    errno = saved;
}

}  // namespace

PlugControl::PlugControl(EmulatedUsbBus& bus, std::vector<int> busNumbers)
    : bus_(bus), busNumbers_(std::move(busNumbers)), plugged_(busNumbers_.size(), true) {}

// stopping_ is set before the wake byte so the woken loop returns. The thread is joined before the
// descriptors it polls are closed. The global is cleared only while it still holds this control's
// pipe.
PlugControl::~PlugControl() {
    stopping_ = true;
    if (wake_[1] >= 0) {
        const char c = 'q';
        (void)!write(wake_[1], &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    int expected = wake_[1];
    g_signalPipe.compare_exchange_strong(expected, -1);
    for (int fd : {fifo_.load(), wake_[0], wake_[1]}) {
        if (fd >= 0) close(fd);
    }
    if (!path_.empty()) unlink(path_.c_str());
}

// instrument is a position from 0; busNumbers_ maps it to the bus's number for it. mutex_ keeps
// the serving thread and direct callers from interleaving.
bool PlugControl::Unplug(int instrument) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (instrument < 0 || instrument >= static_cast<int>(busNumbers_.size())) return false;
    if (!plugged_[instrument]) return false;
    plugged_[instrument] = false;
    return bus_.Unplug(busNumbers_[instrument]);
}

bool PlugControl::Replug(int instrument) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (instrument < 0 || instrument >= static_cast<int>(busNumbers_.size())) return false;
    if (plugged_[instrument]) return false;
    // The bus gives a replugged instrument a new number. With two instruments, 0 comes back as 2,
    // and later commands must address that number.
    const int number = bus_.Replug(busNumbers_[instrument]);
    if (number < 0) return false;
    busNumbers_[instrument] = number;
    plugged_[instrument] = true;
    return true;
}

std::string PlugControl::Execute(const std::string& line) {
    std::istringstream in(line);
    std::string verb, which, extra;
    in >> verb >> which >> extra;
    if (verb.empty()) return "";
    if ((verb != "unplug" && verb != "replug") || which.empty() || !extra.empty())
        return "unknown command: " + line;
    const bool unplug = verb == "unplug";
    const int count = static_cast<int>(busNumbers_.size());
    if (which == "all") {
        for (int i = 0; i < count; ++i) unplug ? Unplug(i) : Replug(i);
        return "";
    }
    char* end = nullptr;
    const long n = std::strtol(which.c_str(), &end, 10);
    // Requiring a leading digit refuses the signs and spaces that strtol accepts. An overlong
    // number saturates and fails n >= count. With two instruments, "replug 2" gives "no instrument
    // 2".
    if (*end != '\0' || which[0] < '0' || which[0] > '9' || n >= count)
        return "no instrument " + which;
    const bool done = unplug ? Unplug(static_cast<int>(n)) : Replug(static_cast<int>(n));
    if (!done) return "instrument " + which + (unplug ? " is not plugged in" : " is plugged in");
    return "";
}

bool PlugControl::StartThread(std::string* error) {
    // Both ListenOn and CatchSignals call this. The first call creates the wake pipe and the
    // thread.
    if (wake_[0] >= 0) return true;
    if (pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        *error = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    thread_ = std::thread([this] { Serve(); });
    return true;
}

bool PlugControl::ListenOn(const std::string& path, std::string* error) {
    struct stat st = {};
    // Only an existing named pipe is removed. Any other file at the path makes mkfifo fail.
    if (lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) unlink(path.c_str());  // stale
    if (mkfifo(path.c_str(), 0600) != 0) {
        *error = "cannot make the named pipe " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    // Open for reading and writing: the pipe then never reports the end of input when a
    // writer closes, and the open does not wait for a writer.
    const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    fifo_ = fd;
    if (!StartThread(error)) return false;
    const char c = 'n';  // a thread already waiting learns of the pipe
    (void)!write(wake_[1], &c, 1);
    return true;
}

bool PlugControl::CatchSignals(std::string* error) {
    if (!StartThread(error)) return false;
    g_signalPipe = wake_[1];
    struct sigaction action = {};
    action.sa_handler = OnPlugSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
    sigaction(SIGUSR2, &action, nullptr);
    return true;
}

// Reads until the nonblocking pipe is empty, then runs each complete line. A partial line waits in
// pending_ for the next wakeup.
void PlugControl::TakeCommands() {
    char buffer[512];
    for (;;) {
        const ssize_t n = read(fifo_, buffer, sizeof buffer);
        if (n <= 0) break;
        pending_.append(buffer, static_cast<size_t>(n));
        if (pending_.size() > 4096) pending_.clear();  // no line is that long
    }
    size_t eol;
    while ((eol = pending_.find('\n')) != std::string::npos) {
        const std::string line = pending_.substr(0, eol);
        pending_.erase(0, eol + 1);
        const std::string problem = Execute(line);
        if (!problem.empty()) std::fprintf(stderr, "ts770-emulate: %s\n", problem.c_str());
    }
}

void PlugControl::Serve() {
    while (!stopping_) {
        const int fifo = fifo_.load();
        pollfd fds[2] = {{wake_[0], POLLIN, 0}, {fifo, POLLIN, 0}};
        const int count = fifo >= 0 ? 2 : 1;
        if (poll(fds, count, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        if (fds[0].revents & POLLIN) {
            char c = 0;
            while (read(wake_[0], &c, 1) == 1) {
                if (c == 'u') Execute("unplug all");
                if (c == 'r') Execute("replug all");
            }
        }
        if (count == 2 && (fds[1].revents & POLLIN)) TakeCommands();
    }
}

}  // namespace sim
