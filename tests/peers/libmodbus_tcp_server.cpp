// A Modbus TCP server built on libmodbus, a peer that no one here wrote: it serves holding
// registers 0 to 0x0B00 on 127.0.0.1 to one client at a time, under any unit id, until it is
// ended.
//   libmodbus_tcp_server PORT VALUE...   (PORT 0: a free one; VALUE i is register i)
// Prints "ready PORT" on its first line once it listens.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// Up to the address register, so that the sensor's writes land.
constexpr int RegisterCount = 0x0B01;

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PORT VALUE...\n", argv[0]);
        return 2;
    }
    modbus_t* context = modbus_new_tcp("127.0.0.1", std::atoi(argv[1]));
    const int listener = context == nullptr ? -1 : modbus_tcp_listen(context, 1);
    if (listener == -1) {
        std::fprintf(stderr, "cannot listen: %s\n", modbus_strerror(errno));
        return 1;
    }
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, RegisterCount, 0);
    for (int i = 2; i < argc && i - 2 < RegisterCount; ++i) {
        mapping->tab_registers[i - 2] = static_cast<std::uint16_t>(std::atoi(argv[i]));
    }
    std::printf("ready %u\n", static_cast<unsigned>(ntohs(address.sin_port)));
    std::fflush(stdout);

    int server = listener;
    std::vector<std::uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
    while (true) {
        if (modbus_tcp_accept(context, &server) == -1) {
            break;
        }
        while (true) {
            const int received = modbus_receive(context, query.data());
            if (received > 0) {
                modbus_reply(context, query.data(), received, mapping);
            } else if (received == -1) {
                break; // the client went away: wait for the next one
            }
        }
        modbus_close(context);
        server = listener;
    }
    modbus_mapping_free(mapping);
    modbus_free(context);
    close(listener);
    return 0;
}
