#!/usr/bin/python3
"""A Modbus RTU server built on pymodbus, a peer that no one here wrote.

Serves holding registers 0 to 0x0B00 as station 1 on a serial device, 8N1, until it is ended.
pymodbus frames, checks and answers every request; the peer adds only what the sensor's map
says: a setting written at 0x0A01 to 0x0A06 is read back at registers 2 to 7, and a request to
station 250 (every sensor answers it) reaches station 1, whose own address is in the reply.

    pymodbus_rtu_server.py DEVICE BAUD VALUE...   (VALUE i is register i)

Prints "ready" on its first line once the device is open.
"""

import asyncio
import sys

from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.server import StartAsyncSerialServer
from pymodbus.transaction import ModbusRtuFramer

REGISTER_COUNT = 0x0B01
FIRST_SETTING_ADDRESS = 0x0A01
SETTINGS = 6
FIRST_SETTING_REGISTER = 2
ANY_SENSOR_STATION = 250
OWN_STATION = 1


class SensorFramer(ModbusRtuFramer):
    """RTU framing that answers a request to station 250 with the station's own address."""

    def buildPacket(self, message):
        if message.unit_id == ANY_SENSOR_STATION:
            message.unit_id = OWN_STATION
        return super().buildPacket(message)


class SensorRegisters(ModbusSequentialDataBlock):
    """The holding registers, with the settings' write addresses mirrored where they are read."""

    def setValues(self, address, values):
        super().setValues(address, values)
        for i, value in enumerate(values):
            setting = address + i - FIRST_SETTING_ADDRESS
            if 0 <= setting < SETTINGS:
                super().setValues(FIRST_SETTING_REGISTER + setting, [value])


async def serve(device, baud, values):
    registers = [0] * REGISTER_COUNT
    registers[: len(values)] = values
    # zero_mode: register N is address N on the wire, as the sensor numbers them.
    station = ModbusSlaveContext(hr=SensorRegisters(0, registers), zero_mode=True)
    context = ModbusServerContext(slaves={OWN_STATION: station, ANY_SENSOR_STATION: station}, single=False)
    server = await StartAsyncSerialServer(
        context=context,
        framer=SensorFramer,
        port=device,
        baudrate=baud,
        bytesize=8,
        parity="N",
        stopbits=1,
        ignore_missing_slaves=True,
        defer_start=True,
    )
    await server.start()
    if server.transport is None:
        sys.exit(f"cannot open {device}")
    print("ready", flush=True)
    await server.serve_forever()


def main():
    if len(sys.argv) < 3:
        sys.exit(f"usage: {sys.argv[0]} DEVICE BAUD VALUE...")
    asyncio.run(serve(sys.argv[1], int(sys.argv[2]), [int(v) for v in sys.argv[3:]]))


if __name__ == "__main__":
    main()
