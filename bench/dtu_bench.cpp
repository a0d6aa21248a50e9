// The DTU listener under many DTUs: N DTUs (default 1000) call the tool's listener on loopback at
// once, register and send a heartbeat each every interval; then a few more call one after
// another into the loaded listener. Measured: the time from a DTU's call to its entry (the
// listener's registration, which gives it its port, in the same turn of the event loop), the
// resident memory per connection, and the CPU of the listener's thread per heartbeat and as a
// share of one core. The DTUs are plain POSIX sockets on a thread of their own, whose CPU is not
// counted.
// Usage: dtu_bench [DTUS] [SECONDS] [HEARTBEAT_MS]   (defaults 1000, 20, 1000)
#include "bench_support.h"
#include "qt/dtu_listener.h"
#include "qt/port_map.h"
#include "qt/tool_port.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace kv7000;
using namespace kv7000::bench;
using namespace std::chrono_literals;

constexpr int LateCallers = 100;
constexpr auto LateCallGap = 20ms;
constexpr char Heartbeat[] = "ping";
// The places in the interval the DTUs' heartbeats are spread over.
constexpr long Places = 1000;

double threadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Resident memory of this process in KiB, from /proc/self/status.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

bool raiseFileLimit(rlim_t wanted) {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return false;
    }
    if (limit.rlim_cur >= wanted) {
        return true;
    }
    limit.rlim_cur = std::min(wanted, limit.rlim_max);
    return setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= wanted;
}

std::string identityOf(int index) {
    char text[16];
    std::snprintf(text, sizeof text, "DTU%05d", index);
    return text;
}

// The DTUs: each a non-blocking socket that calls, sends its registration once connected, and
// then its heartbeat every interval, the DTUs spread evenly over it.
class Dtus {
public:
    Dtus(std::uint16_t port, std::chrono::milliseconds interval)
        : m_port(port)
        , m_interval(interval) {}
    ~Dtus() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
        for (const Dtu& dtu : m_dtus) {
            ::close(dtu.fd);
        }
    }
    Dtus(const Dtus&) = delete;
    Dtus& operator=(const Dtus&) = delete;

    // `burst` DTUs call at once, then `late` more one every `gap`.
    void start(int burst, int late, std::chrono::milliseconds gap) {
        m_thread = std::thread([this, burst, late, gap] { run(burst, late, gap); });
    }
    // When each DTU began to call, by identity.
    std::map<std::string, Clock::time_point> calls() const {
        const std::lock_guard lock(m_mutex);
        return m_calls;
    }
    int failed() const { return m_failed; }
    std::uint64_t heartbeatsSent() const { return m_heartbeats; }

private:
    struct Dtu {
        int fd = -1;
        std::string identity;
        bool connected = false;
        Clock::time_point nextHeartbeat;
    };

    void call(int index) {
        Dtu dtu;
        dtu.identity = identityOf(index);
        dtu.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (dtu.fd < 0) {
            ++m_failed;
            return;
        }
        const int on = 1;
        ::setsockopt(dtu.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(m_port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        {
            const std::lock_guard lock(m_mutex);
            m_calls[dtu.identity] = Clock::now();
        }
        if (::connect(dtu.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
            errno != EINPROGRESS) {
            ::close(dtu.fd);
            ++m_failed;
            return;
        }
        m_dtus.push_back(std::move(dtu));
    }

    // Sends the registrations of the DTUs whose connection is up.
    void finishCalls() {
        std::vector<pollfd> waiting;
        std::vector<Dtu*> dtus;
        for (Dtu& dtu : m_dtus) {
            if (!dtu.connected) {
                waiting.push_back({dtu.fd, POLLOUT, 0});
                dtus.push_back(&dtu);
            }
        }
        if (waiting.empty() || ::poll(waiting.data(), waiting.size(), 1) <= 0) {
            return;
        }
        for (std::size_t i = 0; i < waiting.size(); ++i) {
            if ((waiting[i].revents & (POLLOUT | POLLERR | POLLHUP)) == 0) {
                continue;
            }
            Dtu& dtu = *dtus[i];
            int error = 0;
            socklen_t length = sizeof error;
            ::getsockopt(dtu.fd, SOL_SOCKET, SO_ERROR, &error, &length);
            dtu.connected = true;
            if (error != 0 ||
                ::send(dtu.fd, dtu.identity.data(), dtu.identity.size(), MSG_NOSIGNAL) < 0) {
                ++m_failed;
                continue;
            }
            // Its heartbeats start at its own place in the interval, the DTUs spread evenly.
            const auto index = static_cast<long>(&dtu - m_dtus.data());
            const auto place = m_interval * (index % Places) / Places;
            dtu.nextHeartbeat = Clock::now() + place;
        }
    }

    void sendHeartbeats() {
        const auto now = Clock::now();
        for (Dtu& dtu : m_dtus) {
            if (dtu.connected && dtu.nextHeartbeat <= now) {
                if (::send(dtu.fd, Heartbeat, sizeof Heartbeat - 1, MSG_NOSIGNAL) > 0) {
                    ++m_heartbeats;
                }
                dtu.nextHeartbeat += m_interval;
            }
        }
    }

    void run(int burst, int late, std::chrono::milliseconds gap) {
        for (int i = 0; i < burst; ++i) {
            call(i);
        }
        auto nextLate = Clock::now() + 3s;
        int called = 0;
        while (!m_stop) {
            if (called < late && Clock::now() >= nextLate && m_lateAllowed) {
                call(burst + called);
                ++called;
                nextLate = Clock::now() + gap;
            }
            finishCalls();
            sendHeartbeats();
            std::this_thread::sleep_for(1ms);
        }
    }

public:
    // The late callers wait for this.
    std::atomic<bool> m_lateAllowed{false};

private:
    std::uint16_t m_port;
    std::chrono::milliseconds m_interval;
    std::vector<Dtu> m_dtus;
    mutable std::mutex m_mutex;
    std::map<std::string, Clock::time_point> m_calls;
    std::atomic<int> m_failed{0};
    std::atomic<std::uint64_t> m_heartbeats{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// Runs the event loop for `time`, or until `done` holds when given (checked every 10 ms); whether
// it holds. The loop sleeps while nothing comes, so its own cost is the events'.
bool runFor(std::chrono::milliseconds time, const std::function<bool()>& done = {}) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    QTimer check;
    if (done) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) {
                loop.quit();
            }
        });
        check.start(10);
    }
    loop.exec();
    return !done || done();
}

std::vector<double> latenciesMs(const std::map<std::string, Clock::time_point>& calls,
                                const std::map<std::string, Clock::time_point>& entries, int from,
                                int to) {
    std::vector<double> ms;
    for (int i = from; i < to; ++i) {
        const auto call = calls.find(identityOf(i));
        const auto entry = entries.find(identityOf(i));
        if (call != calls.end() && entry != entries.end()) {
            ms.push_back(
                std::chrono::duration<double, std::milli>(entry->second - call->second).count());
        }
    }
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const int count = arguments.size() > 0 ? arguments.at(0).toInt() : 1000;
    const int seconds = arguments.size() > 1 ? arguments.at(1).toInt() : 20;
    const auto interval =
        std::chrono::milliseconds(arguments.size() > 2 ? arguments.at(2).toInt() : 1000);
    if (count < 1 || seconds < 1 || interval.count() < 1) {
        std::fprintf(stderr, "usage: dtu_bench [DTUS] [SECONDS] [HEARTBEAT_MS]\n");
        return 2;
    }
    // Both ends of every connection are in this process, and the late callers come on top.
    const auto descriptors = static_cast<rlim_t>(2 * (count + LateCallers) + 64);
    if (!raiseFileLimit(descriptors)) {
        std::fprintf(stderr, "cannot raise the open file limit to %lu\n",
                     static_cast<unsigned long>(descriptors));
        return 1;
    }

    const long residentBefore = residentKiB();
    DtuListener listener;
    DtuRules rules;
    rules.heartbeat = {'p', 'i', 'n', 'g'};
    listener.setRules(rules);
    DtuLimits limits;
    limits.maxConnections = count + LateCallers;
    listener.setLimits(limits);
    ToolPort port(PortMap{});
    port.setDtuListener(&listener);
    std::map<std::string, Clock::time_point> entries;
    QObject::connect(&listener, &DtuListener::dtuRegistered, [&entries](const QString& identity) {
        entries[identity.toStdString()] = Clock::now();
    });
    QString error;
    if (!listener.start(QHostAddress::LocalHost, 0, &error)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        return 1;
    }

    Dtus dtus(listener.port(), interval);
    dtus.start(count, LateCallers, LateCallGap);
    const bool allIn =
        runFor(60s, [&] { return entries.size() >= static_cast<std::size_t>(count); });
    const auto calls = dtus.calls();
    const auto burst = spreadOf(latenciesMs(calls, entries, 0, count));
    const std::size_t burstIn = entries.size();
    std::vector<double> burstAll = latenciesMs(calls, entries, 0, count);
    const double burstMax =
        burstAll.empty() ? 0.0 : *std::max_element(burstAll.begin(), burstAll.end());
    const long residentConnected = residentKiB();

    // Each DTU's heartbeats begin at its place in the interval, so the rate is even from the
    // start; the last registrations settle first.
    runFor(1s);
    const auto heartbeatsBefore = [&listener] {
        std::uint64_t sum = 0;
        for (const DtuStatus& dtu : listener.dtus()) {
            sum += dtu.heartbeats;
        }
        return sum;
    };
    const std::uint64_t counted = heartbeatsBefore();
    const double cpuBefore = threadCpuSeconds();
    const auto wallBefore = Clock::now();
    runFor(std::chrono::seconds(seconds));
    const double cpu = threadCpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    const std::uint64_t heartbeats = heartbeatsBefore() - counted;
    const long residentAfter = residentKiB();

    // A few more call one after another into the loaded listener.
    dtus.m_lateAllowed = true;
    runFor(3s + LateCallGap * LateCallers + 5s,
           [&] { return entries.size() >= static_cast<std::size_t>(count + LateCallers); });
    const auto late = spreadOf(latenciesMs(dtus.calls(), entries, count, count + LateCallers));

    std::printf("DTU listener: %d DTUs calling at once on loopback, heartbeat every %lld ms, "
                "%d s measured; then %d more calling one every %lld ms\n",
                count, static_cast<long long>(interval.count()), seconds, LateCallers,
                static_cast<long long>(LateCallGap.count()));
    std::printf("%s\n\n", machineLine().c_str());
    std::printf("| measure | figure |\n|---|---|\n");
    std::printf("| DTUs registered of the burst | %zu of %d%s (%d calls failed) |\n", burstIn,
                count, allIn ? "" : " **not all within 60 s**", dtus.failed());
    std::printf("| call to entry, burst of %d: median / p99 / max | %s / %s / %s ms |\n", count,
                fixed(burst.median, 1).c_str(), fixed(burst.p99, 1).c_str(),
                fixed(burstMax, 1).c_str());
    std::printf("| call to entry, one at a time into the loaded listener: median / p99 | %s / %s "
                "ms |\n",
                fixed(late.median, 2).c_str(), fixed(late.p99, 2).c_str());
    std::printf("| resident memory: before listening / %d connected / after %d s | %.1f / %.1f / "
                "%.1f MB |\n",
                count, seconds, static_cast<double>(residentBefore) / 1024.0,
                static_cast<double>(residentConnected) / 1024.0,
                static_cast<double>(residentAfter) / 1024.0);
    std::printf("| resident memory per connection | %s KB |\n",
                fixed(static_cast<double>(residentAfter - residentBefore) / count, 1).c_str());
    std::printf("| heartbeats taken / sent meanwhile | %llu / about %llu |\n",
                static_cast<unsigned long long>(heartbeats),
                static_cast<unsigned long long>(static_cast<double>(count) * wall * 1000.0 /
                                                static_cast<double>(interval.count())));
    std::printf(
        "| listener's CPU per heartbeat | %s µs |\n",
        fixed(heartbeats == 0 ? 0.0 : cpu * 1e6 / static_cast<double>(heartbeats), 1).c_str());
    std::printf("| listener's CPU share of one core | %s %% |\n",
                fixed(100.0 * cpu / wall, 2).c_str());
    std::printf("| the same at one heartbeat a minute per DTU (per heartbeat x %d / 60 s) | %s %% "
                "|\n",
                count,
                fixed(heartbeats == 0
                          ? 0.0
                          : 100.0 * (cpu / static_cast<double>(heartbeats)) * count / 60.0,
                      3)
                    .c_str());
    return allIn ? 0 : 1;
}
