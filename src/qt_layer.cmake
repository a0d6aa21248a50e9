# The Qt layer: presents the window model, adapts QSerialPort, and the kv7000-tool program.
find_package(Qt6 6.2 REQUIRED COMPONENTS Core SerialPort)

add_library(kv7000_qt STATIC
    serial/port_map.cpp
    serial/qt_serial_port.cpp
    app/command_line.cpp
    app/operator_script.cpp
    app/qt_script_host.cpp
    app/timer2_driver.cpp
    app/virtual_sensor.cpp
)
set_target_properties(kv7000_qt PROPERTIES AUTOMOC ON)
target_link_libraries(kv7000_qt PUBLIC kv7000_core Qt6::Core Qt6::SerialPort)
if(NOT WIN32)
    target_link_libraries(kv7000_qt PRIVATE kv7000_sensor)
    target_compile_definitions(kv7000_qt PRIVATE KV7000_HAS_PTY_SENSOR)
endif()

add_executable(kv7000-tool app/main.cpp)
target_link_libraries(kv7000-tool PRIVATE kv7000_qt)
target_compile_definitions(kv7000-tool PRIVATE KV7000_VERSION="${PROJECT_VERSION}")
install(TARGETS kv7000-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
