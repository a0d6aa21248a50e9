// A Modbus RTU slave built on libmodbus, a peer that no one here wrote: it serves holding
// registers at station 1 on DEVICE until it is ended.
//   libmodbus_slave DEVICE BAUD VALUE...   (VALUE i is register i)
// Prints "ready" on its first line once it listens.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <modbus.h>
#include <vector>

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s DEVICE BAUD VALUE...\n", argv[0]);
        return 2;
    }
    std::vector<int> values;
    for (int i = 3; i < argc; ++i) {
        values.push_back(std::atoi(argv[i]));
    }
    modbus_t* context = modbus_new_rtu(argv[1], std::atoi(argv[2]), 'N', 8, 1);
    if (context == nullptr || modbus_set_slave(context, 1) == -1 || modbus_connect(context) == -1) {
        std::fprintf(stderr, "cannot listen on %s: %s\n", argv[1], modbus_strerror(errno));
        return 1;
    }
    modbus_mapping_t* mapping = modbus_mapping_new(0, 0, static_cast<int>(values.size()), 0);
    for (std::size_t i = 0; i < values.size(); ++i) {
        mapping->tab_registers[i] = static_cast<std::uint16_t>(values[i]);
    }
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<std::uint8_t> query(MODBUS_RTU_MAX_ADU_LENGTH);
    while (true) {
        const int length = modbus_receive(context, query.data());
        if (length > 0) {
            modbus_reply(context, query.data(), length, mapping);
        } else if (length == -1 && errno == EBADF) {
            break;
        }
    }
    modbus_mapping_free(mapping);
    modbus_close(context);
    modbus_free(context);
    return 0;
}
