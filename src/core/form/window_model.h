#pragma once

#include "form/controls.h"
#include "monitor/wording.h"

#include <array>

namespace kv7000 {

// Every control that a handler reads or writes, named as the control, with its content as the
// window defines it (before start-up).
struct WindowModel {
    WindowModel();

    ListControl Combo1;
    ListControl Combo2;
    // Display only: the line format is fixed and these lists are never read.
    ListControl Combo3{{translatable("core", "无校验")}, translatable("core", "无校验")};
    ListControl Combo4{{"8"}, "8"};
    ListControl Combo5{{"1"}, "1"};

    TextField txtStationID{"2"};
    TextField txtFunID{"3"};
    TextField txtStartID{"0"};
    TextField txtDataLength{"8"};
    TextField txtTimerSet{"1000"};
    std::array<TextField, 8> txtValue;
    std::array<TextField, 2> txtSetID{TextField{"1"}, TextField{"1"}};
    TextField txtCommand;
    TextField txtState;

    Label lblCounter{"0"};
    Label lblErrCounter{"0"};

    Indicator indicator;
    TimerModel Timer2;
};

} // namespace kv7000
