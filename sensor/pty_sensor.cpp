/*
 * Runs a simulated sensor behind the master side of a pseudo-terminal, with one thread that
 * multiplexes the line, timers and calls from other threads. Each round of run() gathers frames
 * that have come due, writes what the pace allows, then sleeps in poll() until the master has
 * input, a deadline passes or a byte arrives in the wake pipe. Input goes through the Slave, and
 * its replies join the same outgoing queue as uploads and injected bytes. Other threads reach the
 * Slave under m_mutex and then write to the pipe when a change must be noticed at once.
 */
#include "sensor/pty_sensor.h"

#include "sensor/errno_error.h"
#include "sensor/line_timing.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace kv7000::sensor {

namespace {

using namespace std::chrono_literals;

// While nobody has the slave side open the master reports a hang-up at once; look again after
// this pause instead of spinning on it.
constexpr std::chrono::milliseconds HangupRetry{20};
constexpr std::size_t ReadChunk = 512;

// The existing status flags are read first because F_SETFL replaces them all. O_NONBLOCK is what
// lets the pipe be drained until it is empty and keeps a full pty or pipe from stalling the
// caller.
void setFlags(int fd) {
    const int status = ::fcntl(fd, F_GETFL);
    if (status < 0 || ::fcntl(fd, F_SETFL, status | O_NONBLOCK) < 0 ||
        ::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) {
        throwErrno("fcntl");
    }
}

std::string slaveName(int master) {
    // ptsname() shares one static buffer within the process.
    static std::mutex ptsnameMutex;
    const std::lock_guard lock(ptsnameMutex);
    const char* name = ::ptsname(master);
    if (name == nullptr) {
        throwErrno("ptsname");
    }
    // The return value is copied into a std::string before the lock is released, so another call
    // cannot overwrite the buffer in between.
    return name;
}

// Raw mode and the default baud rate on the slave side, so that the tool finds a quiet 8N1 line
// however it opens it. The settings stay with the pty after this descriptor is closed.
void makeRaw(const std::string& path) {
    // O_NOCTTY keeps this open from making the pty the controlling terminal of the process.
    const FileDescriptor slave(::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!slave.isOpen()) {
        throwErrno("open pty slave");
    }
    termios settings{};
    if (::tcgetattr(slave.get(), &settings) < 0) {
        throwErrno("tcgetattr");
    }
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, B9600);
    ::cfsetospeed(&settings, B9600);
    if (::tcsetattr(slave.get(), TCSANOW, &settings) < 0) {
        throwErrno("tcsetattr");
    }
}

// Speed codes are opaque constants on some platforms, so they are looked up instead of used as
// numbers. A code outside the table yields DefaultBaud.
int baudOf(speed_t speed) {
    static constexpr std::pair<speed_t, int> Rates[] = {
        {B300, 300},       {B600, 600},       {B1200, 1200},     {B2400, 2400},
        {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
        {B57600, 57600},   {B115200, 115200}, {B230400, 230400},
#ifdef B460800
        {B460800, 460800},
#endif
#ifdef B921600
        {B921600, 921600},
#endif
    };
    for (const auto& [code, baud] : Rates) {
        if (code == speed) {
            return baud;
        }
    }
    return DefaultBaud;
}

int pollTimeout(std::optional<std::chrono::steady_clock::time_point> deadline,
                std::chrono::steady_clock::time_point now) {
    // Without a deadline, poll() waits until a descriptor is ready; a deadline already reached
    // gives 0, which checks the descriptors without sleeping. A deadline 1.2 ms away becomes 2.
    if (!deadline) {
        return -1;
    }
    if (*deadline <= now) {
        return 0;
    }
    // Rounded up, so that the thread never wakes before the deadline and polls again at once.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*deadline - now).count());
}

} // namespace

// m_slave is built from m_settings, not from the moved-from parameter, which relies on m_settings
// being declared first in the class.
PtySensor::PtySensor(PtySensorSettings settings)
    : m_settings(std::move(settings))
    , m_slave(m_settings.slave, Clock::now()) {
    m_master.reset(::posix_openpt(O_RDWR | O_NOCTTY));
    if (!m_master.isOpen()) {
        throwErrno("posix_openpt");
    }
    // The slave side can be opened by makeRaw() only after access has been granted and the lock
    // removed.
    if (::grantpt(m_master.get()) < 0 || ::unlockpt(m_master.get()) < 0) {
        throwErrno("grantpt");
    }
    setFlags(m_master.get());
    m_slavePath = slaveName(m_master.get());
    makeRaw(m_slavePath);

    std::array<int, 2> pipe{};
    if (::pipe(pipe.data()) < 0) {
        throwErrno("pipe");
    }
    m_wakeRead.reset(pipe[0]);
    m_wakeWrite.reset(pipe[1]);
    setFlags(m_wakeRead.get());
    setFlags(m_wakeWrite.get());

    // Started last, because run() uses the descriptors and the slave from its first round.
    m_thread = std::thread([this] { run(); });
}

PtySensor::~PtySensor() {
    stop();
}

// A second call finds no joinable thread and returns, so the destructor may follow an explicit
// stop(). It must not be called from the trace callback, which runs on the very thread being
// joined.
void PtySensor::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    // The flag is set before the wake-up, so the thread sees it when poll() returns. If the thread
    // is not in poll() yet, the byte waits in the pipe and ends the next poll() at once.
    m_stopping = true;
    wake();
    m_thread.join();
    // Closed after the join, since the thread polls and reads these descriptors until it ends.
    m_master.reset();
    m_wakeRead.reset();
    m_wakeWrite.reset();
}

std::uint8_t PtySensor::address() const {
    const std::lock_guard lock(m_mutex);
    return m_slave.address();
}

RegisterValues PtySensor::registers() const {
    const std::lock_guard lock(m_mutex);
    return m_slave.registers(Clock::now());
}

void PtySensor::setRegister(Register reg, std::uint16_t value) {
    {
        const std::lock_guard lock(m_mutex);
        m_slave.setRegister(reg, value, Clock::now());
    }
    // A new mode or wake time can move the next upload, while the thread may be asleep until the
    // old deadline. Waking it after the lock is released lets it proceed without waiting for this
    // caller.
    wake();
}

Faults PtySensor::faults() const {
    const std::lock_guard lock(m_mutex);
    return m_slave.faults();
}

void PtySensor::setFaults(const Faults& faults) {
    {
        const std::lock_guard lock(m_mutex);
        m_slave.setFaults(faults);
    }
    wake();
}

// The bytes wait in m_injected until the next round of run() queues them behind frames already
// outgoing. They bypass the Slave, so its reply faults do not alter them.
void PtySensor::inject(std::vector<std::uint8_t> bytes) {
    {
        const std::lock_guard lock(m_mutex);
        m_injected.push_back(std::move(bytes));
    }
    wake();
}

void PtySensor::wake() {
    if (m_wakeWrite.isOpen()) {
        const std::uint8_t byte = 1;
        // A full pipe already holds a wake-up, so a failed write loses nothing.
        [[maybe_unused]] const auto written = ::write(m_wakeWrite.get(), &byte, 1);
    }
}

void PtySensor::run() {
    while (!m_stopping) {
        const Clock::time_point now = Clock::now();
        collectTimedFrames(now);
        writeDue(now);

        // Kept for the whole round, because m_hungUp may change below while the handling must
        // match what poll() was given.
        const bool watchMaster = !m_hungUp;
        std::optional<Clock::time_point> deadline = nextWake();
        if (m_hungUp) {
            const Clock::time_point retry = now + HangupRetry;
            deadline = deadline ? std::min(*deadline, retry) : retry;
        }
        short masterEvents = POLLIN;
        // POLLOUT is requested only after a blocked write; a line with room is always writable and
        // would end each poll() at once.
        if (m_writeBlocked) {
            masterEvents |= POLLOUT;
        }
        // The pipe comes first, so that a count of 1 leaves the master out. Clearing its events
        // would not do, as poll() reports a hang-up whether or not it was asked for.
        std::array<pollfd, 2> fds{pollfd{m_wakeRead.get(), POLLIN, 0},
                                  pollfd{m_master.get(), masterEvents, 0}};
        const int ready = ::poll(fds.data(), watchMaster ? 2 : 1, pollTimeout(deadline, now));
        if (ready < 0) {
            if (errno != EINTR) {
                std::this_thread::sleep_for(HangupRetry); // never spin on a failing poll
            }
            continue;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            std::array<std::uint8_t, 64> drain{};
            // Several wake-ups may have piled up; they are emptied together, and the non-blocking
            // read ends the loop.
            while (::read(m_wakeRead.get(), drain.data(), drain.size()) > 0) {
            }
        }
        if (!watchMaster) {
            m_hungUp = false; // look at the master again on the next round
            continue;
        }
        const short events = fds[1].revents;
        if ((events & POLLOUT) != 0) {
            m_writeBlocked = false;
        }
        // Input goes before a hang-up reported with it, so that bytes sent just before the tool
        // closed the line are still read. A lasting hang-up shows again on the next round.
        if ((events & POLLIN) != 0) {
            takeInput(Clock::now());
        } else if ((events & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            m_hungUp = true;
        }
        if (m_hungUp) {
            // Nobody can hear it; a real line loses these bytes too.
            m_outgoing.clear();
            m_writeBlocked = false;
        }
    }
}

void PtySensor::takeInput(Clock::time_point now) {
    std::array<std::uint8_t, ReadChunk> buffer{};
    const ssize_t count = ::read(m_master.get(), buffer.data(), buffer.size());
    if (count <= 0) {
        // EIO: the last holder of the slave side closed it.
        if (count == 0 || (errno != EAGAIN && errno != EINTR)) {
            m_hungUp = true;
        }
        return;
    }
    const auto chunk = std::span<const std::uint8_t>(buffer).first(static_cast<std::size_t>(count));
    // Called without m_mutex held, so the callback may use members such as registers() that lock
    // it.
    if (m_settings.trace) {
        m_settings.trace(Direction::Received, chunk);
    }
    std::vector<Bytes> replies;
    std::chrono::milliseconds delay{};
    {
        const std::lock_guard lock(m_mutex);
        // The rate is refreshed before the bytes are handed over, because the slave discards input
        // at a rate other than its own and measures silence by it.
        m_slave.setBaud(lineBaud());
        replies = m_slave.receive(chunk, now);
        delay = m_slave.faults().replyDelay;
    }
    queue(std::move(replies), now + delay);
}

void PtySensor::collectTimedFrames(Clock::time_point now) {
    std::vector<Bytes> frames;
    {
        const std::lock_guard lock(m_mutex);
        m_slave.setBaud(lineBaud());
        // Timed frames go ahead of injected ones, and both are due now: the reply delay applies to
        // what takeInput() queues.
        frames = m_slave.advance(now);
        std::move(m_injected.begin(), m_injected.end(), std::back_inserter(frames));
        m_injected.clear();
    }
    queue(std::move(frames), now);
}

void PtySensor::queue(std::vector<Bytes> frames, Clock::time_point due) {
    for (Bytes& frame : frames) {
        // inject() can supply an empty vector, which would lead to a write of zero bytes.
        if (!frame.empty()) {
            m_outgoing.push_back(Outgoing{std::move(frame), 0, due});
        }
    }
}

void PtySensor::writeDue(Clock::time_point now) {
    const Clock::duration interval = byteInterval();
    while (!m_outgoing.empty() && !m_writeBlocked) {
        Outgoing& out = m_outgoing.front();
        // Frames leave in queue order, so one that is not due yet also holds back those behind it.
        if (out.due > now) {
            return;
        }
        std::size_t count = out.bytes.size() - out.sent;
        if (interval > Clock::duration::zero()) {
            // Every byte whose time has come, one interval after the one before it.
            const auto dueBytes = static_cast<std::size_t>((now - out.due) / interval) + 1;
            count = std::min(count, dueBytes);
        }
        const ssize_t written = ::write(m_master.get(), out.bytes.data() + out.sent, count);
        if (written < 0) {
            // A full line waits for POLLOUT. After an interruption the due time is still past, so
            // the next poll() does not sleep and the write is soon repeated.
            if (errno == EAGAIN || errno == EINTR) {
                m_writeBlocked = errno == EAGAIN;
                return;
            }
            // Another error drops this frame and tries the next one.
            m_outgoing.pop_front();
            continue;
        }
        const auto sent = static_cast<std::size_t>(written);
        // The whole frame is traced once, when its first bytes are accepted, even if pacing
        // spreads the rest over later rounds.
        if (out.sent == 0 && sent > 0 && m_settings.trace) {
            m_settings.trace(Direction::Sent, out.bytes);
        }
        out.sent += sent;
        // Counted from the old due time instead of now, so a late round catches up and the average
        // pace holds.
        out.due += static_cast<long>(sent) * interval;
        if (sent < count) {
            m_writeBlocked = true;
            return;
        }
        if (out.sent == out.bytes.size()) {
            const Clock::time_point lineFree = out.due;
            m_outgoing.pop_front();
            if (!m_outgoing.empty()) {
                // The next frame waits until the last byte of this one has had its full interval,
                // even if it was due earlier.
                m_outgoing.front().due = std::max(m_outgoing.front().due, lineFree);
            }
        }
    }
}

// Zero means that a frame is written in one piece. An unpaced line with a byte gap of 5 ms sends
// one byte per 5 ms; pacing adds the character time to that.
PtySensor::Clock::duration PtySensor::byteInterval() const {
    std::chrono::milliseconds gap{};
    {
        const std::lock_guard lock(m_mutex);
        gap = m_slave.faults().byteGap;
    }
    Clock::duration interval = gap;
    if (m_settings.paced) {
        interval += characterTime(lineBaud());
    }
    return interval;
}

std::optional<PtySensor::Clock::time_point> PtySensor::nextWake() const {
    std::optional<Clock::time_point> deadline;
    {
        const std::lock_guard lock(m_mutex);
        deadline = m_slave.nextDeadline();
    }
    // A blocked frame is left out: its due time has passed and would make poll() return at once
    // over and over. POLLOUT ends that wait instead.
    if (!m_outgoing.empty() && !m_writeBlocked) {
        const Clock::time_point due = m_outgoing.front().due;
        deadline = deadline ? std::min(*deadline, due) : due;
    }
    return deadline;
}

int PtySensor::lineBaud() const {
    // The master reports the settings the tool made on the slave side.
    termios settings{};
    if (::tcgetattr(m_master.get(), &settings) < 0) {
        return DefaultBaud;
    }
    return baudOf(::cfgetospeed(&settings));
}

} // namespace kv7000::sensor
