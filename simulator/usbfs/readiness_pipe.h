#pragma once
// The device node of an emulated instrument is a named pipe. libusb polls a usbfs node
// for POLLOUT to learn that URBs wait to be reaped; a regular file would be always
// ready and spin its event loop. The emulator keeps the pipe full (not writable) while
// nothing waits, and drains it (writable) when a URB can be reaped.

#include <string>

namespace sim {

class ReadinessPipe {
  public:
    // Creates the named pipe at `path`, replacing whatever file is there.
    explicit ReadinessPipe(const std::string& path);
    ~ReadinessPipe();
    ReadinessPipe(const ReadinessPipe&) = delete;
    ReadinessPipe& operator=(const ReadinessPipe&) = delete;

    bool Valid() const { return fd_ >= 0; }
    // Writable for the clients (ready) or not; cheap when nothing changes.
    void SetReady(bool ready);

  private:
    int fd_ = -1;
    bool ready_ = true;
};

}  // namespace sim
