<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>ToolWindow</name>
    <message>
        <source>保存通讯记录...</source>
        <translation>Save traffic log...</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>通讯记录</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>设置...</source>
        <translation>Settings...</translation>
    </message>
    <message>
        <source>关于</source>
        <translation>About</translation>
    </message>
    <message>
        <source>没有串口设备</source>
        <translation>No serial devices</translation>
    </message>
    <message>
        <source>&lt;b&gt;%1&lt;/b&gt; %2&lt;br&gt;KV7000 传感器服务工具 (Modbus RTU)&lt;br&gt;许可证: GPL-3.0-or-later&lt;br&gt;&lt;br&gt;&lt;b&gt;端口&lt;/b&gt;&lt;br&gt;%3</source>
        <translation>&lt;b&gt;%1&lt;/b&gt; %2&lt;br&gt;Service tool for KV7000 sensors (Modbus RTU)&lt;br&gt;Licence: GPL-3.0-or-later&lt;br&gt;&lt;br&gt;&lt;b&gt;Ports&lt;/b&gt;&lt;br&gt;%3</translation>
    </message>
    <message>
        <source>无设备</source>
        <translation>no device</translation>
    </message>
    <message>
        <source>COM%1 → %2 · 未打开</source>
        <translation>COM%1 → %2 · closed</translation>
    </message>
    <message>
        <source>
往返 最小 %1 ms · 中位 %2 ms · 最大 %3 ms</source>
        <translation>
round trip min %1 ms · median %2 ms · max %3 ms</translation>
    </message>
    <message>
        <source>记录数据到 CSV...</source>
        <translation>Log values to CSV...</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>记录数据到 CSV</source>
        <translation>Log values to CSV</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>语言 / Language</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>Chinese</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>下次启动工具时使用所选语言。</source>
        <translation>The tool shows the chosen language from its next start.</translation>
    </message>
    <message>
        <source>操作员取消</source>
        <translation>Cancelled by the operator</translation>
    </message>
    <message>
        <source>查找传感器...</source>
        <translation>Find Sensor...</translation>
    </message>
    <message>
        <source>等待休眠传感器唤醒</source>
        <translation>Wait for a Sleeping Sensor to Wake</translation>
    </message>
    <message>
        <source>已确认</source>
        <translation>confirmed</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>exception</translation>
    </message>
    <message>
        <source>回显不符</source>
        <translation>echo mismatch</translation>
    </message>
    <message>
        <source>已过期</source>
        <translation>expired</translation>
    </message>
    <message>
        <source>已取消</source>
        <translation>cancelled</translation>
    </message>
    <message>
        <source>唤醒请求%1: %2</source>
        <translation>Waiting request %1: %2</translation>
    </message>
    <message>
        <source>取消 %1 (%2 s, 第 %3 次)</source>
        <translation>Cancel %1 (%2 s, try %3)</translation>
    </message>
    <message>
        <source>等待唤醒 · %1 个请求 · %2 s</source>
        <translation>Waiting for wake-up · %1 request(s) · %2 s</translation>
    </message>
    <message>
        <source>%1 · %2 s · 第 %3 次 · %4
</source>
        <translation>%1 · %2 s · try %3 · %4
</translation>
    </message>
    <message>
        <source>发送中</source>
        <translation>sending</translation>
    </message>
    <message>
        <source>等待</source>
        <translation>waiting</translation>
    </message>
    <message>
        <source>%1 个%2 </source>
        <translation>%1 %2 </translation>
    </message>
    <message>
        <source>唤醒请求: %1</source>
        <translation>Waiting requests: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n 个请求在等待传感器唤醒。退出会取消它们。仍要退出吗？</source>
        <translation>
            <numerusform>%n request waits for the sensor to wake. Quitting cancels it. Quit anyway?</numerusform>
            <numerusform>%n requests wait for the sensor to wake. Quitting cancels them. Quit anyway?</numerusform>
        </translation>
    </message>
    <message>
        <source>工具已关闭</source>
        <translation>the tool closed</translation>
    </message>
    <message>
        <source>网络端口...</source>
        <translation>Network ports...</translation>
    </message>
    <message>
        <source>查找传感器</source>
        <translation>Find Sensor</translation>
    </message>
    <message>
        <source>%1 个请求在 COM%2 上等待传感器唤醒。在这个端口上查找会取消它们。
仍然查找吗?</source>
        <translation>%1 requests on COM%2 wait for the sensor to wake. Searching this port cancels them.
Search all the same?</translation>
    </message>
    <message>
        <source>为查找传感器取消</source>
        <translation>cancelled for a search for sensors</translation>
    </message>
    <message>
        <source>保存配置方案...</source>
        <translation>Save profile...</translation>
    </message>
    <message>
        <source>批量配置...</source>
        <translation>Batch provisioning...</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设置无法保存到 %1: 所做的选择只在本次运行中有效。</source>
        <translation>The settings cannot be saved to %1: what was chosen holds for this run only.</translation>
    </message>
    <message>
        <source>%1 行未能写入 %2: %3</source>
        <translation>%1 rows could not be written to %2: %3</translation>
    </message>
    <message>
        <source>它是通讯记录 (--log) 的文件</source>
        <translation>it is the file of the exchange log (--log)</translation>
    </message>
    <message>
        <source>%1 写入失败</source>
        <translation>%1: writing fails</translation>
    </message>
    <message>
        <source>无法写入 %1: %2
未写入的行保留在内存中 (最多 %3 行), 可以写入时补写。</source>
        <translation>Cannot write %1: %2
The rows not written wait in memory (at most %3) and are written once the file takes them.</translation>
    </message>
    <message>
        <source>%1 已恢复写入</source>
        <translation>%1: written again</translation>
    </message>
    <message>
        <source>%1 又可以写入: 已补写等待的 %2 行。</source>
        <translation>%1 can be written again: the %2 rows that waited are written.</translation>
    </message>
    <message>
        <source>%1 已被删除</source>
        <translation>%1: removed</translation>
    </message>
    <message>
        <source>%1 在写入时被删除: 此后的行不会写入任何文件。</source>
        <translation>%1 was removed while it was written: the rows from now on reach no file.</translation>
    </message>
    <message>
        <source>DTU 接入...</source>
        <translation>DTU listener...</translation>
    </message>
</context>
<context>
    <name>core</name>
    <message>
        <source>带休眠功能KV7000系列传感器工具软件</source>
        <translation>KV7000 Series Sensor Tool (Sleep Mode)</translation>
    </message>
    <message>
        <source>无校验</source>
        <translation>None</translation>
    </message>
    <message>
        <source>你输入的原设备地址格式有误!</source>
        <translation>The present device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的目标设备地址格式有误!</source>
        <translation>The new device address you entered is not valid!</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250</source>
        <translation>Please give a valid device address, from 1 to 250</translation>
    </message>
    <message>
        <source>请指定正确的设备地址，正确值范围为1-250!</source>
        <translation>Please give a valid device address, from 1 to 250!</translation>
    </message>
    <message>
        <source>你输入的值有误，请输入0-9的数据，不能含字母！</source>
        <translation>The value you entered is not valid: enter digits 0-9, no letters!</translation>
    </message>
    <message>
        <source>你输入的值有误，换算后超出0到65535的范围!</source>
        <translation>The value you entered is not valid: scaled, it lies outside 0 to 65535!</translation>
    </message>
    <message>
        <source>值范围为：0.2到6.0，默认值1.0</source>
        <translation>The range coefficient must be from 0.2 to 6.0 (default 1.0).</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为0到10!</source>
        <translation>The value you entered is not valid: it must be from 0 to 10!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为0到65000!</source>
        <translation>The value you entered is not valid: it must be from 0 to 65000!</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为1到65000!</source>
        <translation>The value you entered is not valid: it must be from 1 to 65000!</translation>
    </message>
    <message>
        <source>请选择端口</source>
        <translation>Please choose a port</translation>
    </message>
    <message>
        <source>串口已打开或被占用！</source>
        <translation>The serial port is open already or held by another program!</translation>
    </message>
    <message>
        <source>出错提示</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>你输入的设备地址格式有误!</source>
        <translation>The device address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的功能码格式有误!</source>
        <translation>The function code you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误!</source>
        <translation>The register count you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的起始地址格式有误!</source>
        <translation>The start address you entered is not valid!</translation>
    </message>
    <message>
        <source>你输入的数据长度格式有误,正确的值应该为1-8!</source>
        <translation>The register count you entered is not valid: it must be from 1 to 8!</translation>
    </message>
    <message>
        <source>打开串口出错，请确定串口是否已被占用</source>
        <translation>The serial port is not open; check whether another program holds it</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为100-60000!</source>
        <translation>The interval you entered is not valid: it must be a number from 100 to 60000!</translation>
    </message>
    <message>
        <source>你输入的定时时长格式有误，应该为数字，值范围为50-60000!</source>
        <translation>The interval you entered is not valid: it must be a number from 50 to 60000!</translation>
    </message>
    <message>
        <source>非法功能</source>
        <translation>illegal function</translation>
    </message>
    <message>
        <source>非法数据地址</source>
        <translation>illegal data address</translation>
    </message>
    <message>
        <source>非法数据值</source>
        <translation>illegal data value</translation>
    </message>
    <message>
        <source>从站设备故障</source>
        <translation>server device failure</translation>
    </message>
    <message>
        <source>确认</source>
        <translation>acknowledge</translation>
    </message>
    <message>
        <source>从站设备忙</source>
        <translation>server device busy</translation>
    </message>
    <message>
        <source>存储奇偶性差错</source>
        <translation>memory parity error</translation>
    </message>
    <message>
        <source>不可用网关路径</source>
        <translation>gateway path unavailable</translation>
    </message>
    <message>
        <source>网关目标设备响应失败</source>
        <translation>gateway target device failed to respond</translation>
    </message>
    <message>
        <source>未知异常</source>
        <translation>unknown exception</translation>
    </message>
    <message>
        <source>量程系数</source>
        <translation>range coefficient</translation>
    </message>
    <message>
        <source>水分偏移量</source>
        <translation>moisture offset</translation>
    </message>
    <message>
        <source>休眠时间</source>
        <translation>sleep time</translation>
    </message>
    <message>
        <source>醒来时间</source>
        <translation>wake time</translation>
    </message>
    <message>
        <source>模式设置</source>
        <translation>mode</translation>
    </message>
    <message>
        <source>DA输出最小值</source>
        <translation>D/A output minimum</translation>
    </message>
    <message>
        <source>水分 %1 %</source>
        <translation>moisture %1 %</translation>
    </message>
    <message>
        <source>电压 %1 V</source>
        <translation>voltage %1 V</translation>
    </message>
    <message>
        <source>寄存器%1 = %2</source>
        <translation>register %1 = %2</translation>
    </message>
    <message>
        <source>写 站%1 寄存器0x%2 = %3</source>
        <translation>Write station %1 register 0x%2 = %3</translation>
    </message>
    <message>
        <source>写 站%1 %2 (寄存器0x%3) = %4</source>
        <translation>Write station %1 %2 (register 0x%3) = %4</translation>
    </message>
    <message>
        <source>写 站%1 %2 (寄存器0x%3) = %4 (%5)</source>
        <translation>Write station %1 %2 (register 0x%3) = %4 (%5)</translation>
    </message>
    <message>
        <source>异常 %1: %2</source>
        <translation>Exception %1: %2</translation>
    </message>
    <message>
        <source>地址 %1</source>
        <translation>address %1</translation>
    </message>
    <message>
        <source>回显 = %1</source>
        <translation>echo = %1</translation>
    </message>
    <message>
        <source>新地址 %1</source>
        <translation>new address %1</translation>
    </message>
    <message>
        <source>读 站%1 寄存器%2 起 %3 个</source>
        <translation>Read station %1, %3 registers from register %2</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>改地址 %1→%2</source>
        <translation>Change address %1→%2</translation>
    </message>
    <message>
        <source>其他请求 (%1 字节)</source>
        <translation>Other request (%1 bytes)</translation>
    </message>
    <message>
        <source>其他请求 站%1 功能码 0x%2</source>
        <translation>Other request, station %1, function 0x%2</translation>
    </message>
    <message>
        <source>回复 %1 字节</source>
        <translation>Reply %1 bytes</translation>
    </message>
    <message>
        <source>回复 %1 字节 · %2 ms</source>
        <translation>Reply %1 bytes · %2 ms</translation>
    </message>
    <message>
        <source>来自他站的回复</source>
        <translation>Reply from another station</translation>
    </message>
    <message>
        <source>来自站 %1 的回复</source>
        <translation>Reply from station %1</translation>
    </message>
    <message>
        <source>CRC 错误</source>
        <translation>CRC error</translation>
    </message>
    <message>
        <source>回复不完整 (%1 字节)</source>
        <translation>Reply cut short (%1 bytes)</translation>
    </message>
    <message>
        <source>回复不完整 (%1/%2 字节)</source>
        <translation>Reply cut short (%1/%2 bytes)</translation>
    </message>
    <message>
        <source>无回复 (超时 %1 ms)</source>
        <translation>No reply (timeout %1 ms)</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>上传 · %1</source>
        <translation>Upload · %1</translation>
    </message>
    <message>
        <source>噪声 %1 字节</source>
        <translation>Noise %1 bytes</translation>
    </message>
    <message>
        <source>已回复</source>
        <translation>Answered</translation>
    </message>
    <message>
        <source>异常</source>
        <translation>Exception</translation>
    </message>
    <message>
        <source>站号不符</source>
        <translation>Wrong station</translation>
    </message>
    <message>
        <source>不完整</source>
        <translation>Cut short</translation>
    </message>
    <message>
        <source>无回复</source>
        <translation>No reply</translation>
    </message>
    <message>
        <source>噪声</source>
        <translation>Noise</translation>
    </message>
    <message>
        <source>操作员取消</source>
        <translation>cancelled by the operator</translation>
    </message>
    <message>
        <source>等待已关闭</source>
        <translation>waiting turned off</translation>
    </message>
    <message>
        <source>被新的请求取代</source>
        <translation>replaced by a newer request</translation>
    </message>
    <message>
        <source>串口已关闭</source>
        <translation>port closed</translation>
    </message>
    <message>
        <source>已换端口</source>
        <translation>port changed</translation>
    </message>
    <message>
        <source>已换波特率</source>
        <translation>baud rate changed</translation>
    </message>
    <message>
        <source>水分 无数值</source>
        <translation>moisture no value</translation>
    </message>
    <message>
        <source>电压 无数值</source>
        <translation>voltage no value</translation>
    </message>
    <message>
        <source>迟到的回复 %1 字节 · %2 ms</source>
        <translation>late reply %1 bytes · %2 ms</translation>
    </message>
    <message>
        <source>迟到的回复</source>
        <translation>late reply</translation>
    </message>
    <message>
        <source>未知的网络类型，请用 tcp://、rfc2217:// 或 modbus-tcp://</source>
        <translation>unknown scheme; use tcp://, rfc2217:// or modbus-tcp://</translation>
    </message>
    <message>
        <source>网络端口的写法是 类型://主机:端口</source>
        <translation>a network port is written SCHEME://HOST:PORT</translation>
    </message>
    <message>
        <source>缺少主机名或地址</source>
        <translation>the host is empty</translation>
    </message>
    <message>
        <source>主机名含有不允许的字符</source>
        <translation>the host holds a character no host name has</translation>
    </message>
    <message>
        <source>IPv6 地址须写在方括号内，如 [2001:db8::1]:4001</source>
        <translation>an IPv6 address goes in brackets, as in [2001:db8::1]:4001</translation>
    </message>
    <message>
        <source>缺少端口号，如 :4001</source>
        <translation>the port number is missing, as in :4001</translation>
    </message>
    <message>
        <source>端口号须为数字</source>
        <translation>the port number is not a number</translation>
    </message>
    <message>
        <source>端口号须在 1 到 65535 之间</source>
        <translation>the port number must be from 1 to 65535</translation>
    </message>
    <message>
        <source>远端不支持串口控制 (RFC 2217)</source>
        <translation>the remote side offers no COM port control (RFC 2217)</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>baud rate</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>data bits</translation>
    </message>
    <message>
        <source>校验</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>窗体的波特率列表没有这个波特率, 不能使用</source>
        <translation>the form&apos;s baud list does not offer this rate: it cannot be used</translation>
    </message>
    <message>
        <source>传感器的值不能用设置按钮写入 (%1)</source>
        <translation>the sensor&apos;s value cannot be written by its set button (%1)</translation>
    </message>
    <message>
        <source>这是一个文件夹, 不是配置方案文件</source>
        <translation>this is a folder, not a profile</translation>
    </message>
    <message>
        <source>无法读取配置方案文件</source>
        <translation>the profile cannot be read</translation>
    </message>
    <message>
        <source>%1: 等待唤醒已结束, 传感器没有回复</source>
        <translation>%1: waiting for the wake ended without an answer</translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation>%1: %2</translation>
    </message>
    <message>
        <source>请求无法发送</source>
        <translation>the request could not be sent</translation>
    </message>
    <message>
        <source>串口未打开</source>
        <translation>the port is not open</translation>
    </message>
    <message>
        <source>地址 %1 已被占用: 读该地址有回复</source>
        <translation>address %1 is taken: a read at it is answered</translation>
    </message>
    <message>
        <source>传感器报告的地址 %1 无效</source>
        <translation>the sensor reports an invalid address %1</translation>
    </message>
    <message>
        <source>%1: 回复的寄存器个数不符</source>
        <translation>%1: the reply holds the wrong number of registers</translation>
    </message>
    <message>
        <source>改地址后传感器报告地址 %1, 而不是 %2</source>
        <translation>after the change the sensor reports address %1, not %2</translation>
    </message>
    <message>
        <source>%1: 写入 %2, 读回 %3</source>
        <translation>%1: wrote %2, read back %3</translation>
    </message>
    <message>
        <source>读设置</source>
        <translation>read settings</translation>
    </message>
    <message>
        <source>检查地址 %1</source>
        <translation>check address %1</translation>
    </message>
    <message>
        <source>读回设置</source>
        <translation>read back</translation>
    </message>
    <message>
        <source>改地址</source>
        <translation>Change address</translation>
    </message>
    <message>
        <source>确认新地址</source>
        <translation>prove new address</translation>
    </message>
    <message>
        <source> (已写入: %1)</source>
        <translation> (written: %1)</translation>
    </message>
    <message>
        <source>配置方案文件过大 (最多 %1 字节)</source>
        <translation>the profile is too large (at most %1 bytes)</translation>
    </message>
    <message>
        <source>不是 键 = 值 的格式</source>
        <translation>not a key = value line</translation>
    </message>
    <message>
        <source>%1 重复 (第 %2 行已有)</source>
        <translation>%1 repeated (already on line %2)</translation>
    </message>
    <message>
        <source>不支持格式 %1 (本工具读取格式 1)</source>
        <translation>format %1 is not supported (this tool reads format 1)</translation>
    </message>
    <message>
        <source>未知的键 %1</source>
        <translation>unknown key %1</translation>
    </message>
    <message>
        <source>缺少 format = 1</source>
        <translation>format = 1 is missing</translation>
    </message>
    <message>
        <source>注册包不是文本</source>
        <translation>the registration is not text</translation>
    </message>
    <message>
        <source>注册包太长</source>
        <translation>the registration is too long</translation>
    </message>
    <message>
        <source>注册包没有约定的前缀</source>
        <translation>the registration lacks the agreed prefix</translation>
    </message>
    <message>
        <source>身份不在允许列表中</source>
        <translation>identity not on the allow-list</translation>
    </message>
    <message>
        <source>未在规定时间内注册</source>
        <translation>no registration in time</translation>
    </message>
    <message>
        <source>长时间没有数据</source>
        <translation>idle too long</translation>
    </message>
    <message>
        <source>同一身份的新连接接替了它</source>
        <translation>taken over by a new connection of the same identity</translation>
    </message>
    <message>
        <source>连接数已达上限</source>
        <translation>too many connections</translation>
    </message>
    <message>
        <source>连接已断开</source>
        <translation>connection ended</translation>
    </message>
    <message>
        <source>监听已停止</source>
        <translation>listener stopped</translation>
    </message>
    <message>
        <source>窗体的端口列表没有这个端口, 不能使用</source>
        <translation>the form&apos;s port list has no such port: it cannot be used</translation>
    </message>
    <message>
        <source>你输入的值有误，正确的值范围为0到6!</source>
        <translation>The value you entered is not valid: it must be from 0 to 6!</translation>
    </message>
    <message>
        <source>工具已关闭</source>
        <translation>the tool closed</translation>
    </message>
    <message>
        <source>远端串口未接受%1 %2</source>
        <translation>the remote port did not take %1 %2</translation>
    </message>
</context>
<context>
    <name>frmMain</name>
    <message>
        <source>带休眠功能KV7000系列传感器工具软件</source>
        <translation>KV7000 Series Sensor Tool (Sleep Mode)</translation>
    </message>
    <message>
        <source>串口设置</source>
        <translation>Serial port</translation>
    </message>
    <message>
        <source>串口号</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>波特率</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>校验位</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>数据位</source>
        <translation>Data</translation>
    </message>
    <message>
        <source>停止位</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>数据采集通讯状态指示</source>
        <translation>Line status</translation>
    </message>
    <message>
        <source>打开串口</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>关闭串口</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>串口发送数据</source>
        <translation>Sent</translation>
    </message>
    <message>
        <source>串口接收数据</source>
        <translation>Received</translation>
    </message>
    <message>
        <source>成功接收/循环 计数</source>
        <translation>Received / polls</translation>
    </message>
    <message>
        <source>适用产品型号</source>
        <translation>For models</translation>
    </message>
    <message>
        <source>MODBUS设置</source>
        <translation>Modbus</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>功 能 码</source>
        <translation>Func.</translation>
    </message>
    <message>
        <source>超始地址</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>数据长度</source>
        <translation>Count</translation>
    </message>
    <message>
        <source>设备地址修改操作</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>将地址      修改为  </source>
        <translation>From        to  </translation>
    </message>
    <message>
        <source>执行</source>
        <translation>Change</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>PX61及PX84系列通过产品内部拔码开关修改地址，软件修改仅限PX52系列</source>
        <translation>PX61, PX84: by the DIP switch inside; this change: PX52 only</translation>
    </message>
    <message>
        <source>数据及参数查询</source>
        <translation>Values and settings</translation>
    </message>
    <message>
        <source>水分值</source>
        <translation>Moisture</translation>
    </message>
    <message>
        <source>电压值</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>量程系数</source>
        <translation>Range coeff.</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Set</translation>
    </message>
    <message>
        <source>值范围为：0.2到6.0，默认值1.0</source>
        <translation>0.2-6.0, default 1.0</translation>
    </message>
    <message>
        <source>水分偏移量</source>
        <translation>Moisture offset</translation>
    </message>
    <message>
        <source>值范围为：1-10，默认为5</source>
        <translation>1-10, default 5</translation>
    </message>
    <message>
        <source>休眠时间</source>
        <translation>Sleep time</translation>
    </message>
    <message>
        <source>值:0-65000，默认为10,约100秒</source>
        <translation>0-65000, default 10, ~100 s</translation>
    </message>
    <message>
        <source>醒来时间</source>
        <translation>Wake time</translation>
    </message>
    <message>
        <source>值:0-65000，默认为10,约10秒</source>
        <translation>0-65000, default 10, ~10 s</translation>
    </message>
    <message>
        <source>模式设置</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>值范围为：0，1</source>
        <translation>0 or 1</translation>
    </message>
    <message>
        <source>DA输出最小值</source>
        <translation>D/A minimum</translation>
    </message>
    <message>
        <source>值范围为：750-9000</source>
        <translation>750-9000</translation>
    </message>
    <message>
        <source>主动上传模式</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>定时时长(ms)</source>
        <translation>Interval (ms)</translation>
    </message>
    <message>
        <source>单次</source>
        <translation>Once</translation>
    </message>
    <message>
        <source>循环</source>
        <translation>Poll</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
</context>
<context>
    <name>kv7000::DtuListenerDialog</name>
    <message>
        <source>DTU 接入</source>
        <translation>DTU listener</translation>
    </message>
    <message>
        <source>接入的 DTU (每个是端口列表中的一个端口):</source>
        <translation>DTUs that called in (each is a port of the port list):</translation>
    </message>
    <message>
        <source>最近关闭的连接:</source>
        <translation>Connections closed lately:</translation>
    </message>
    <message>
        <source>监听</source>
        <translation>Listen</translation>
    </message>
    <message>
        <source>IP 地址:端口。0.0.0.0 为本机所有 IPv4 地址, 127.0.0.1 只有本机, [::] 为 IPv6</source>
        <translation>IP address:port. 0.0.0.0 is every IPv4 address of this machine, 127.0.0.1 this machine only, [::] IPv6</translation>
    </message>
    <message>
        <source>地址:端口</source>
        <translation>Address:port</translation>
    </message>
    <message>
        <source>整个首包 (文本)</source>
        <translation>Whole first packet (text)</translation>
    </message>
    <message>
        <source>前 N 字节 (文本)</source>
        <translation>First N bytes (text)</translation>
    </message>
    <message>
        <source>前 N 字节 (十六进制)</source>
        <translation>First N bytes (hex)</translation>
    </message>
    <message>
        <source> 字节</source>
        <translation> bytes</translation>
    </message>
    <message>
        <source>身份读取</source>
        <translation>Identity from</translation>
    </message>
    <message>
        <source>无</source>
        <translation>none</translation>
    </message>
    <message>
        <source>从身份前去掉的文本; 不以它开头的注册包被拒绝</source>
        <translation>Text taken off the front of the identity; a registration without it is refused</translation>
    </message>
    <message>
        <source>去掉前缀</source>
        <translation>Strip prefix</translation>
    </message>
    <message>
        <source>无; 文本或 hex:十六进制</source>
        <translation>none; TEXT or hex:HEX</translation>
    </message>
    <message>
        <source>等于它的数据包从线路的字节中取出, 计为 DTU 的心跳</source>
        <translation>Packets equal to it are taken out of the line&apos;s bytes and counted as the DTU&apos;s heartbeats</translation>
    </message>
    <message>
        <source>心跳包</source>
        <translation>Heartbeat</translation>
    </message>
    <message>
        <source>无: 接受所有身份</source>
        <translation>none: every identity is accepted</translation>
    </message>
    <message>
        <source>只接受文件中的身份, 每行一个 (# 开始注释)</source>
        <translation>Only the identities in the file are accepted, one a line (&apos;#&apos; starts a comment)</translation>
    </message>
    <message>
        <source>浏览...</source>
        <translation>Browse...</translation>
    </message>
    <message>
        <source>允许列表</source>
        <translation>Allow-list</translation>
    </message>
    <message>
        <source>每个数据包前都重复注册包 (逐包去掉)</source>
        <translation>Registration repeated before every packet (taken off each)</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>注册时限</source>
        <translation>Registration time</translation>
    </message>
    <message>
        <source>空闲时限</source>
        <translation>Idle time</translation>
    </message>
    <message>
        <source>最多连接</source>
        <translation>Connections at most</translation>
    </message>
    <message>
        <source>启动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>无法在 %1 监听: %2</source>
        <translation>Cannot listen on %1: %2</translation>
    </message>
    <message>
        <source>地址需为 IP 地址:端口, 如 0.0.0.0:9000、127.0.0.1:9000 或 [::]:9000, 而不是 &apos;%1&apos;</source>
        <translation>The address needs ADDRESS:PORT with an IP address, as 0.0.0.0:9000, 127.0.0.1:9000 or [::]:9000, not &apos;%1&apos;</translation>
    </message>
    <message>
        <source>身份读取需为 first、bytes:N 或 hex:N, N 为 1 到 %1, 而不是 &apos;%2&apos;</source>
        <translation>The identity needs first, bytes:N or hex:N with N from 1 to %1, not &apos;%2&apos;</translation>
    </message>
    <message>
        <source>心跳包需为文本或 hex:十六进制, 1 到 %1 字节, 而不是 &apos;%2&apos;</source>
        <translation>The heartbeat needs TEXT or hex:HEX of 1 to %1 bytes, not &apos;%2&apos;</translation>
    </message>
    <message>
        <source>允许列表: 无法读取 %1: %2</source>
        <translation>Allow-list: cannot read %1: %2</translation>
    </message>
    <message>
        <source>允许列表: %1 太大, 不是允许列表</source>
        <translation>Allow-list: %1 is too large for an allow-list</translation>
    </message>
    <message>
        <source>允许列表: %1 第 %2 行不是身份 (可打印文本, 两端无空格, 最多 %3 个字符)</source>
        <translation>Allow-list: %1, line %2: not an identity (printable text, no blank at either end, at most %3 characters)</translation>
    </message>
    <message>
        <source>%1需为 %2 到 %3 的整数, 而不是 &apos;%4&apos;</source>
        <translation>%1 needs a whole number from %2 to %3, not &apos;%4&apos;</translation>
    </message>
    <message>
        <source>正在监听 %1 · %2 个连接 · %3 个 DTU 已接入</source>
        <translation>Listening on %1 · %2 connections · %3 DTUs connected</translation>
    </message>
    <message>
        <source>未启动</source>
        <translation>Not started</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>kv7000::DtuSerialPort</name>
    <message>
        <source>DTU 接入未启动</source>
        <translation>the DTU listener is not running</translation>
    </message>
    <message>
        <source>DTU %1 尚未接入</source>
        <translation>DTU %1 has not called in</translation>
    </message>
    <message>
        <source>DTU 接入已停止</source>
        <translation>the DTU listener stopped</translation>
    </message>
</context>
<context>
    <name>kv7000::DtuTableModel</name>
    <message>
        <source>已接入</source>
        <translation>connected</translation>
    </message>
    <message>
        <source>已断开</source>
        <translation>gone</translation>
    </message>
    <message>
        <source>身份</source>
        <translation>Identity</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>状态</source>
        <translation>State</translation>
    </message>
    <message>
        <source>远端地址</source>
        <translation>Remote address</translation>
    </message>
    <message>
        <source>接入时间</source>
        <translation>Connected since</translation>
    </message>
    <message>
        <source>最后收到</source>
        <translation>Last heard</translation>
    </message>
    <message>
        <source>收到字节</source>
        <translation>Bytes in</translation>
    </message>
    <message>
        <source>发出字节</source>
        <translation>Bytes out</translation>
    </message>
    <message>
        <source>心跳</source>
        <translation>Heartbeats</translation>
    </message>
</context>
<context>
    <name>kv7000::FinderDialog</name>
    <message>
        <source>所有端口 (否则只查 COM%1)</source>
        <translation>All ports (otherwise only COM%1)</translation>
    </message>
    <message>
        <source>再逐一查询站 1 到 247 (共享总线上的所有设备)</source>
        <translation>Then ask stations 1 to 247 one by one (every device on a shared bus)</translation>
    </message>
    <message>
        <source>开始</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>使用</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>查找传感器</source>
        <translation>Find Sensor</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>端口:</source>
        <translation>Ports:</translation>
    </message>
    <message>
        <source>波特率:</source>
        <translation>Baud rates:</translation>
    </message>
    <message>
        <source>没有可查找的端口</source>
        <translation>No port to search</translation>
    </message>
    <message>
        <source>正在尝试 COM%1 (%2) · %3 波特</source>
        <translation>Trying COM%1 (%2) · %3 baud</translation>
    </message>
    <message>
        <source> · 站 %1</source>
        <translation> · station %1</translation>
    </message>
    <message>
        <source> · 第 %1 遍</source>
        <translation> · pass %1</translation>
    </message>
    <message>
        <source>已取消 · 找到 %1 个</source>
        <translation>Cancelled · %1 found</translation>
    </message>
    <message>
        <source>完成 · 找到 %1 个</source>
        <translation>Done · %1 found</translation>
    </message>
    <message>
        <source>传感器可能在休眠: 反复查找</source>
        <translation>The sensor may be asleep: search again and again for</translation>
    </message>
    <message>
        <source>在这段时间内反复查找 (传感器最多休眠约两分钟)</source>
        <translation>Search again and again for this long (a sensor sleeps up to about two minutes)</translation>
    </message>
    <message>
        <source>未开始查找</source>
        <translation>The search was not started</translation>
    </message>
</context>
<context>
    <name>kv7000::NetworkPortsDialog</name>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source>网络端口</source>
        <translation>Network ports</translation>
    </message>
    <message>
        <source>串口服务器或网关后的传感器: 把端口号对应到网络地址。
tcp://主机:端口  RTU 透传 (串口服务器、DTU 的 TCP 服务器模式)
rfc2217://主机:端口  带串口控制的串口服务器 (波特率由本工具设置)
modbus-tcp://主机:端口  Modbus TCP 转 RTU 网关</source>
        <translation>A sensor behind a serial device server or a gateway: map a port number to a network address.
tcp://HOST:PORT  RTU as it is (serial servers, DTUs in TCP server mode)
rfc2217://HOST:PORT  serial server with COM port control (this tool sets the baud rate)
modbus-tcp://HOST:PORT  Modbus TCP to RTU gateway</translation>
    </message>
    <message>
        <source>端口</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>网络地址</source>
        <translation>Network address</translation>
    </message>
    <message>
        <source>添加</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>连接超时:</source>
        <translation>Connect timeout:</translation>
    </message>
    <message>
        <source>网络往返余量:</source>
        <translation>Network round trip:</translation>
    </message>
    <message>
        <source>网络端口的回复超时另加此余量, 或测得的连接时间 (取较大者)</source>
        <translation>A network port&apos;s reply timeout adds this, or the measured connect time when longer</translation>
    </message>
    <message>
        <source>COM%1 出现了两次</source>
        <translation>COM%1 appears twice</translation>
    </message>
</context>
<context>
    <name>kv7000::NetworkSerialPort</name>
    <message>
        <source>连接被拒绝</source>
        <translation>connection refused</translation>
    </message>
    <message>
        <source>找不到主机 %1</source>
        <translation>host %1 not found</translation>
    </message>
    <message>
        <source>远端关闭了连接</source>
        <translation>closed by the remote side</translation>
    </message>
    <message>
        <source>连接超时</source>
        <translation>connection timed out</translation>
    </message>
    <message>
        <source>网络错误: %1</source>
        <translation>network error: %1</translation>
    </message>
    <message>
        <source>远端串口未在 %1 ms 内确认设置</source>
        <translation>the remote port did not confirm its settings within %1 ms</translation>
    </message>
    <message>
        <source>连接超时 (%1 ms)</source>
        <translation>connection timed out (%1 ms)</translation>
    </message>
</context>
<context>
    <name>kv7000::ProvisionWindow</name>
    <message>
        <source>分配地址, 下一个:</source>
        <translation>Give addresses, next:</translation>
    </message>
    <message>
        <source>自动识别下一个传感器 (无回复之后又有回复)</source>
        <translation>Notice the next sensor (an answer after none)</translation>
    </message>
    <message>
        <source>配置此传感器</source>
        <translation>Provision this sensor</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>批量配置</source>
        <translation>Batch provisioning</translation>
    </message>
    <message>
        <source>选择...</source>
        <translation>Choose...</translation>
    </message>
    <message>
        <source>配置方案:</source>
        <translation>Profile:</translation>
    </message>
    <message>
        <source>记录文件:</source>
        <translation>Record:</translation>
    </message>
    <message>
        <source>地址:</source>
        <translation>Address:</translation>
    </message>
    <message>
        <source>选择配置方案和记录文件</source>
        <translation>Choose the profile and the record file</translation>
    </message>
    <message>
        <source>选择配置方案</source>
        <translation>Choose a profile</translation>
    </message>
    <message>
        <source>配置方案 (*.profile);;所有文件 (*)</source>
        <translation>Profiles (*.profile);;All files (*)</translation>
    </message>
    <message>
        <source>选择记录文件</source>
        <translation>Choose the record file</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>配置方案</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>(不改任何设置)</source>
        <translation>(changes no setting)</translation>
    </message>
    <message>
        <source>记录文件</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>无法写入 %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>正在配置...</source>
        <translation>Provisioning...</translation>
    </message>
    <message>
        <source>保存配置方案</source>
        <translation>Save profile</translation>
    </message>
    <message>
        <source>配置方案 (*.profile)</source>
        <translation>Profiles (*.profile)</translation>
    </message>
    <message>
        <source>无法读取传感器的设置: %1</source>
        <translation>Cannot read the sensor&apos;s settings: %1</translation>
    </message>
    <message>
        <source>配置方案已保存: %1</source>
        <translation>Profile saved: %1</translation>
    </message>
    <message>
        <source>已配置 · 地址 %1</source>
        <translation>Provisioned · address %1</translation>
    </message>
    <message>
        <source>失败 · %1</source>
        <translation>Failed · %1</translation>
    </message>
    <message>
        <source>记录文件无法写入: %1</source>
        <translation>The record cannot be written: %1</translation>
    </message>
    <message>
        <source>完成 %1 · 失败 %2</source>
        <translation>Done %1 · failed %2</translation>
    </message>
    <message>
        <source>等待下一个传感器...</source>
        <translation>Waiting for the next sensor...</translation>
    </message>
    <message>
        <source>连接传感器, 然后按 配置此传感器</source>
        <translation>Connect a sensor, then press Provision this sensor</translation>
    </message>
</context>
<context>
    <name>kv7000::QtSerialPort</name>
    <message>
        <source>线路已挂断</source>
        <translation>the line hung up</translation>
    </message>
</context>
<context>
    <name>kv7000::SettingsDialog</name>
    <message>
        <source> ms</source>
        <translation> ms</translation>
    </message>
    <message>
        <source> s</source>
        <translation> s</translation>
    </message>
    <message>
        <source>设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>回复超时余量:</source>
        <translation>Reply timeout margin:</translation>
    </message>
    <message>
        <source>回复超时 = 请求与最长回复在线路上的时间 + 余量</source>
        <translation>Reply timeout = time of the request and of the longest reply on the line + margin</translation>
    </message>
    <message>
        <source>唤醒探测间隔:</source>
        <translation>Wake-up probe interval:</translation>
    </message>
    <message>
        <source>等待请求过期:</source>
        <translation>Waiting requests expire after:</translation>
    </message>
</context>
<context>
    <name>kv7000::ShellWindow</name>
    <message>
        <source>文件</source>
        <translation>File</translation>
    </message>
    <message>
        <source>查看</source>
        <translation>View</translation>
    </message>
    <message>
        <source>工具</source>
        <translation>Tools</translation>
    </message>
    <message>
        <source>帮助</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>kv7000::ToolPort</name>
    <message>
        <source>连接中...</source>
        <translation>connecting...</translation>
    </message>
    <message>
        <source>设置远端串口...</source>
        <translation>setting the remote port...</translation>
    </message>
    <message>
        <source>已连接 %1 ms</source>
        <translation>connected in %1 ms</translation>
    </message>
    <message>
        <source>DTU 身份不能为空，也不能以空格开头或结尾</source>
        <translation>a DTU identity cannot be empty or start or end with a blank</translation>
    </message>
    <message>
        <source>DTU 已接入</source>
        <translation>DTU connected</translation>
    </message>
    <message>
        <source>DTU 未连接，等它重新接入</source>
        <translation>DTU away, waiting for it to call again</translation>
    </message>
</context>
<context>
    <name>kv7000::TrafficModel</name>
    <message>
        <source>读寄存器</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>写参数</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>改地址</source>
        <translation>Change address</translation>
    </message>
    <message>
        <source>读地址</source>
        <translation>Read address</translation>
    </message>
    <message>
        <source>其他请求</source>
        <translation>Other</translation>
    </message>
    <message>
        <source>上传</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>噪声</source>
        <translation>Noise</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>类型</source>
        <translation>Kind</translation>
    </message>
    <message>
        <source>站</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>请求</source>
        <translation>Request</translation>
    </message>
    <message>
        <source>回复</source>
        <translation>Reply</translation>
    </message>
    <message>
        <source>含义</source>
        <translation>Meaning</translation>
    </message>
    <message>
        <source>往返</source>
        <translation>Round trip</translation>
    </message>
    <message>
        <source>结果</source>
        <translation>Outcome</translation>
    </message>
    <message>
        <source>串口</source>
        <translation>serial</translation>
    </message>
    <message>
        <source>查找 · %1</source>
        <translation>Search · %1</translation>
    </message>
    <message>
        <source>线路</source>
        <translation>Line</translation>
    </message>
</context>
<context>
    <name>kv7000::TrafficWindow</name>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>通讯记录</source>
        <translation>Traffic</translation>
    </message>
    <message>
        <source>显示:</source>
        <translation>Show:</translation>
    </message>
    <message>
        <source>清除</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>另存为 CSV...</source>
        <translation>Save as CSV...</translation>
    </message>
    <message>
        <source>保存通讯记录</source>
        <translation>Save traffic log</translation>
    </message>
    <message>
        <source>CSV 文件 (*.csv)</source>
        <translation>CSV files (*.csv)</translation>
    </message>
    <message>
        <source>无法保存 %1: %2</source>
        <translation>Cannot save %1: %2</translation>
    </message>
    <message>
        <source>已丢弃最早的 %1 条记录</source>
        <translation>Dropped the oldest %1 rows</translation>
    </message>
</context>
<context>
    <name>kv7000::TrendWindow</name>
    <message>
        <source>水分 (%)</source>
        <translation>Moisture (%)</translation>
    </message>
    <message>
        <source>电压 (V)</source>
        <translation>Voltage (V)</translation>
    </message>
    <message>
        <source>暂停</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>趋势图</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>时间</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>最近 10 分钟</source>
        <translation>Last 10 minutes</translation>
    </message>
    <message>
        <source>最近 1 小时</source>
        <translation>Last hour</translation>
    </message>
    <message>
        <source>全部</source>
        <translation>All</translation>
    </message>
    <message>
        <source>显示:</source>
        <translation>Show:</translation>
    </message>
    <message>
        <source>%1 个点</source>
        <translation>%1 points</translation>
    </message>
    <message>
        <source>已丢弃最早的 %1 个</source>
        <translation>dropped the oldest %1</translation>
    </message>
    <message>
        <source>%1 · 站 %2 · 水分 %3 % · 电压 %4 V</source>
        <translation>%1 · station %2 · moisture %3 % · voltage %4 V</translation>
    </message>
</context>
</TS>
