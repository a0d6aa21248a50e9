# The Qt layer: presents the window model, adapts QSerialPort, and the kv7000-tool program.
find_package(Qt6 6.2 REQUIRED COMPONENTS Core SerialPort Widgets)

add_library(kv7000_qt STATIC
    serial/port_map.cpp
    serial/qt_serial_port.cpp
    shell/main_window.cpp
    shell/main_window.ui
    shell/slash_line.cpp
    shell/window_binder.cpp
    app/command_line.cpp
    app/operator_script.cpp
    app/qt_message_outlet.cpp
    app/qt_script_host.cpp
    app/timer2_driver.cpp
    app/tool_window.cpp
    app/virtual_sensor.cpp
    app/resources/kv7000_tool.qrc
)
set_target_properties(kv7000_qt PROPERTIES AUTOMOC ON AUTOUIC ON AUTORCC ON)
target_link_libraries(kv7000_qt PUBLIC kv7000_core Qt6::Core Qt6::SerialPort Qt6::Widgets)
if(NOT WIN32)
    target_link_libraries(kv7000_qt PRIVATE kv7000_sensor)
    target_compile_definitions(kv7000_qt PRIVATE KV7000_HAS_PTY_SENSOR)
endif()

add_executable(kv7000-tool app/main.cpp)
target_link_libraries(kv7000-tool PRIVATE kv7000_qt)
target_compile_definitions(kv7000-tool PRIVATE KV7000_VERSION="${PROJECT_VERSION}")
install(TARGETS kv7000-tool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The picture of the window in the README (scripts/screenshot.sh); not installed.
add_executable(kv7000-screenshot app/screenshot.cpp)
target_link_libraries(kv7000-screenshot PRIVATE kv7000_qt)

# The desktop entry and the application icon, where desktops look for them.
if(UNIX AND NOT APPLE)
    install(FILES app/resources/kv7000-tool.desktop
            DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    foreach(size 48 256)
        install(FILES app/resources/kv7000-tool-${size}.png
                DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
                RENAME kv7000-tool.png)
    endforeach()
endif()
