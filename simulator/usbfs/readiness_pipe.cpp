#include "readiness_pipe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

ReadinessPipe::ReadinessPipe(const std::string& path) {
    unlink(path.c_str());
    if (mkfifo(path.c_str(), 0666) != 0) return;
    // Read-write: opening never blocks, and the pipe never reports a hang-up to clients.
    fd_ = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) return;
    fcntl(fd_, F_SETPIPE_SZ, 4096);  // the smallest pipe: quick to fill and to drain
    SetReady(false);
}

ReadinessPipe::~ReadinessPipe() {
    if (fd_ >= 0) close(fd_);
}

void ReadinessPipe::SetReady(bool ready) {
    if (fd_ < 0 || ready == ready_) return;
    char chunk[4096] = {};
    if (ready) {
        while (read(fd_, chunk, sizeof chunk) > 0) {
        }
    } else {
        while (write(fd_, chunk, sizeof chunk) > 0) {
        }
    }
    ready_ = ready;
}

}  // namespace sim
