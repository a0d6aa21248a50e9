// The smallest libmodbus master that polls a sensor: a read of 7 holding registers of station 1
// at 9600 baud, 8N1, every INTERVAL milliseconds on an absolute schedule, until it is ended. One
// of the contenders of load_bench.
//
//   libmodbus_poll DEVICE [INTERVAL]      (50 ms unless given)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <modbus.h>

namespace {

constexpr int Baud = 9600;
constexpr int Station = 1;
constexpr int Registers = 7;
constexpr long NanosPerMilli = 1000000;
constexpr long NanosPerSecond = 1000000000;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: libmodbus_poll DEVICE [INTERVAL]\n", stderr);
        return 2;
    }
    const long intervalMs = argc > 2 ? std::atol(argv[2]) : 50;
    modbus_t* context = modbus_new_rtu(argv[1], Baud, 'N', 8, 1);
    if (context == nullptr || modbus_set_slave(context, Station) != 0 ||
        modbus_connect(context) != 0) {
        std::fprintf(stderr, "libmodbus_poll: cannot open %s\n", argv[1]);
        return 1;
    }
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        std::uint16_t values[Registers] = {};
        modbus_read_registers(context, 0, Registers, values);
        next.tv_nsec += intervalMs * NanosPerMilli;
        while (next.tv_nsec >= NanosPerSecond) {
            next.tv_nsec -= NanosPerSecond;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
}
