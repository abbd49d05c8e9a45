<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
    <context>
        <name>Texts</name>
        <message>
            <source>1000</source>
            <extracomment>打开连接</extracomment>
            <translatorcomment>IDS_OPEN_CONNECTION</translatorcomment>
            <translation>Connect</translation>
        </message>
        <message>
            <source>1001</source>
            <extracomment>端口打开成功</extracomment>
            <translatorcomment>IDS_PORT_OPENED</translatorcomment>
            <translation>Port opened</translation>
        </message>
        <message>
            <source>1002</source>
            <extracomment>关闭连接</extracomment>
            <translatorcomment>IDS_CLOSE_CONNECTION</translatorcomment>
            <translation>Disconnect</translation>
        </message>
        <message>
            <source>1003</source>
            <extracomment>退出</extracomment>
            <translatorcomment>IDS_EXIT</translatorcomment>
            <translation>Exit</translation>
        </message>
        <message>
            <source>1004</source>
            <extracomment>确定退出程序?</extracomment>
            <translatorcomment>IDS_CONFIRM_EXIT_PROGRAM</translatorcomment>
            <translation>Exit the program?</translation>
        </message>
        <message>
            <source>1005</source>
            <extracomment>端口未连接</extracomment>
            <translatorcomment>IDS_PORT_NOT_CONNECTED</translatorcomment>
            <translation>Port not connected</translation>
        </message>
        <message>
            <source>1006</source>
            <extracomment>其他操作尚未完成,请稍候再试</extracomment>
            <translatorcomment>IDS_OPERATION_BUSY</translatorcomment>
            <translation>Another operation is still running; please try again shortly</translation>
        </message>
        <message>
            <source>1007</source>
            <extracomment>TCP</extracomment>
            <translatorcomment>IDS_PORT_TCP</translatorcomment>
            <translation>TCP</translation>
        </message>
        <message>
            <source>1008</source>
            <extracomment>UDP</extracomment>
            <translatorcomment>IDS_PORT_UDP</translatorcomment>
            <translation>UDP</translation>
        </message>
        <message>
            <source>1009</source>
            <extracomment>%s,[错误代码0x%02x,%s]</extracomment>
            <translatorcomment>IDS_FAILURE_FORMAT</translatorcomment>
            <translation>%s [error code 0x%02x: %s]</translation>
        </message>
        <message>
            <source>1020</source>
            <extracomment>串口</extracomment>
            <translatorcomment>IDS_SERIAL_PORT</translatorcomment>
            <translation>Serial</translation>
        </message>
        <message>
            <source>1021</source>
            <extracomment>USB口</extracomment>
            <translatorcomment>IDS_USB_PORT</translatorcomment>
            <translation>USB</translation>
        </message>
        <message>
            <source>1022</source>
            <extracomment>初始化连接参数操作失败</extracomment>
            <translatorcomment>IDS_INIT_CONNECTION_FAILED</translatorcomment>
            <translation>Setting up the connection parameters failed</translation>
        </message>
        <message>
            <source>1023</source>
            <extracomment>端口打开操作失败</extracomment>
            <translatorcomment>IDS_PORT_OPEN_FAILED</translatorcomment>
            <translation>Opening the port failed</translation>
        </message>
        <message>
            <source>1024</source>
            <extracomment>关闭连接操作失败</extracomment>
            <translatorcomment>IDS_CLOSE_CONNECTION_FAILED</translatorcomment>
            <translation>Disconnecting failed</translation>
        </message>
        <message>
            <source>1025</source>
            <extracomment>关闭连接成功</extracomment>
            <translatorcomment>IDS_CONNECTION_CLOSED</translatorcomment>
            <translation>Disconnected</translation>
        </message>
        <message>
            <source>1026</source>
            <extracomment>Orvel</extracomment>
            <translatorcomment>IDS_APP_CAPTION</translatorcomment>
            <translation>Orvel</translation>
        </message>
        <message>
            <source>1040</source>
            <extracomment>客户演示版本</extracomment>
            <translatorcomment>IDS_CUSTOMER_DEMO_VERSION</translatorcomment>
            <translation>Customer demonstration version</translation>
        </message>
        <message>
            <source>1050</source>
            <extracomment>提示音</extracomment>
            <translatorcomment>IDS_BEEP</translatorcomment>
            <translation>Beep</translation>
        </message>
        <message>
            <source>1051</source>
            <extracomment>读卡记录</extracomment>
            <translatorcomment>IDS_READ_RECORDS</translatorcomment>
            <translation>Read records</translation>
        </message>
        <message>
            <source>1052</source>
            <extracomment> 功 能 演 示</extracomment>
            <translatorcomment>IDS_TAB_READING</translatorcomment>
            <translation>Demo</translation>
        </message>
        <message>
            <source>1053</source>
            <extracomment>功能演示</extracomment>
            <translatorcomment>IDS_PAGE_READING</translatorcomment>
            <translation>Demo</translation>
        </message>
        <message>
            <source>1054</source>
            <extracomment> 系 统 配 置</extracomment>
            <translatorcomment>IDS_TAB_SYSTEM</translatorcomment>
            <translation>System</translation>
        </message>
        <message>
            <source>1055</source>
            <extracomment>系统配置</extracomment>
            <translatorcomment>IDS_PAGE_SYSTEM</translatorcomment>
            <translation>System configuration</translation>
        </message>
        <message>
            <source>1056</source>
            <extracomment> 射 频 参 数</extracomment>
            <translatorcomment>IDS_TAB_RF</translatorcomment>
            <translation>RF</translation>
        </message>
        <message>
            <source>1057</source>
            <extracomment>射频参数</extracomment>
            <translatorcomment>IDS_PAGE_RF</translatorcomment>
            <translation>RF parameters</translation>
        </message>
        <message>
            <source>1058</source>
            <extracomment> 通 讯 参 数</extracomment>
            <translatorcomment>IDS_TAB_COMM</translatorcomment>
            <translation>Communication</translation>
        </message>
        <message>
            <source>1059</source>
            <extracomment>通讯参数</extracomment>
            <translatorcomment>IDS_PAGE_COMM</translatorcomment>
            <translation>Communication parameters</translation>
        </message>
        <message>
            <source>1060</source>
            <extracomment>读卡参数</extracomment>
            <translatorcomment>IDS_TAB_READ_PARAMS</translatorcomment>
            <translation>Read parameters</translation>
        </message>
        <message>
            <source>1061</source>
            <extracomment>WIFI</extracomment>
            <translatorcomment>IDS_TAB_WIFI</translatorcomment>
            <translation>WIFI</translation>
        </message>
        <message>
            <source>1062</source>
            <extracomment> 应 用 操 作</extracomment>
            <translatorcomment>IDS_TAB_APPLICATION</translatorcomment>
            <translation>Applications</translation>
        </message>
        <message>
            <source>1063</source>
            <extracomment>应用操作</extracomment>
            <translatorcomment>IDS_PAGE_APPLICATION</translatorcomment>
            <translation>Applications</translation>
        </message>
        <message>
            <source>1064</source>
            <extracomment> 帮 助</extracomment>
            <translatorcomment>IDS_TAB_HELP</translatorcomment>
            <translation>Help</translation>
        </message>
        <message>
            <source>1065</source>
            <extracomment>帮助</extracomment>
            <translatorcomment>IDS_PAGE_HELP</translatorcomment>
            <translation>Help</translation>
        </message>
        <message>
            <source>1066</source>
            <extracomment>time</extracomment>
            <translatorcomment>IDS_STATUS_CLOCK_INITIAL</translatorcomment>
            <translation>time</translation>
        </message>
        <message>
            <source>1067</source>
            <extracomment>VELT-830 有源读写器系统管理软件</extracomment>
            <translatorcomment>IDS_WINDOW_TITLE</translatorcomment>
            <translation>VELT-830 Active Reader Management Software</translation>
        </message>
        <message>
            <source>1068</source>
            <extracomment> V</extracomment>
            <translatorcomment>IDS_WINDOW_TITLE_VERSION_PREFIX</translatorcomment>
            <translation> V</translation>
        </message>
        <message>
            <source>1069</source>
            <extracomment>关于 Orvel(&amp;A)...</extracomment>
            <translatorcomment>IDS_MENU_ABOUT</translatorcomment>
            <translation>&amp;About Orvel...</translation>
        </message>
        <message>
            <source>1070</source>
            <extracomment>读卡中，请勿切换到其他属性页</extracomment>
            <translatorcomment>IDS_NO_PAGE_SWITCH_WHILE_READING</translatorcomment>
            <translation>Reading is in progress; do not switch to another page</translation>
        </message>
        <message>
            <source>1100</source>
            <extracomment>用户取消重连</extracomment>
            <translatorcomment>IDS_RECONNECT_CANCELLED</translatorcomment>
            <translation>Reconnection cancelled by the user</translation>
        </message>
        <message>
            <source>1101</source>
            <extracomment>异常断开,自动重连</extracomment>
            <translatorcomment>IDS_ABNORMAL_DISCONNECT_RECONNECTING</translatorcomment>
            <translation>Connection lost unexpectedly; reconnecting automatically</translation>
        </message>
        <message>
            <source>1102</source>
            <extracomment>自动重连成功</extracomment>
            <translatorcomment>IDS_RECONNECT_SUCCEEDED</translatorcomment>
            <translation>Reconnected automatically</translation>
        </message>
        <message>
            <source>1103</source>
            <extracomment>自动重连失败</extracomment>
            <translatorcomment>IDS_RECONNECT_FAILED</translatorcomment>
            <translation>Automatic reconnection failed</translation>
        </message>
        <message>
            <source>1104</source>
            <extracomment>读写器连接断开,重连中...</extracomment>
            <translatorcomment>IDS_RECONNECTING</translatorcomment>
            <translation>Connection to the reader lost, reconnecting...</translation>
        </message>
        <message>
            <source>1105</source>
            <extracomment>关闭自动重连?</extracomment>
            <translatorcomment>IDS_STOP_RECONNECT_QUESTION</translatorcomment>
            <translation>Stop reconnecting?</translation>
        </message>
        <message>
            <source>1106</source>
            <extracomment>确定关闭?</extracomment>
            <translatorcomment>IDS_CONFIRM_CLOSE</translatorcomment>
            <translation>Confirm</translation>
        </message>
        <message>
            <source>1107</source>
            <extracomment>正在清除Flash缓存中数据(大约需要2分钟左右)...</extracomment>
            <translatorcomment>IDS_CLEARING_FLASH_CACHE</translatorcomment>
            <translation>Clearing the data in the Flash cache (this takes about 2 minutes)...</translation>
        </message>
        <message>
            <source>1108</source>
            <extracomment>关闭连接时丢弃了未取走的标签报告</extracomment>
            <translatorcomment>IDS_REPORTS_DROPPED_AT_CLOSE</translatorcomment>
            <translation>Tag reports not yet collected were discarded when the connection closed</translation>
        </message>
        <message>
            <source>1120</source>
            <extracomment>不支持所选择语言</extracomment>
            <translatorcomment>IDS_LANGUAGE_NOT_SUPPORTED</translatorcomment>
            <translation>The selected language is not supported</translation>
        </message>
        <message>
            <source>1121</source>
            <extracomment>警告</extracomment>
            <translatorcomment>IDS_WARNING</translatorcomment>
            <translation>Warning</translation>
        </message>
        <message>
            <source>1122</source>
            <extracomment>系统语言</extracomment>
            <translatorcomment>IDS_SYSTEM_LANGUAGE</translatorcomment>
            <translation>Language</translation>
        </message>
        <message>
            <source>1123</source>
            <extracomment>?(unknown language)?</extracomment>
            <translatorcomment>IDS_UNKNOWN_LANGUAGE</translatorcomment>
            <translation>?(unknown language)?</translation>
        </message>
        <message>
            <source>1124</source>
            <extracomment>网口</extracomment>
            <translatorcomment>IDS_NETWORK_PORT</translatorcomment>
            <translation>Network</translation>
        </message>
        <message>
            <source>1125</source>
            <extracomment>清除操作记录</extracomment>
            <translatorcomment>IDS_CLEAR_OPERATION_LOG</translatorcomment>
            <translation>Clear log</translation>
        </message>
        <message>
            <source>1126</source>
            <extracomment>通讯模式</extracomment>
            <translatorcomment>IDS_COMMUNICATION_MODE</translatorcomment>
            <translation>Connection type</translation>
        </message>
        <message>
            <source>1127</source>
            <extracomment>获取读写器软件版本操作失败</extracomment>
            <translatorcomment>IDS_GET_READER_VERSION_FAILED</translatorcomment>
            <translation>Reading the reader software version failed</translation>
        </message>
        <message>
            <source>1128</source>
            <extracomment>VELT-830系列 读写器系统管理软件版本号:%s</extracomment>
            <translatorcomment>IDS_HELP_SOFTWARE_VERSION</translatorcomment>
            <translation>VELT-830 series reader management software version: %s</translation>
        </message>
        <message>
            <source>1129</source>
            <extracomment>当前使用的API版本号是:</extracomment>
            <translatorcomment>IDS_HELP_API_VERSION</translatorcomment>
            <translation>API version in use: </translation>
        </message>
        <message>
            <source>1130</source>
            <extracomment>联机帮助文件打开出错</extracomment>
            <translatorcomment>IDS_HELP_FILE_OPEN_ERROR</translatorcomment>
            <translation>Error opening the online help file</translation>
        </message>
        <message>
            <source>1131</source>
            <extracomment>关于Q730读写器系统管理软件</extracomment>
            <translatorcomment>IDS_ABOUT_TITLE</translatorcomment>
            <translation>About the Q730 Reader Management Software</translation>
        </message>
        <message>
            <source>1132</source>
            <extracomment>RFID 管理软件</extracomment>
            <translatorcomment>IDS_ABOUT_PRODUCT</translatorcomment>
            <translation>RFID Management Software</translation>
        </message>
        <message>
            <source>1133</source>
            <extracomment>联机帮助文件未找到或打开出错</extracomment>
            <translatorcomment>IDS_HELP_FILE_NOT_FOUND</translatorcomment>
            <translation>Online help file not found or could not be opened</translation>
        </message>
        <message>
            <source>1160</source>
            <extracomment>序列</extracomment>
            <translatorcomment>IDS_LOG_COL_SEQUENCE</translatorcomment>
            <translation>No.</translation>
        </message>
        <message>
            <source>1161</source>
            <extracomment>时间</extracomment>
            <translatorcomment>IDS_TIME</translatorcomment>
            <translation>Time</translation>
        </message>
        <message>
            <source>1162</source>
            <extracomment>告警信息</extracomment>
            <translatorcomment>IDS_LOG_COL_ALARM</translatorcomment>
            <translation>Message</translation>
        </message>
        <message>
            <source>1163</source>
            <extracomment>导出操作记录</extracomment>
            <translatorcomment>IDS_EXPORT_OPERATION_LOG</translatorcomment>
            <translation>Export log</translation>
        </message>
        <message>
            <source>1164</source>
            <extracomment>txt Files(*.txt)</extracomment>
            <translatorcomment>IDS_FILTER_TXT_FILES</translatorcomment>
            <translation>txt Files(*.txt)</translation>
        </message>
        <message>
            <source>1165</source>
            <extracomment>All Files(*.*)</extracomment>
            <translatorcomment>IDS_FILTER_ALL_FILES</translatorcomment>
            <translation>All Files(*.*)</translation>
        </message>
        <message>
            <source>1166</source>
            <extracomment>文件打开操作失败</extracomment>
            <translatorcomment>IDS_FILE_OPEN_FAILED</translatorcomment>
            <translation>Opening the file failed</translation>
        </message>
        <message>
            <source>1167</source>
            <extracomment>导出操作记录成功</extracomment>
            <translatorcomment>IDS_EXPORT_OPERATION_LOG_DONE</translatorcomment>
            <translation>Log exported</translation>
        </message>
        <message>
            <source>1180</source>
            <extracomment>IP地址无效:请填写以点分隔的四段十进制数,每段0到255,例如192.168.1.100</extracomment>
            <translatorcomment>IDS_IP_ADDRESS_INVALID</translatorcomment>
            <translation>Invalid IP address: enter four decimal numbers from 0 to 255 separated by dots, for example 192.168.1.100</translation>
        </message>
        <message>
            <source>1181</source>
            <extracomment>设置文件 %1 不是普通文件,不读也不写,各项设置取默认值</extracomment>
            <translatorcomment>IDS_SETTINGS_FILE_NOT_REGULAR</translatorcomment>
            <translation>The settings file %1 is not a regular file; it is neither read nor written and every setting takes its default</translation>
        </message>
        <message>
            <source>1182</source>
            <extracomment>设置文件 %1 大于 1 MB,不读也不写,各项设置取默认值</extracomment>
            <translatorcomment>IDS_SETTINGS_FILE_TOO_LARGE</translatorcomment>
            <translation>The settings file %1 is larger than 1 MB; it is neither read nor written and every setting takes its default</translation>
        </message>
        <message>
            <source>1183</source>
            <extracomment>设置文件 %1 无法读取,也不改写,各项设置取默认值</extracomment>
            <translatorcomment>IDS_SETTINGS_FILE_UNREADABLE</translatorcomment>
            <translation>The settings file %1 cannot be read; it is not written either and every setting takes its default</translation>
        </message>
        <message>
            <source>1190</source>
            <extracomment>演示模式:模拟读写器已在 %1 启动,TCP 端口 %2,UDP 端口 %3</extracomment>
            <translatorcomment>IDS_DEMO_READER_STARTED</translatorcomment>
            <translation>Demo mode: emulated reader started on %1, TCP port %2, UDP port %3</translation>
        </message>
        <message>
            <source>1191</source>
            <extracomment>已选择 TCP 并填好地址,请点击"打开连接"</extracomment>
            <translatorcomment>IDS_DEMO_HOW_TO_CONNECT</translatorcomment>
            <translation>TCP is selected and the address filled in; click "Connect"</translation>
        </message>
        <message>
            <source>1192</source>
            <extracomment>演示模式:模拟读写器启动失败(%1)</extracomment>
            <translatorcomment>IDS_DEMO_START_FAILED</translatorcomment>
            <translation>Demo mode: the emulated reader failed to start (%1)</translation>
        </message>
        <message>
            <source>1193</source>
            <extracomment>%1 不存在。
要创建该文件吗?</extracomment>
            <translatorcomment>IDS_CREATE_FILE_QUESTION</translatorcomment>
            <translation>%1 does not exist.
Create the file?</translation>
        </message>
        <message>
            <source>1194</source>
            <extracomment>操作记录</extracomment>
            <translatorcomment>IDS_A11Y_OPERATION_LOG</translatorcomment>
            <translation>Operation log</translation>
        </message>
        <message>
            <source>1195</source>
            <extracomment>串口名称</extracomment>
            <translatorcomment>IDS_A11Y_SERIAL_PORT_BOX</translatorcomment>
            <translation>Serial port name</translation>
        </message>
        <message>
            <source>1196</source>
            <extracomment>读写器系统管理软件标志</extracomment>
            <translatorcomment>IDS_A11Y_BANNER</translatorcomment>
            <translation>Reader management software banner</translation>
        </message>
        <message>
            <source>1197</source>
            <extracomment>%1 不是普通文件,未读取</extracomment>
            <translatorcomment>IDS_FILE_NOT_REGULAR</translatorcomment>
            <translation>%1 is not a regular file; it was not read</translation>
        </message>
        <message>
            <source>1198</source>
            <extracomment>%1 大于 %2,未读取</extracomment>
            <translatorcomment>IDS_FILE_TOO_LARGE</translatorcomment>
            <translation>%1 is larger than %2; it was not read</translation>
        </message>
        <message>
            <source>2000</source>
            <extracomment>被动读卡模式</extracomment>
            <translatorcomment>IDS_PASSIVE_READ_MODE</translatorcomment>
            <translation>Passive reading</translation>
        </message>
        <message>
            <source>2001</source>
            <extracomment>开始读卡</extracomment>
            <translatorcomment>IDS_START_READING</translatorcomment>
            <translation>Start reading</translation>
        </message>
        <message>
            <source>2002</source>
            <extracomment>主动读卡模式</extracomment>
            <translatorcomment>IDS_ACTIVE_READ_MODE</translatorcomment>
            <translation>Active reading</translation>
        </message>
        <message>
            <source>2003</source>
            <extracomment>开始接收</extracomment>
            <translatorcomment>IDS_START_RECEIVING</translatorcomment>
            <translation>Start receiving</translation>
        </message>
        <message>
            <source>2004</source>
            <extracomment>开始EAS监控</extracomment>
            <translatorcomment>IDS_START_EAS_MONITOR</translatorcomment>
            <translation>Start EAS monitoring</translation>
        </message>
        <message>
            <source>2005</source>
            <extracomment>读取方式</extracomment>
            <translatorcomment>IDS_READ_METHOD</translatorcomment>
            <translation>Read method</translation>
        </message>
        <message>
            <source>2006</source>
            <extracomment>单次</extracomment>
            <translatorcomment>IDS_READ_SINGLE</translatorcomment>
            <translation>Single</translation>
        </message>
        <message>
            <source>2007</source>
            <extracomment>循环</extracomment>
            <translatorcomment>IDS_READ_LOOP</translatorcomment>
            <translation>Continuous</translation>
        </message>
        <message>
            <source>2008</source>
            <extracomment>ID</extracomment>
            <translatorcomment>IDS_ID_LABEL</translatorcomment>
            <translation>ID</translation>
        </message>
        <message>
            <source>2009</source>
            <extracomment>BID码</extracomment>
            <translatorcomment>IDS_ID_BID_CODE</translatorcomment>
            <translation>BID</translation>
        </message>
        <message>
            <source>2010</source>
            <extracomment>EID码</extracomment>
            <translatorcomment>IDS_ID_EID_CODE</translatorcomment>
            <translation>EID</translation>
        </message>
        <message>
            <source>2011</source>
            <extracomment>BID码和EID码</extracomment>
            <translatorcomment>IDS_ID_BID_AND_EID_CODE</translatorcomment>
            <translation>BID and EID</translation>
        </message>
        <message>
            <source>2012</source>
            <extracomment>预读数</extracomment>
            <translatorcomment>IDS_PRE_READ_COUNT</translatorcomment>
            <translation>Pre-read count</translation>
        </message>
        <message>
            <source>2013</source>
            <extracomment>停止读卡</extracomment>
            <translatorcomment>IDS_STOP_READING</translatorcomment>
            <translation>Stop reading</translation>
        </message>
        <message>
            <source>2014</source>
            <extracomment>停止接收</extracomment>
            <translatorcomment>IDS_STOP_RECEIVING</translatorcomment>
            <translation>Stop receiving</translation>
        </message>
        <message>
            <source>2015</source>
            <extracomment>清读卡记录</extracomment>
            <translatorcomment>IDS_CLEAR_READ_RECORDS</translatorcomment>
            <translation>Clear read records</translation>
        </message>
        <message>
            <source>2016</source>
            <extracomment>写EID码</extracomment>
            <translatorcomment>IDS_WRITE_EID</translatorcomment>
            <translation>Write EID</translation>
        </message>
        <message>
            <source>2017</source>
            <extracomment>设置密码</extracomment>
            <translatorcomment>IDS_SET_PASSWORD</translatorcomment>
            <translation>Set password</translation>
        </message>
        <message>
            <source>2018</source>
            <extracomment>标签锁操作</extracomment>
            <translatorcomment>IDS_TAG_LOCK</translatorcomment>
            <translation>Lock tag</translation>
        </message>
        <message>
            <source>2019</source>
            <extracomment>读写数据</extracomment>
            <translatorcomment>IDS_READ_WRITE_DATA</translatorcomment>
            <translation>Read/write data</translation>
        </message>
        <message>
            <source>2020</source>
            <extracomment>标签查找</extracomment>
            <translatorcomment>IDS_TAG_SEARCH</translatorcomment>
            <translation>Find tag</translation>
        </message>
        <message>
            <source>2021</source>
            <extracomment>标签选择</extracomment>
            <translatorcomment>IDS_TAG_SELECT</translatorcomment>
            <translation>Select tag</translation>
        </message>
        <message>
            <source>2022</source>
            <extracomment>EAS标志设置</extracomment>
            <translatorcomment>IDS_EAS_FLAG_SET</translatorcomment>
            <translation>Set EAS flag</translation>
        </message>
        <message>
            <source>2023</source>
            <extracomment>EAS标志查询</extracomment>
            <translatorcomment>IDS_EAS_FLAG_QUERY</translatorcomment>
            <translation>Query EAS flag</translation>
        </message>
        <message>
            <source>2024</source>
            <extracomment>结束EAS监控</extracomment>
            <translatorcomment>IDS_END_EAS_MONITOR</translatorcomment>
            <translation>Stop EAS monitoring</translation>
        </message>
        <message>
            <source>2025</source>
            <extracomment>请输入一个正整数。</extracomment>
            <translatorcomment>IDS_ENTER_POSITIVE_INTEGER</translatorcomment>
            <translation>Enter a positive whole number.</translation>
        </message>
        <message>
            <source>2026</source>
            <extracomment>发送读EPC码指令操作失败</extracomment>
            <translatorcomment>IDS_SEND_READ_COMMAND_FAILED</translatorcomment>
            <translation>Sending the read command failed</translation>
        </message>
        <message>
            <source>2027</source>
            <extracomment>开始读ID码</extracomment>
            <translatorcomment>IDS_READING_STARTED</translatorcomment>
            <translation>Reading ID codes</translation>
        </message>
        <message>
            <source>2028</source>
            <extracomment>单次读卡已完成</extracomment>
            <translatorcomment>IDS_SINGLE_READ_DONE</translatorcomment>
            <translation>Single read finished</translation>
        </message>
        <message>
            <source>2029</source>
            <extracomment>结束EAS监控成功</extracomment>
            <translatorcomment>IDS_END_EAS_MONITOR_DONE</translatorcomment>
            <translation>EAS monitoring stopped</translation>
        </message>
        <message>
            <source>2030</source>
            <extracomment>ID操作</extracomment>
            <translatorcomment>IDS_GROUP_ID_OPERATIONS</translatorcomment>
            <translation>ID operations</translation>
        </message>
        <message>
            <source>2031</source>
            <extracomment>功能操作</extracomment>
            <translatorcomment>IDS_GROUP_FUNCTIONS</translatorcomment>
            <translation>Functions</translation>
        </message>
        <message>
            <source>2032</source>
            <extracomment>EAS功能</extracomment>
            <translatorcomment>IDS_GROUP_EAS</translatorcomment>
            <translation>EAS</translation>
        </message>
        <message>
            <source>2033</source>
            <extracomment>计数</extracomment>
            <translatorcomment>IDS_COUNT</translatorcomment>
            <translation>Count</translation>
        </message>
        <message>
            <source>2034</source>
            <extracomment>总数</extracomment>
            <translatorcomment>IDS_TOTAL</translatorcomment>
            <translation>Total</translation>
        </message>
        <message>
            <source>2035</source>
            <extracomment>标签选择配置</extracomment>
            <translatorcomment>IDS_TAG_SELECT_CONFIG</translatorcomment>
            <translation>Tag selection</translation>
        </message>
        <message>
            <source>2036</source>
            <extracomment>上次读卡尚未结束,请稍候再试</extracomment>
            <translatorcomment>IDS_READ_LOOP_NOT_ENDED</translatorcomment>
            <translation>The last read has not finished yet; please try again shortly</translation>
        </message>
        <message>
            <source>2100</source>
            <extracomment>卡号</extracomment>
            <translatorcomment>IDS_COL_CARD_NUMBER</translatorcomment>
            <translation>Card number</translation>
        </message>
        <message>
            <source>2101</source>
            <extracomment>序号</extracomment>
            <translatorcomment>IDS_COL_INDEX</translatorcomment>
            <translation>No.</translation>
        </message>
        <message>
            <source>2102</source>
            <extracomment>次数</extracomment>
            <translatorcomment>IDS_COL_TIMES</translatorcomment>
            <translation>Times</translation>
        </message>
        <message>
            <source>2103</source>
            <extracomment>读取时间</extracomment>
            <translatorcomment>IDS_COL_READ_TIME</translatorcomment>
            <translation>Read time</translation>
        </message>
        <message>
            <source>2104</source>
            <extracomment>标签温度</extracomment>
            <translatorcomment>IDS_COL_TEMPERATURE</translatorcomment>
            <translation>Temp.</translation>
        </message>
        <message>
            <source>2105</source>
            <extracomment>场强</extracomment>
            <translatorcomment>IDS_COL_FIELD_STRENGTH</translatorcomment>
            <translation>Strength</translation>
        </message>
        <message>
            <source>2106</source>
            <extracomment>地址</extracomment>
            <translatorcomment>IDS_COL_ADDRESS</translatorcomment>
            <translation>Address</translation>
        </message>
        <message>
            <source>2107</source>
            <extracomment>您没有选中标签</extracomment>
            <translatorcomment>IDS_NO_TAG_SELECTED</translatorcomment>
            <translation>No tag is selected</translation>
        </message>
        <message>
            <source>2108</source>
            <extracomment>标签选择配置操作成功</extracomment>
            <translatorcomment>IDS_TAG_SELECT_CONFIG_DONE</translatorcomment>
            <translation>Tag selection set</translation>
        </message>
        <message>
            <source>2109</source>
            <extracomment>标签选择配置操作失败</extracomment>
            <translatorcomment>IDS_TAG_SELECT_CONFIG_FAILED</translatorcomment>
            <translation>Setting the tag selection failed</translation>
        </message>
        <message>
            <source>2110</source>
            <extracomment>拷贝卡号</extracomment>
            <translatorcomment>IDS_COPY_CARD_NUMBER</translatorcomment>
            <translation>Copy card number</translation>
        </message>
        <message>
            <source>2111</source>
            <extracomment>导出卡号</extracomment>
            <translatorcomment>IDS_EXPORT_CARD_NUMBERS</translatorcomment>
            <translation>Export card numbers</translation>
        </message>
        <message>
            <source>2112</source>
            <extracomment>导出列表</extracomment>
            <translatorcomment>IDS_EXPORT_LIST</translatorcomment>
            <translation>Export list</translation>
        </message>
        <message>
            <source>2113</source>
            <extracomment>-</extracomment>
            <translatorcomment>IDS_NO_VALUE</translatorcomment>
            <translation>-</translation>
        </message>
        <message>
            <source>2150</source>
            <extracomment>卡号：</extracomment>
            <translatorcomment>IDS_RECORD_CARD_NUMBER</translatorcomment>
            <translation>Card number: </translation>
        </message>
        <message>
            <source>2151</source>
            <extracomment>读取次数：</extracomment>
            <translatorcomment>IDS_RECORD_READ_COUNT</translatorcomment>
            <translation>Times read: </translation>
        </message>
        <message>
            <source>2152</source>
            <extracomment>最后读取时间：</extracomment>
            <translatorcomment>IDS_RECORD_LAST_READ_TIME</translatorcomment>
            <translation>Last read: </translation>
        </message>
        <message>
            <source>2153</source>
            <extracomment>打开读卡记录保存文件操作失败</extracomment>
            <translatorcomment>IDS_RECORD_FILE_OPEN_FAILED</translatorcomment>
            <translation>Opening the read-record file failed</translation>
        </message>
        <message>
            <source>2154</source>
            <extracomment>导出读卡记录</extracomment>
            <translatorcomment>IDS_EXPORT_READ_RECORDS</translatorcomment>
            <translation>Export read records</translation>
        </message>
        <message>
            <source>2155</source>
            <extracomment>导出读卡记录成功</extracomment>
            <translatorcomment>IDS_EXPORT_READ_RECORDS_DONE</translatorcomment>
            <translation>Read records exported</translation>
        </message>
        <message>
            <source>2156</source>
            <extracomment>写入读卡记录保存文件操作失败</extracomment>
            <translatorcomment>IDS_RECORD_FILE_WRITE_FAILED</translatorcomment>
            <translation>Writing the read-record file failed</translation>
        </message>
        <message>
            <source>2200</source>
            <extracomment>(*100毫秒)</extracomment>
            <translatorcomment>IDS_UNIT_100MS</translatorcomment>
            <translation>(x100 ms)</translation>
        </message>
        <message>
            <source>2201</source>
            <extracomment>查询</extracomment>
            <translatorcomment>IDS_QUERY</translatorcomment>
            <translation>Query</translation>
        </message>
        <message>
            <source>2202</source>
            <extracomment>设  置</extracomment>
            <translatorcomment>IDS_SET_SPACED</translatorcomment>
            <translation>Set</translation>
        </message>
        <message>
            <source>2203</source>
            <extracomment>清除</extracomment>
            <translatorcomment>IDS_CLEAR</translatorcomment>
            <translation>Clear</translation>
        </message>
        <message>
            <source>2204</source>
            <extracomment>导出</extracomment>
            <translatorcomment>IDS_EXPORT</translatorcomment>
            <translation>Export</translation>
        </message>
        <message>
            <source>2205</source>
            <extracomment>设置</extracomment>
            <translatorcomment>IDS_SET</translatorcomment>
            <translation>Set</translation>
        </message>
        <message>
            <source>2206</source>
            <extracomment>读写器时间配置</extracomment>
            <translatorcomment>IDS_READER_TIME_CONFIG</translatorcomment>
            <translation>Reader clock</translation>
        </message>
        <message>
            <source>2207</source>
            <extracomment>标签总数</extracomment>
            <translatorcomment>IDS_TAG_TOTAL</translatorcomment>
            <translation>Tag total</translation>
        </message>
        <message>
            <source>2208</source>
            <extracomment>Flash缓存</extracomment>
            <translatorcomment>IDS_FLASH_CACHE</translatorcomment>
            <translation>Flash cache</translation>
        </message>
        <message>
            <source>2209</source>
            <extracomment>标签过滤</extracomment>
            <translatorcomment>IDS_TAG_FILTER</translatorcomment>
            <translation>Tag filter</translation>
        </message>
        <message>
            <source>2210</source>
            <extracomment>过滤时间</extracomment>
            <translatorcomment>IDS_FILTER_TIME</translatorcomment>
            <translation>Filter time</translation>
        </message>
        <message>
            <source>2211</source>
            <extracomment>Flash缓存或标签过滤，至少得选一个</extracomment>
            <translatorcomment>IDS_FLASH_OR_FILTER_REQUIRED</translatorcomment>
            <translation>Choose the Flash cache, the tag filter or both</translation>
        </message>
        <message>
            <source>2212</source>
            <extracomment>查询标签总数成功</extracomment>
            <translatorcomment>IDS_QUERY_TAG_TOTAL_DONE</translatorcomment>
            <translation>Tag total queried</translation>
        </message>
        <message>
            <source>2213</source>
            <extracomment>确定</extracomment>
            <translatorcomment>IDS_OK</translatorcomment>
            <translation>OK</translation>
        </message>
        <message>
            <source>2214</source>
            <extracomment>取消</extracomment>
            <translatorcomment>IDS_CANCEL</translatorcomment>
            <translation>Cancel</translation>
        </message>
        <message>
            <source>2215</source>
            <extracomment>canceling</extracomment>
            <translatorcomment>IDS_CANCELING</translatorcomment>
            <translation>canceling</translation>
        </message>
        <message>
            <source>2216</source>
            <extracomment>查询读写器时间失败</extracomment>
            <translatorcomment>IDS_QUERY_READER_TIME_FAILED</translatorcomment>
            <translation>Querying the reader clock failed</translation>
        </message>
        <message>
            <source>2217</source>
            <extracomment>年必须设置为2000~2099之间</extracomment>
            <translatorcomment>IDS_YEAR_RANGE</translatorcomment>
            <translation>The year must be between 2000 and 2099</translation>
        </message>
        <message>
            <source>2218</source>
            <extracomment>小时必须为0~23</extracomment>
            <translatorcomment>IDS_HOUR_RANGE</translatorcomment>
            <translation>The hour must be between 0 and 23</translation>
        </message>
        <message>
            <source>2219</source>
            <extracomment>分钟必须为0~59</extracomment>
            <translatorcomment>IDS_MINUTE_RANGE</translatorcomment>
            <translation>The minute must be between 0 and 59</translation>
        </message>
        <message>
            <source>2220</source>
            <extracomment>秒数必须为0~59</extracomment>
            <translatorcomment>IDS_SECOND_RANGE</translatorcomment>
            <translation>The second must be between 0 and 59</translation>
        </message>
        <message>
            <source>2221</source>
            <extracomment>设置读写器时间成功</extracomment>
            <translatorcomment>IDS_SET_READER_TIME_DONE</translatorcomment>
            <translation>Reader clock set</translation>
        </message>
        <message>
            <source>2222</source>
            <extracomment>设置读写器时间失败</extracomment>
            <translatorcomment>IDS_SET_READER_TIME_FAILED</translatorcomment>
            <translation>Setting the reader clock failed</translation>
        </message>
        <message>
            <source>2223</source>
            <extracomment>查询标签总数失败</extracomment>
            <translatorcomment>IDS_QUERY_TAG_TOTAL_FAILED</translatorcomment>
            <translation>Querying the tag total failed</translation>
        </message>
        <message>
            <source>2224</source>
            <extracomment>清除成功</extracomment>
            <translatorcomment>IDS_CLEAR_DONE</translatorcomment>
            <translation>Cleared</translation>
        </message>
        <message>
            <source>2225</source>
            <extracomment>清除失败</extracomment>
            <translatorcomment>IDS_CLEAR_FAILED</translatorcomment>
            <translation>Clearing failed</translation>
        </message>
        <message>
            <source>2226</source>
            <extracomment>设置标签过滤成功</extracomment>
            <translatorcomment>IDS_SET_TAG_FILTER_DONE</translatorcomment>
            <translation>Tag filter set</translation>
        </message>
        <message>
            <source>2227</source>
            <extracomment>设置标签过滤失败</extracomment>
            <translatorcomment>IDS_SET_TAG_FILTER_FAILED</translatorcomment>
            <translation>Setting the tag filter failed</translation>
        </message>
        <message>
            <source>2228</source>
            <extracomment>请输入一个整数。</extracomment>
            <translatorcomment>IDS_ENTER_INTEGER</translatorcomment>
            <translation>Enter a whole number.</translation>
        </message>
        <message>
            <source>2229</source>
            <extracomment>标签过滤时间范围为1~255</extracomment>
            <translatorcomment>IDS_FILTER_TIME_RANGE</translatorcomment>
            <translation>The filter time must be between 1 and 255</translation>
        </message>
        <message>
            <source>2230</source>
            <extracomment>设置标签过滤时间成功</extracomment>
            <translatorcomment>IDS_SET_FILTER_TIME_DONE</translatorcomment>
            <translation>Filter time set</translation>
        </message>
        <message>
            <source>2231</source>
            <extracomment>设置标签过滤时间失败</extracomment>
            <translatorcomment>IDS_SET_FILTER_TIME_FAILED</translatorcomment>
            <translation>Setting the filter time failed</translation>
        </message>
        <message>
            <source>2232</source>
            <extracomment>设置启用Flash缓存成功</extracomment>
            <translatorcomment>IDS_SET_FLASH_CACHE_DONE</translatorcomment>
            <translation>Flash cache setting saved</translation>
        </message>
        <message>
            <source>2233</source>
            <extracomment>设置启用Flash缓存失败</extracomment>
            <translatorcomment>IDS_SET_FLASH_CACHE_FAILED</translatorcomment>
            <translation>Setting the Flash cache failed</translation>
        </message>
        <message>
            <source>2234</source>
            <extracomment>查询是否启用标签过滤成功</extracomment>
            <translatorcomment>IDS_QUERY_TAG_FILTER_DONE</translatorcomment>
            <translation>Tag filter setting queried</translation>
        </message>
        <message>
            <source>2235</source>
            <extracomment>查询是否启用标签过滤失败</extracomment>
            <translatorcomment>IDS_QUERY_TAG_FILTER_FAILED</translatorcomment>
            <translation>Querying the tag filter setting failed</translation>
        </message>
        <message>
            <source>2236</source>
            <extracomment>查询标签过滤时间失败</extracomment>
            <translatorcomment>IDS_QUERY_FILTER_TIME_FAILED</translatorcomment>
            <translation>Querying the filter time failed</translation>
        </message>
        <message>
            <source>2237</source>
            <extracomment>查询标签过滤时间成功</extracomment>
            <translatorcomment>IDS_QUERY_FILTER_TIME_DONE</translatorcomment>
            <translation>Filter time queried</translation>
        </message>
        <message>
            <source>2238</source>
            <extracomment>查询读写器时间成功</extracomment>
            <translatorcomment>IDS_QUERY_READER_TIME_DONE</translatorcomment>
            <translation>Reader clock queried</translation>
        </message>
        <message>
            <source>2239</source>
            <extracomment>查询是否启用Flash缓存失败</extracomment>
            <translatorcomment>IDS_QUERY_FLASH_CACHE_FAILED</translatorcomment>
            <translation>Querying the Flash cache setting failed</translation>
        </message>
        <message>
            <source>2240</source>
            <extracomment>查询是否启用Flash缓存成功</extracomment>
            <translatorcomment>IDS_QUERY_FLASH_CACHE_DONE</translatorcomment>
            <translation>Flash cache setting queried</translation>
        </message>
        <message>
            <source>2241</source>
            <extracomment>读卡次数</extracomment>
            <translatorcomment>IDS_COL_READ_COUNT</translatorcomment>
            <translation>Times read</translation>
        </message>
        <message>
            <source>2242</source>
            <extracomment>当前标签总数为0,不需要导出</extracomment>
            <translatorcomment>IDS_NOTHING_TO_EXPORT</translatorcomment>
            <translation>There are no tags to export</translation>
        </message>
        <message>
            <source>2243</source>
            <extracomment>导出完成</extracomment>
            <translatorcomment>IDS_EXPORT_COMPLETE</translatorcomment>
            <translation>Export finished</translation>
        </message>
        <message>
            <source>2244</source>
            <extracomment>确定退出吗</extracomment>
            <translatorcomment>IDS_CONFIRM_QUIT_EXPORT</translatorcomment>
            <translation>Stop the export?</translation>
        </message>
        <message>
            <source>2245</source>
            <extracomment>清除将删除Flash缓存中的全部读卡记录,确定清除吗?</extracomment>
            <translatorcomment>IDS_CONFIRM_CLEAR_FLASH</translatorcomment>
            <translation>Clearing deletes every read record in the Flash cache. Clear it?</translation>
        </message>
        <message>
            <source>2246</source>
            <extracomment>时间</extracomment>
            <translatorcomment>IDS_COL_TIME</translatorcomment>
            <translation>Time</translation>
        </message>
        <message>
            <source>2247</source>
            <extracomment>标签列表</extracomment>
            <translatorcomment>IDS_A11Y_TAG_LIST</translatorcomment>
            <translation>Tag list</translation>
        </message>
        <message>
            <source>2248</source>
            <extracomment>导出未完成:共%2条记录,已读取%1条</extracomment>
            <translatorcomment>IDS_EXPORT_INCOMPLETE</translatorcomment>
            <translation>Export incomplete: %1 of %2 records read</translation>
        </message>
        <message>
            <source>2249</source>
            <extracomment>导出进度</extracomment>
            <translatorcomment>IDS_A11Y_EXPORT_PROGRESS</translatorcomment>
            <translation>Export progress</translation>
        </message>
        <message>
            <source>3000</source>
            <extracomment>ID类型</extracomment>
            <translatorcomment>IDS_ID_TYPE</translatorcomment>
            <translation>ID type</translation>
        </message>
        <message>
            <source>3001</source>
            <extracomment>BID</extracomment>
            <translatorcomment>IDS_ID_BID</translatorcomment>
            <translation>BID</translation>
        </message>
        <message>
            <source>3002</source>
            <extracomment>EID</extracomment>
            <translatorcomment>IDS_ID_EID</translatorcomment>
            <translation>EID</translation>
        </message>
        <message>
            <source>3003</source>
            <extracomment>访问密码</extracomment>
            <translatorcomment>IDS_ACCESS_PASSWORD</translatorcomment>
            <translation>Access password</translation>
        </message>
        <message>
            <source>3004</source>
            <extracomment>配置密码</extracomment>
            <translatorcomment>IDS_CONFIG_PASSWORD</translatorcomment>
            <translation>Configuration password</translation>
        </message>
        <message>
            <source>3005</source>
            <extracomment>初始密码：</extracomment>
            <translatorcomment>IDS_INITIAL_PASSWORD</translatorcomment>
            <translation>Initial password: </translation>
        </message>
        <message>
            <source>3006</source>
            <extracomment>*标签默认访问密码为:</extracomment>
            <translatorcomment>IDS_DEFAULT_ACCESS_PASSWORD_NOTE</translatorcomment>
            <translation>*Default tag access password: </translation>
        </message>
        <message>
            <source>3007</source>
            <extracomment>旧密码</extracomment>
            <translatorcomment>IDS_OLD_PASSWORD</translatorcomment>
            <translation>Old password</translation>
        </message>
        <message>
            <source>3008</source>
            <extracomment>新密码</extracomment>
            <translatorcomment>IDS_NEW_PASSWORD</translatorcomment>
            <translation>New password</translation>
        </message>
        <message>
            <source>3009</source>
            <extracomment>锁定</extracomment>
            <translatorcomment>IDS_LOCK</translatorcomment>
            <translation>Lock</translation>
        </message>
        <message>
            <source>3010</source>
            <extracomment>解锁</extracomment>
            <translatorcomment>IDS_UNLOCK</translatorcomment>
            <translation>Unlock</translation>
        </message>
        <message>
            <source>3011</source>
            <extracomment>*标签密码必然为4个字节</extracomment>
            <translatorcomment>IDS_PASSWORD_MUST_BE_4_BYTES</translatorcomment>
            <translation>*A tag password is always 4 bytes</translation>
        </message>
        <message>
            <source>3012</source>
            <extracomment>标签旧密码长度不足4个字节</extracomment>
            <translatorcomment>IDS_OLD_PASSWORD_TOO_SHORT</translatorcomment>
            <translation>The old tag password is shorter than 4 bytes</translation>
        </message>
        <message>
            <source>3013</source>
            <extracomment>标签新密码长度不足4个字节</extracomment>
            <translatorcomment>IDS_NEW_PASSWORD_TOO_SHORT</translatorcomment>
            <translation>The new tag password is shorter than 4 bytes</translation>
        </message>
        <message>
            <source>3014</source>
            <extracomment>密码长度不足4个字节</extracomment>
            <translatorcomment>IDS_PASSWORD_TOO_SHORT</translatorcomment>
            <translation>The password is shorter than 4 bytes</translation>
        </message>
        <message>
            <source>3015</source>
            <extracomment>标签访问密码为空</extracomment>
            <translatorcomment>IDS_ACCESS_PASSWORD_EMPTY</translatorcomment>
            <translation>The tag access password is empty</translation>
        </message>
        <message>
            <source>3016</source>
            <extracomment>标签访问密码应为4个字节</extracomment>
            <translatorcomment>IDS_ACCESS_PASSWORD_NOT_4_BYTES</translatorcomment>
            <translation>The tag access password must be 4 bytes</translation>
        </message>
        <message>
            <source>3017</source>
            <extracomment>标签ID不能为空</extracomment>
            <translatorcomment>IDS_TAG_ID_EMPTY</translatorcomment>
            <translation>The tag ID must not be empty</translation>
        </message>
        <message>
            <source>3018</source>
            <extracomment>标签号超出范围(0~4294967295)</extracomment>
            <translatorcomment>IDS_TAG_NUMBER_OUT_OF_RANGE</translatorcomment>
            <translation>Tag number out of range (0 to 4294967295)</translation>
        </message>
        <message>
            <source>3019</source>
            <extracomment>标签密码必须为8位十六进制数字</extracomment>
            <translatorcomment>IDS_PASSWORD_NOT_HEX</translatorcomment>
            <translation>the tag password must be eight hexadecimal digits</translation>
        </message>
        <message>
            <source>3100</source>
            <extracomment>要写入的标签ID码</extracomment>
            <translatorcomment>IDS_TAG_ID_TO_WRITE</translatorcomment>
            <translation>Tag ID to write</translation>
        </message>
        <message>
            <source>3101</source>
            <extracomment>写入的EID码</extracomment>
            <translatorcomment>IDS_EID_TO_WRITE</translatorcomment>
            <translation>EID to write</translation>
        </message>
        <message>
            <source>3102</source>
            <extracomment>选择密码设置类型</extracomment>
            <translatorcomment>IDS_CHOOSE_PASSWORD_KIND</translatorcomment>
            <translation>Password to set</translation>
        </message>
        <message>
            <source>3103</source>
            <extracomment>ID编码</extracomment>
            <translatorcomment>IDS_ID_CODE</translatorcomment>
            <translation>ID code</translation>
        </message>
        <message>
            <source>3104</source>
            <extracomment>锁操作</extracomment>
            <translatorcomment>IDS_LOCK_OPERATION</translatorcomment>
            <translation>Lock operation</translation>
        </message>
        <message>
            <source>3105</source>
            <extracomment>操作类型</extracomment>
            <translatorcomment>IDS_OPERATION_TYPE</translatorcomment>
            <translation>Operation</translation>
        </message>
        <message>
            <source>3106</source>
            <extracomment>首地址</extracomment>
            <translatorcomment>IDS_FIRST_ADDRESS</translatorcomment>
            <translation>Start address</translation>
        </message>
        <message>
            <source>3107</source>
            <extracomment>长度</extracomment>
            <translatorcomment>IDS_LENGTH</translatorcomment>
            <translation>Length</translation>
        </message>
        <message>
            <source>3108</source>
            <extracomment>写EID码成功</extracomment>
            <translatorcomment>IDS_WRITE_EID_DONE</translatorcomment>
            <translation>EID written</translation>
        </message>
        <message>
            <source>3109</source>
            <extracomment>写入EID码操作失败</extracomment>
            <translatorcomment>IDS_WRITE_EID_FAILED</translatorcomment>
            <translation>Writing the EID failed</translation>
        </message>
        <message>
            <source>3110</source>
            <extracomment>访问密码设置成功</extracomment>
            <translatorcomment>IDS_SET_ACCESS_PASSWORD_DONE</translatorcomment>
            <translation>Access password set</translation>
        </message>
        <message>
            <source>3111</source>
            <extracomment>访问密码设置操作失败</extracomment>
            <translatorcomment>IDS_SET_ACCESS_PASSWORD_FAILED</translatorcomment>
            <translation>Setting the access password failed</translation>
        </message>
        <message>
            <source>3112</source>
            <extracomment>配置密码设置成功</extracomment>
            <translatorcomment>IDS_SET_CONFIG_PASSWORD_DONE</translatorcomment>
            <translation>Configuration password set</translation>
        </message>
        <message>
            <source>3113</source>
            <extracomment>配置密码设置操作失败</extracomment>
            <translatorcomment>IDS_SET_CONFIG_PASSWORD_FAILED</translatorcomment>
            <translation>Setting the configuration password failed</translation>
        </message>
        <message>
            <source>3114</source>
            <extracomment>标签操作失败</extracomment>
            <translatorcomment>IDS_TAG_OPERATION_FAILED</translatorcomment>
            <translation>Tag operation failed</translation>
        </message>
        <message>
            <source>3115</source>
            <extracomment>操作长度必须大于0</extracomment>
            <translatorcomment>IDS_LENGTH_MUST_BE_POSITIVE</translatorcomment>
            <translation>The length must be greater than 0</translation>
        </message>
        <message>
            <source>3116</source>
            <extracomment>起始地址必须大于等于0</extracomment>
            <translatorcomment>IDS_START_ADDRESS_NOT_NEGATIVE</translatorcomment>
            <translation>The start address must not be negative</translation>
        </message>
        <message>
            <source>3117</source>
            <extracomment>用户数据区首地址加用户数据长度不能大于512</extracomment>
            <translatorcomment>IDS_USER_AREA_LIMIT_512</translatorcomment>
            <translation>Start address plus length must not exceed 512 in the user data area</translation>
        </message>
        <message>
            <source>3118</source>
            <extracomment>标签锁定操作成功</extracomment>
            <translatorcomment>IDS_TAG_LOCK_DONE</translatorcomment>
            <translation>Tag locked</translation>
        </message>
        <message>
            <source>3119</source>
            <extracomment>标签解锁操作成功</extracomment>
            <translatorcomment>IDS_TAG_UNLOCK_DONE</translatorcomment>
            <translation>Tag unlocked</translation>
        </message>
        <message>
            <source>3200</source>
            <extracomment>有源读写数据</extracomment>
            <translatorcomment>IDS_ACTIVE_DATA_TITLE</translatorcomment>
            <translation>Active tag data</translation>
        </message>
        <message>
            <source>3201</source>
            <extracomment>读/写数据区选择</extracomment>
            <translatorcomment>IDS_DATA_AREA_SELECT</translatorcomment>
            <translation>Data area to read or write</translation>
        </message>
        <message>
            <source>3202</source>
            <extracomment>读数据</extracomment>
            <translatorcomment>IDS_READ_DATA</translatorcomment>
            <translation>Read data</translation>
        </message>
        <message>
            <source>3203</source>
            <extracomment>写数据</extracomment>
            <translatorcomment>IDS_WRITE_DATA</translatorcomment>
            <translation>Write data</translation>
        </message>
        <message>
            <source>3204</source>
            <extracomment>地址与长度和必须小于64</extracomment>
            <translatorcomment>IDS_ADDRESS_LENGTH_BELOW_64</translatorcomment>
            <translation>Address plus length must be less than 64</translation>
        </message>
        <message>
            <source>3205</source>
            <extracomment>存储块区</extracomment>
            <translatorcomment>IDS_MEMORY_BLOCK</translatorcomment>
            <translation>Memory block</translation>
        </message>
        <message>
            <source>3206</source>
            <extracomment>数据起始地址</extracomment>
            <translatorcomment>IDS_DATA_START_ADDRESS</translatorcomment>
            <translation>Start address</translation>
        </message>
        <message>
            <source>3207</source>
            <extracomment>字节数</extracomment>
            <translatorcomment>IDS_BYTE_COUNT</translatorcomment>
            <translation>Bytes</translation>
        </message>
        <message>
            <source>3208</source>
            <extracomment>已输入字符数: </extracomment>
            <translatorcomment>IDS_CHARS_ENTERED</translatorcomment>
            <translation>Characters entered: </translation>
        </message>
        <message>
            <source>3209</source>
            <extracomment>初始地址加长度的和不能大于%d</extracomment>
            <translatorcomment>IDS_ADDRESS_LENGTH_LIMIT</translatorcomment>
            <translation>Start address plus length must not exceed %d</translation>
        </message>
        <message>
            <source>3210</source>
            <extracomment>读标签数据操作失败</extracomment>
            <translatorcomment>IDS_READ_TAG_DATA_FAILED</translatorcomment>
            <translation>Reading the tag data failed</translation>
        </message>
        <message>
            <source>3211</source>
            <extracomment>读标签数据成功</extracomment>
            <translatorcomment>IDS_READ_TAG_DATA_DONE</translatorcomment>
            <translation>Tag data read</translation>
        </message>
        <message>
            <source>3212</source>
            <extracomment>读%d数据所用时间:%d毫秒</extracomment>
            <translatorcomment>IDS_READ_DATA_TIME</translatorcomment>
            <translation>Reading %d bytes took %d ms</translation>
        </message>
        <message>
            <source>3213</source>
            <extracomment>标签数据区数据与写入长度不符</extracomment>
            <translatorcomment>IDS_DATA_LENGTH_MISMATCH</translatorcomment>
            <translation>The data in the tag's data area does not match the length written</translation>
        </message>
        <message>
            <source>3214</source>
            <extracomment>写用户数据区操作失败</extracomment>
            <translatorcomment>IDS_WRITE_USER_DATA_FAILED</translatorcomment>
            <translation>Writing the user data area failed</translation>
        </message>
        <message>
            <source>3215</source>
            <extracomment>写%d数据所用时间:%d毫秒</extracomment>
            <translatorcomment>IDS_WRITE_DATA_TIME</translatorcomment>
            <translation>Writing %d bytes took %d ms</translation>
        </message>
        <message>
            <source>3216</source>
            <extracomment>写用户数据区成功</extracomment>
            <translatorcomment>IDS_WRITE_USER_DATA_DONE</translatorcomment>
            <translation>User data area written</translation>
        </message>
        <message>
            <source>3217</source>
            <extracomment>已输入字符数:0</extracomment>
            <translatorcomment>IDS_CHARS_ENTERED_ZERO</translatorcomment>
            <translation>Characters entered: 0</translation>
        </message>
        <message>
            <source>3300</source>
            <extracomment>EAS标志数据位</extracomment>
            <translatorcomment>IDS_EAS_FLAG_BITS</translatorcomment>
            <translation>EAS flag bits</translation>
        </message>
        <message>
            <source>3301</source>
            <extracomment>使能</extracomment>
            <translatorcomment>IDS_ENABLE</translatorcomment>
            <translation>Enable</translation>
        </message>
        <message>
            <source>3302</source>
            <extracomment>EAS寄存器设置</extracomment>
            <translatorcomment>IDS_EAS_REGISTER_SET_TITLE</translatorcomment>
            <translation>Set EAS register</translation>
        </message>
        <message>
            <source>3303</source>
            <extracomment>EAS寄存器查询</extracomment>
            <translatorcomment>IDS_EAS_REGISTER_QUERY_TITLE</translatorcomment>
            <translation>Query EAS register</translation>
        </message>
        <message>
            <source>3304</source>
            <extracomment>置位方式</extracomment>
            <translatorcomment>IDS_SET_METHOD</translatorcomment>
            <translation>Setting</translation>
        </message>
        <message>
            <source>3305</source>
            <extracomment>设置寄存器位</extracomment>
            <translatorcomment>IDS_SET_REGISTER_BITS</translatorcomment>
            <translation>Set register bits</translation>
        </message>
        <message>
            <source>3306</source>
            <extracomment>查询寄存器</extracomment>
            <translatorcomment>IDS_QUERY_REGISTER</translatorcomment>
            <translation>Query register</translation>
        </message>
        <message>
            <source>3307</source>
            <extracomment>EAS监控启动</extracomment>
            <translatorcomment>IDS_EAS_MONITOR_START_TITLE</translatorcomment>
            <translation>Start EAS monitoring</translation>
        </message>
        <message>
            <source>3308</source>
            <extracomment>标签ID</extracomment>
            <translatorcomment>IDS_TAG_ID</translatorcomment>
            <translation>Tag ID</translation>
        </message>
        <message>
            <source>3309</source>
            <extracomment>标签LED</extracomment>
            <translatorcomment>IDS_TAG_LED</translatorcomment>
            <translation>Tag LED</translation>
        </message>
        <message>
            <source>3310</source>
            <extracomment>标签蜂鸣器</extracomment>
            <translatorcomment>IDS_TAG_BUZZER</translatorcomment>
            <translation>Tag buzzer</translation>
        </message>
        <message>
            <source>3311</source>
            <extracomment>查找</extracomment>
            <translatorcomment>IDS_SEARCH</translatorcomment>
            <translation>Find</translation>
        </message>
        <message>
            <source>3312</source>
            <extracomment>停止</extracomment>
            <translatorcomment>IDS_STOP</translatorcomment>
            <translation>Stop</translation>
        </message>
        <message>
            <source>3313</source>
            <extracomment>EAS标志位设置操作成功</extracomment>
            <translatorcomment>IDS_EAS_FLAG_SET_DONE</translatorcomment>
            <translation>EAS flag set</translation>
        </message>
        <message>
            <source>3314</source>
            <extracomment>EAS标志位设置操作失败</extracomment>
            <translatorcomment>IDS_EAS_FLAG_SET_FAILED</translatorcomment>
            <translation>Setting the EAS flag failed</translation>
        </message>
        <message>
            <source>3315</source>
            <extracomment>EAS标志位查询操作成功</extracomment>
            <translatorcomment>IDS_EAS_FLAG_QUERY_DONE</translatorcomment>
            <translation>EAS flag queried</translation>
        </message>
        <message>
            <source>3316</source>
            <extracomment>EAS标志位查询操作失败</extracomment>
            <translatorcomment>IDS_EAS_FLAG_QUERY_FAILED</translatorcomment>
            <translation>Querying the EAS flag failed</translation>
        </message>
        <message>
            <source>3317</source>
            <extracomment>开始EAS监控成功</extracomment>
            <translatorcomment>IDS_START_EAS_MONITOR_DONE</translatorcomment>
            <translation>EAS monitoring started</translation>
        </message>
        <message>
            <source>3318</source>
            <extracomment>开始EAS监控失败</extracomment>
            <translatorcomment>IDS_START_EAS_MONITOR_FAILED</translatorcomment>
            <translation>Starting EAS monitoring failed</translation>
        </message>
        <message>
            <source>3319</source>
            <extracomment>查找标签设置成功</extracomment>
            <translatorcomment>IDS_TAG_SEARCH_SET_DONE</translatorcomment>
            <translation>Tag search started</translation>
        </message>
        <message>
            <source>3320</source>
            <extracomment>查找标签设置失败</extracomment>
            <translatorcomment>IDS_TAG_SEARCH_SET_FAILED</translatorcomment>
            <translation>Starting the tag search failed</translation>
        </message>
        <message>
            <source>3321</source>
            <extracomment>停止查找成功</extracomment>
            <translatorcomment>IDS_STOP_SEARCH_DONE</translatorcomment>
            <translation>Tag search stopped</translation>
        </message>
        <message>
            <source>3322</source>
            <extracomment>停止查找失败</extracomment>
            <translatorcomment>IDS_STOP_SEARCH_FAILED</translatorcomment>
            <translation>Stopping the tag search failed</translation>
        </message>
        <message>
            <source>3323</source>
            <extracomment>读出的数据</extracomment>
            <translatorcomment>IDS_A11Y_DATA_READ</translatorcomment>
            <translation>Data read</translation>
        </message>
        <message>
            <source>3324</source>
            <extracomment>要写入的数据</extracomment>
            <translatorcomment>IDS_A11Y_DATA_TO_WRITE</translatorcomment>
            <translation>Data to write</translation>
        </message>
        <message>
            <source>3325</source>
            <extracomment>EAS标志位清除操作成功</extracomment>
            <translatorcomment>IDS_EAS_FLAG_CLEAR_DONE</translatorcomment>
            <translation>EAS flag bits cleared</translation>
        </message>
        <message>
            <source>4000</source>
            <extracomment>读写器名称</extracomment>
            <translatorcomment>IDS_READER_NAME</translatorcomment>
            <translation>Reader name</translation>
        </message>
        <message>
            <source>4001</source>
            <extracomment>产品序列号</extracomment>
            <translatorcomment>IDS_SERIAL_NUMBER</translatorcomment>
            <translation>Serial number</translation>
        </message>
        <message>
            <source>4002</source>
            <extracomment>读写器型号</extracomment>
            <translatorcomment>IDS_READER_MODEL</translatorcomment>
            <translation>Reader model</translation>
        </message>
        <message>
            <source>4003</source>
            <extracomment>处理器软件版本号</extracomment>
            <translatorcomment>IDS_CPU_SOFTWARE_VERSION</translatorcomment>
            <translation>Processor software version</translation>
        </message>
        <message>
            <source>4004</source>
            <extracomment>基带单板硬件版本号</extracomment>
            <translatorcomment>IDS_BASEBAND_HARDWARE_VERSION</translatorcomment>
            <translation>Baseband hardware version</translation>
        </message>
        <message>
            <source>4005</source>
            <extracomment>参数表操作</extracomment>
            <translatorcomment>IDS_PARAM_TABLE_OPERATIONS</translatorcomment>
            <translation>Parameter table</translation>
        </message>
        <message>
            <source>4006</source>
            <extracomment>导入导出</extracomment>
            <translatorcomment>IDS_IMPORT_EXPORT</translatorcomment>
            <translation>Import / export</translation>
        </message>
        <message>
            <source>4007</source>
            <extracomment>恢复出厂设置</extracomment>
            <translatorcomment>IDS_RESTORE_FACTORY</translatorcomment>
            <translation>Restore factory settings</translation>
        </message>
        <message>
            <source>4008</source>
            <extracomment>系统调试测试</extracomment>
            <translatorcomment>IDS_SYSTEM_DEBUG_TESTS</translatorcomment>
            <translation>System tests</translation>
        </message>
        <message>
            <source>4009</source>
            <extracomment>打开载波</extracomment>
            <translatorcomment>IDS_CARRIER_ON</translatorcomment>
            <translation>Carrier on</translation>
        </message>
        <message>
            <source>4010</source>
            <extracomment>关闭载波</extracomment>
            <translatorcomment>IDS_CARRIER_OFF</translatorcomment>
            <translation>Carrier off</translation>
        </message>
        <message>
            <source>4011</source>
            <extracomment>重启设备</extracomment>
            <translatorcomment>IDS_REBOOT_DEVICE</translatorcomment>
            <translation>Restart reader</translation>
        </message>
        <message>
            <source>4012</source>
            <extracomment>查询读写器名称操作失败</extracomment>
            <translatorcomment>IDS_QUERY_READER_NAME_FAILED</translatorcomment>
            <translation>Querying the reader name failed</translation>
        </message>
        <message>
            <source>4013</source>
            <extracomment>查询产品序列号操作失败</extracomment>
            <translatorcomment>IDS_QUERY_SERIAL_NUMBER_FAILED</translatorcomment>
            <translation>Querying the serial number failed</translation>
        </message>
        <message>
            <source>4014</source>
            <extracomment>查询读写器型号操作失败</extracomment>
            <translatorcomment>IDS_QUERY_READER_MODEL_FAILED</translatorcomment>
            <translation>Querying the reader model failed</translation>
        </message>
        <message>
            <source>4015</source>
            <extracomment>查询处理器软件版本号操作失败</extracomment>
            <translatorcomment>IDS_QUERY_SOFTWARE_VERSION_FAILED</translatorcomment>
            <translation>Querying the processor software version failed</translation>
        </message>
        <message>
            <source>4016</source>
            <extracomment>查询基带单板硬件版本号失败</extracomment>
            <translatorcomment>IDS_QUERY_HARDWARE_VERSION_FAILED</translatorcomment>
            <translation>Querying the baseband board hardware version failed</translation>
        </message>
        <message>
            <source>4017</source>
            <extracomment>系统配置参数查询完成</extracomment>
            <translatorcomment>IDS_SYSTEM_QUERY_FINISHED</translatorcomment>
            <translation>System configuration queried</translation>
        </message>
        <message>
            <source>4018</source>
            <extracomment>读写器名称不能为空</extracomment>
            <translatorcomment>IDS_READER_NAME_EMPTY</translatorcomment>
            <translation>The reader name must not be empty</translation>
        </message>
        <message>
            <source>4019</source>
            <extracomment>读写器名称长度应为8</extracomment>
            <translatorcomment>IDS_READER_NAME_LENGTH</translatorcomment>
            <translation>The reader name must be 8 characters long</translation>
        </message>
        <message>
            <source>4020</source>
            <extracomment>读写器名称设置成功</extracomment>
            <translatorcomment>IDS_SET_READER_NAME_DONE</translatorcomment>
            <translation>Reader name set</translation>
        </message>
        <message>
            <source>4021</source>
            <extracomment>读写器名称设置操作失败</extracomment>
            <translatorcomment>IDS_SET_READER_NAME_FAILED</translatorcomment>
            <translation>Setting the reader name failed</translation>
        </message>
        <message>
            <source>4022</source>
            <extracomment>读写器出厂产品序列号不能为空</extracomment>
            <translatorcomment>IDS_SERIAL_NUMBER_EMPTY</translatorcomment>
            <translation>The serial number must not be empty</translation>
        </message>
        <message>
            <source>4023</source>
            <extracomment>读写器出厂产品序列号长度应为8</extracomment>
            <translatorcomment>IDS_SERIAL_NUMBER_LENGTH</translatorcomment>
            <translation>The serial number must be 8 characters long</translation>
        </message>
        <message>
            <source>4024</source>
            <extracomment>读写器出厂产品序列号设置成功</extracomment>
            <translatorcomment>IDS_SET_SERIAL_NUMBER_DONE</translatorcomment>
            <translation>Serial number set</translation>
        </message>
        <message>
            <source>4025</source>
            <extracomment>读写器出厂产品序列号设置操作失败</extracomment>
            <translatorcomment>IDS_SET_SERIAL_NUMBER_FAILED</translatorcomment>
            <translation>Setting the serial number failed</translation>
        </message>
        <message>
            <source>4026</source>
            <extracomment>读写器出产型号不能为空</extracomment>
            <translatorcomment>IDS_MODEL_EMPTY</translatorcomment>
            <translation>The reader model must not be empty</translation>
        </message>
        <message>
            <source>4027</source>
            <extracomment>读写器产品型号长度应为6</extracomment>
            <translatorcomment>IDS_MODEL_LENGTH</translatorcomment>
            <translation>The reader model must be 6 characters long</translation>
        </message>
        <message>
            <source>4028</source>
            <extracomment>读写器出产型号设置成功</extracomment>
            <translatorcomment>IDS_SET_MODEL_DONE</translatorcomment>
            <translation>Reader model set</translation>
        </message>
        <message>
            <source>4029</source>
            <extracomment>读写器出产型号设置操作失败</extracomment>
            <translatorcomment>IDS_SET_MODEL_FAILED</translatorcomment>
            <translation>Setting the reader model failed</translation>
        </message>
        <message>
            <source>4030</source>
            <extracomment>载波已开</extracomment>
            <translatorcomment>IDS_CARRIER_IS_ON</translatorcomment>
            <translation>Carrier is on</translation>
        </message>
        <message>
            <source>4031</source>
            <extracomment>打开载波操作失败</extracomment>
            <translatorcomment>IDS_CARRIER_ON_FAILED</translatorcomment>
            <translation>Switching the carrier on failed</translation>
        </message>
        <message>
            <source>4032</source>
            <extracomment>载波已关</extracomment>
            <translatorcomment>IDS_CARRIER_IS_OFF</translatorcomment>
            <translation>Carrier is off</translation>
        </message>
        <message>
            <source>4033</source>
            <extracomment>关闭载波操作失败</extracomment>
            <translatorcomment>IDS_CARRIER_OFF_FAILED</translatorcomment>
            <translation>Switching the carrier off failed</translation>
        </message>
        <message>
            <source>4034</source>
            <extracomment>恢复系统参数表为出厂设置成功</extracomment>
            <translatorcomment>IDS_RESTORE_FACTORY_DONE</translatorcomment>
            <translation>System parameters restored to factory settings</translation>
        </message>
        <message>
            <source>4035</source>
            <extracomment>恢复系统参数表为出厂设置操作失败</extracomment>
            <translatorcomment>IDS_RESTORE_FACTORY_FAILED</translatorcomment>
            <translation>Restoring the factory settings failed</translation>
        </message>
        <message>
            <source>4036</source>
            <extracomment>设备重启操作成功</extracomment>
            <translatorcomment>IDS_REBOOT_DONE</translatorcomment>
            <translation>Reader restarted</translation>
        </message>
        <message>
            <source>4037</source>
            <extracomment>重启设备失败</extracomment>
            <translatorcomment>IDS_REBOOT_FAILED</translatorcomment>
            <translation>Restarting the reader failed</translation>
        </message>
        <message>
            <source>4038</source>
            <extracomment>恢复出厂设置将清除读写器的全部系统参数(可能包括其网络地址),确定恢复吗?</extracomment>
            <translatorcomment>IDS_RESTORE_FACTORY_QUESTION</translatorcomment>
            <translation>Restoring the factory settings erases all of the reader's system parameters (possibly including its network address). Restore them?</translation>
        </message>
        <message>
            <source>4100</source>
            <extracomment>功率配置</extracomment>
            <translatorcomment>IDS_POWER_CONFIG</translatorcomment>
            <translation>Power</translation>
        </message>
        <message>
            <source>4101</source>
            <extracomment>修改所有参数</extracomment>
            <translatorcomment>IDS_CHANGE_ALL_PARAMS</translatorcomment>
            <translation>Change all parameters</translation>
        </message>
        <message>
            <source>4102</source>
            <extracomment>修改功放接收增益</extracomment>
            <translatorcomment>IDS_CHANGE_PA_GAIN</translatorcomment>
            <translation>Change amplifier receive gain</translation>
        </message>
        <message>
            <source>4103</source>
            <extracomment>修改射频发送功率</extracomment>
            <translatorcomment>IDS_CHANGE_SEND_POWER</translatorcomment>
            <translation>Change RF transmit power</translation>
        </message>
        <message>
            <source>4104</source>
            <extracomment>修改衰减器衰减</extracomment>
            <translatorcomment>IDS_CHANGE_ATTENUATION</translatorcomment>
            <translation>Change attenuation</translation>
        </message>
        <message>
            <source>4105</source>
            <extracomment>功放接收增益</extracomment>
            <translatorcomment>IDS_PA_RECEIVE_GAIN</translatorcomment>
            <translation>Amplifier receive gain</translation>
        </message>
        <message>
            <source>4106</source>
            <extracomment>高增益</extracomment>
            <translatorcomment>IDS_HIGH_GAIN</translatorcomment>
            <translation>High gain</translation>
        </message>
        <message>
            <source>4107</source>
            <extracomment>低增益</extracomment>
            <translatorcomment>IDS_LOW_GAIN</translatorcomment>
            <translation>Low gain</translation>
        </message>
        <message>
            <source>4108</source>
            <extracomment>射频发送功率</extracomment>
            <translatorcomment>IDS_RF_SEND_POWER</translatorcomment>
            <translation>RF transmit power</translation>
        </message>
        <message>
            <source>4109</source>
            <extracomment>-18dB</extracomment>
            <translatorcomment>IDS_POWER_MINUS_18DB</translatorcomment>
            <translation>-18dB</translation>
        </message>
        <message>
            <source>4110</source>
            <extracomment>-12dB</extracomment>
            <translatorcomment>IDS_POWER_MINUS_12DB</translatorcomment>
            <translation>-12dB</translation>
        </message>
        <message>
            <source>4111</source>
            <extracomment>-6dB</extracomment>
            <translatorcomment>IDS_POWER_MINUS_6DB</translatorcomment>
            <translation>-6dB</translation>
        </message>
        <message>
            <source>4112</source>
            <extracomment>0dB</extracomment>
            <translatorcomment>IDS_POWER_0DB</translatorcomment>
            <translation>0dB</translation>
        </message>
        <message>
            <source>4113</source>
            <extracomment>衰减器衰减</extracomment>
            <translatorcomment>IDS_ATTENUATION</translatorcomment>
            <translation>Attenuation</translation>
        </message>
        <message>
            <source>4114</source>
            <extracomment>载波参数</extracomment>
            <translatorcomment>IDS_CARRIER_PARAM</translatorcomment>
            <translation>Carrier</translation>
        </message>
        <message>
            <source>4115</source>
            <extracomment>射频设置</extracomment>
            <translatorcomment>IDS_RF_SETTINGS</translatorcomment>
            <translation>RF settings</translation>
        </message>
        <message>
            <source>4116</source>
            <extracomment>载波设置</extracomment>
            <translatorcomment>IDS_CARRIER_SETTINGS</translatorcomment>
            <translation>Carrier settings</translation>
        </message>
        <message>
            <source>4117</source>
            <extracomment>射频配置查询操作成功</extracomment>
            <translatorcomment>IDS_QUERY_RF_DONE</translatorcomment>
            <translation>RF settings queried</translation>
        </message>
        <message>
            <source>4118</source>
            <extracomment>射频配置查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_RF_FAILED</translatorcomment>
            <translation>Querying the RF settings failed</translation>
        </message>
        <message>
            <source>4119</source>
            <extracomment>查询载波操作成功</extracomment>
            <translatorcomment>IDS_QUERY_CARRIER_DONE</translatorcomment>
            <translation>Carrier queried</translation>
        </message>
        <message>
            <source>4120</source>
            <extracomment>查询载波操作失败</extracomment>
            <translatorcomment>IDS_QUERY_CARRIER_FAILED</translatorcomment>
            <translation>Querying the carrier failed</translation>
        </message>
        <message>
            <source>4121</source>
            <extracomment>设置射频参数操作成功</extracomment>
            <translatorcomment>IDS_SET_RF_DONE</translatorcomment>
            <translation>RF parameters set</translation>
        </message>
        <message>
            <source>4122</source>
            <extracomment>设置射频参数操作失败</extracomment>
            <translatorcomment>IDS_SET_RF_FAILED</translatorcomment>
            <translation>Setting the RF parameters failed</translation>
        </message>
        <message>
            <source>4123</source>
            <extracomment>设置载波参数操作成功</extracomment>
            <translatorcomment>IDS_SET_CARRIER_DONE</translatorcomment>
            <translation>Carrier parameters set</translation>
        </message>
        <message>
            <source>4124</source>
            <extracomment>设置载波参数操作失败</extracomment>
            <translatorcomment>IDS_SET_CARRIER_FAILED</translatorcomment>
            <translation>Setting the carrier parameters failed</translation>
        </message>
        <message>
            <source>4200</source>
            <extracomment>串口速率</extracomment>
            <translatorcomment>IDS_SERIAL_RATE</translatorcomment>
            <translation>Baud rate</translation>
        </message>
        <message>
            <source>4201</source>
            <extracomment>设备总线</extracomment>
            <translatorcomment>IDS_DEVICE_BUS</translatorcomment>
            <translation>Bus address</translation>
        </message>
        <message>
            <source>4202</source>
            <extracomment>IP地址</extracomment>
            <translatorcomment>IDS_IP_ADDRESS</translatorcomment>
            <translation>IP address</translation>
        </message>
        <message>
            <source>4203</source>
            <extracomment>子网掩码</extracomment>
            <translatorcomment>IDS_SUBNET_MASK</translatorcomment>
            <translation>Subnet mask</translation>
        </message>
        <message>
            <source>4204</source>
            <extracomment>默认网关</extracomment>
            <translatorcomment>IDS_DEFAULT_GATEWAY</translatorcomment>
            <translation>Default gateway</translation>
        </message>
        <message>
            <source>4205</source>
            <extracomment>MAC地址</extracomment>
            <translatorcomment>IDS_MAC_ADDRESS</translatorcomment>
            <translation>MAC address</translation>
        </message>
        <message>
            <source>4206</source>
            <extracomment>UDP端口号</extracomment>
            <translatorcomment>IDS_UDP_PORT</translatorcomment>
            <translation>UDP port</translation>
        </message>
        <message>
            <source>4207</source>
            <extracomment>TCP端口号</extracomment>
            <translatorcomment>IDS_TCP_PORT</translatorcomment>
            <translation>TCP port</translation>
        </message>
        <message>
            <source>4208</source>
            <extracomment>服务器IP</extracomment>
            <translatorcomment>IDS_SERVER_IP</translatorcomment>
            <translation>Server IP</translation>
        </message>
        <message>
            <source>4209</source>
            <extracomment>服务器端口</extracomment>
            <translatorcomment>IDS_SERVER_PORT</translatorcomment>
            <translation>Server port</translation>
        </message>
        <message>
            <source>4210</source>
            <extracomment>APN</extracomment>
            <translatorcomment>IDS_APN</translatorcomment>
            <translation>APN</translation>
        </message>
        <message>
            <source>4211</source>
            <extracomment>账户名</extracomment>
            <translatorcomment>IDS_ACCOUNT_NAME</translatorcomment>
            <translation>User name</translation>
        </message>
        <message>
            <source>4212</source>
            <extracomment>密码</extracomment>
            <translatorcomment>IDS_PASSWORD</translatorcomment>
            <translation>Password</translation>
        </message>
        <message>
            <source>4213</source>
            <extracomment>数据中心配置</extracomment>
            <translatorcomment>IDS_DATA_CENTRE_CONFIG</translatorcomment>
            <translation>Data centre</translation>
        </message>
        <message>
            <source>4214</source>
            <extracomment>读写器参数配置</extracomment>
            <translatorcomment>IDS_READER_PARAM_CONFIG</translatorcomment>
            <translation>Reader parameters</translation>
        </message>
        <message>
            <source>4215</source>
            <extracomment>串口速率查询成功</extracomment>
            <translatorcomment>IDS_QUERY_SERIAL_RATE_DONE</translatorcomment>
            <translation>Baud rate queried</translation>
        </message>
        <message>
            <source>4216</source>
            <extracomment>串口速率查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_SERIAL_RATE_FAILED</translatorcomment>
            <translation>Querying the baud rate failed</translation>
        </message>
        <message>
            <source>4217</source>
            <extracomment>总线地址查询成功</extracomment>
            <translatorcomment>IDS_QUERY_BUS_ADDRESS_DONE</translatorcomment>
            <translation>Bus address queried</translation>
        </message>
        <message>
            <source>4218</source>
            <extracomment>总线地址查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_BUS_ADDRESS_FAILED</translatorcomment>
            <translation>Querying the bus address failed</translation>
        </message>
        <message>
            <source>4219</source>
            <extracomment>IP配置查询成功</extracomment>
            <translatorcomment>IDS_QUERY_IP_DONE</translatorcomment>
            <translation>IP settings queried</translation>
        </message>
        <message>
            <source>4220</source>
            <extracomment>IP配置查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_IP_FAILED</translatorcomment>
            <translation>Querying the IP settings failed</translation>
        </message>
        <message>
            <source>4221</source>
            <extracomment>MAC地址查询成功</extracomment>
            <translatorcomment>IDS_QUERY_MAC_DONE</translatorcomment>
            <translation>MAC address queried</translation>
        </message>
        <message>
            <source>4222</source>
            <extracomment>MAC地址查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_MAC_FAILED</translatorcomment>
            <translation>Querying the MAC address failed</translation>
        </message>
        <message>
            <source>4223</source>
            <extracomment>TCP端口号查询成功</extracomment>
            <translatorcomment>IDS_QUERY_TCP_PORT_DONE</translatorcomment>
            <translation>TCP port queried</translation>
        </message>
        <message>
            <source>4224</source>
            <extracomment>TCP端口号查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_TCP_PORT_FAILED</translatorcomment>
            <translation>Querying the TCP port failed</translation>
        </message>
        <message>
            <source>4225</source>
            <extracomment>UDP端口号查询成功</extracomment>
            <translatorcomment>IDS_QUERY_UDP_PORT_DONE</translatorcomment>
            <translation>UDP port queried</translation>
        </message>
        <message>
            <source>4226</source>
            <extracomment>UDP端口号查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_UDP_PORT_FAILED</translatorcomment>
            <translation>Querying the UDP port failed</translation>
        </message>
        <message>
            <source>4227</source>
            <extracomment>设置串口速率操作失败</extracomment>
            <translatorcomment>IDS_SET_SERIAL_RATE_FAILED</translatorcomment>
            <translation>Setting the baud rate failed</translation>
        </message>
        <message>
            <source>4228</source>
            <extracomment>重新连接串口时:初始串口操作失败,请手动重连</extracomment>
            <translatorcomment>IDS_SERIAL_REINIT_FAILED</translatorcomment>
            <translation>Reconnecting the serial port: setting up the port failed; reconnect by hand</translation>
        </message>
        <message>
            <source>4229</source>
            <extracomment>重新连接串口时:串口速率切换操作失败,请手动重连</extracomment>
            <translatorcomment>IDS_SERIAL_RATE_SWITCH_FAILED</translatorcomment>
            <translation>Reconnecting the serial port: switching the baud rate failed; reconnect by hand</translation>
        </message>
        <message>
            <source>4230</source>
            <extracomment>串口速率切换成功</extracomment>
            <translatorcomment>IDS_SERIAL_RATE_SWITCHED</translatorcomment>
            <translation>Baud rate switched</translation>
        </message>
        <message>
            <source>4231</source>
            <extracomment>设备地址不能为空</extracomment>
            <translatorcomment>IDS_DEVICE_ADDRESS_EMPTY</translatorcomment>
            <translation>The device address must not be empty</translation>
        </message>
        <message>
            <source>4232</source>
            <extracomment>总线地址范围是0-255</extracomment>
            <translatorcomment>IDS_BUS_ADDRESS_RANGE</translatorcomment>
            <translation>The bus address must be between 0 and 255</translation>
        </message>
        <message>
            <source>4233</source>
            <extracomment>设备地址设置操作失败</extracomment>
            <translatorcomment>IDS_SET_DEVICE_ADDRESS_FAILED</translatorcomment>
            <translation>Setting the device address failed</translation>
        </message>
        <message>
            <source>4234</source>
            <extracomment>设备地址设置成功</extracomment>
            <translatorcomment>IDS_SET_DEVICE_ADDRESS_DONE</translatorcomment>
            <translation>Device address set</translation>
        </message>
        <message>
            <source>4235</source>
            <extracomment>IP地址为空</extracomment>
            <translatorcomment>IDS_IP_ADDRESS_EMPTY</translatorcomment>
            <translation>The IP address is empty</translation>
        </message>
        <message>
            <source>4236</source>
            <extracomment>子网掩码为空</extracomment>
            <translatorcomment>IDS_SUBNET_MASK_EMPTY</translatorcomment>
            <translation>The subnet mask is empty</translation>
        </message>
        <message>
            <source>4237</source>
            <extracomment>网关为空</extracomment>
            <translatorcomment>IDS_GATEWAY_EMPTY</translatorcomment>
            <translation>The gateway is empty</translation>
        </message>
        <message>
            <source>4238</source>
            <extracomment>IP地址设置操作失败</extracomment>
            <translatorcomment>IDS_SET_IP_FAILED</translatorcomment>
            <translation>Setting the IP address failed</translation>
        </message>
        <message>
            <source>4239</source>
            <extracomment>IP设置成功</extracomment>
            <translatorcomment>IDS_SET_IP_DONE</translatorcomment>
            <translation>IP settings set</translation>
        </message>
        <message>
            <source>4240</source>
            <extracomment>设置MAC地址操作成功</extracomment>
            <translatorcomment>IDS_SET_MAC_DONE</translatorcomment>
            <translation>MAC address set</translation>
        </message>
        <message>
            <source>4241</source>
            <extracomment>设置MAC地址操作失败</extracomment>
            <translatorcomment>IDS_SET_MAC_FAILED</translatorcomment>
            <translation>Setting the MAC address failed</translation>
        </message>
        <message>
            <source>4242</source>
            <extracomment>UDP端口号应为4位</extracomment>
            <translatorcomment>IDS_UDP_PORT_4_DIGITS</translatorcomment>
            <translation>The UDP port must have 4 digits</translation>
        </message>
        <message>
            <source>4243</source>
            <extracomment>TCP端口号应为4位</extracomment>
            <translatorcomment>IDS_TCP_PORT_4_DIGITS</translatorcomment>
            <translation>The TCP port must have 4 digits</translation>
        </message>
        <message>
            <source>4244</source>
            <extracomment>UDP端口设置操作失败</extracomment>
            <translatorcomment>IDS_SET_UDP_PORT_FAILED</translatorcomment>
            <translation>Setting the UDP port failed</translation>
        </message>
        <message>
            <source>4245</source>
            <extracomment>TCP端口设置操作失败</extracomment>
            <translatorcomment>IDS_SET_TCP_PORT_FAILED</translatorcomment>
            <translation>Setting the TCP port failed</translation>
        </message>
        <message>
            <source>4246</source>
            <extracomment>UDP端口设置成功</extracomment>
            <translatorcomment>IDS_SET_UDP_PORT_DONE</translatorcomment>
            <translation>UDP port set</translation>
        </message>
        <message>
            <source>4247</source>
            <extracomment>TCP端口设置成功</extracomment>
            <translatorcomment>IDS_SET_TCP_PORT_DONE</translatorcomment>
            <translation>TCP port set</translation>
        </message>
        <message>
            <source>4248</source>
            <extracomment>端口号必须在1~65535之间</extracomment>
            <translatorcomment>IDS_PORT_RANGE</translatorcomment>
            <translation>The port must be between 1 and 65535</translation>
        </message>
        <message>
            <source>4249</source>
            <extracomment>APN不能为空</extracomment>
            <translatorcomment>IDS_APN_EMPTY</translatorcomment>
            <translation>The APN must not be empty</translation>
        </message>
        <message>
            <source>4250</source>
            <extracomment>APN长度不能超过19</extracomment>
            <translatorcomment>IDS_APN_TOO_LONG</translatorcomment>
            <translation>The APN must not be longer than 19 characters</translation>
        </message>
        <message>
            <source>4251</source>
            <extracomment>APN用户名长度不能超过17</extracomment>
            <translatorcomment>IDS_APN_USER_TOO_LONG</translatorcomment>
            <translation>The APN user name must not be longer than 17 characters</translation>
        </message>
        <message>
            <source>4252</source>
            <extracomment>APN密码长度不能超过15</extracomment>
            <translatorcomment>IDS_APN_PASSWORD_TOO_LONG</translatorcomment>
            <translation>The APN password must not be longer than 15 characters</translation>
        </message>
        <message>
            <source>4253</source>
            <extracomment>APN设置成功</extracomment>
            <translatorcomment>IDS_SET_APN_DONE</translatorcomment>
            <translation>APN set</translation>
        </message>
        <message>
            <source>4254</source>
            <extracomment>数据中心地址设置操作失败</extracomment>
            <translatorcomment>IDS_SET_DATA_CENTRE_FAILED</translatorcomment>
            <translation>Setting the data centre address failed</translation>
        </message>
        <message>
            <source>4255</source>
            <extracomment>APN设置操作失败</extracomment>
            <translatorcomment>IDS_SET_APN_FAILED</translatorcomment>
            <translation>Setting the APN failed</translation>
        </message>
        <message>
            <source>4256</source>
            <extracomment>数据中心配置查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_DATA_CENTRE_FAILED</translatorcomment>
            <translation>Querying the data centre settings failed</translation>
        </message>
        <message>
            <source>4257</source>
            <extracomment>设置串口速率操作成功</extracomment>
            <translatorcomment>IDS_SET_SERIAL_RATE_DONE</translatorcomment>
            <translation>Baud rate set</translation>
        </message>
        <message>
            <source>4258</source>
            <extracomment>子网掩码无效:请填写以点分隔的四段十进制数,每段0到255</extracomment>
            <translatorcomment>IDS_SUBNET_MASK_INVALID</translatorcomment>
            <translation>Invalid subnet mask: enter four decimal numbers from 0 to 255 separated by dots</translation>
        </message>
        <message>
            <source>4259</source>
            <extracomment>网关无效:请填写以点分隔的四段十进制数,每段0到255</extracomment>
            <translatorcomment>IDS_GATEWAY_INVALID</translatorcomment>
            <translation>Invalid gateway: enter four decimal numbers from 0 to 255 separated by dots</translation>
        </message>
        <message>
            <source>4260</source>
            <extracomment>MAC地址无效:每格须为两位十六进制数字</extracomment>
            <translatorcomment>IDS_MAC_ADDRESS_INVALID</translatorcomment>
            <translation>Invalid MAC address: each box takes two hexadecimal digits</translation>
        </message>
        <message>
            <source>4300</source>
            <extracomment>端口0</extracomment>
            <translatorcomment>IDS_IO_PORT0</translatorcomment>
            <translation>Port 0</translation>
        </message>
        <message>
            <source>4301</source>
            <extracomment>IO输入查询</extracomment>
            <translatorcomment>IDS_IO_INPUT_QUERY</translatorcomment>
            <translation>IO input query</translation>
        </message>
        <message>
            <source>4302</source>
            <extracomment>端口1</extracomment>
            <translatorcomment>IDS_IO_PORT1</translatorcomment>
            <translation>Port 1</translation>
        </message>
        <message>
            <source>4303</source>
            <extracomment>IO输出操作</extracomment>
            <translatorcomment>IDS_IO_OUTPUT_OPERATION</translatorcomment>
            <translation>IO output</translation>
        </message>
        <message>
            <source>4304</source>
            <extracomment>输出低电平</extracomment>
            <translatorcomment>IDS_OUTPUT_LOW_LEVEL</translatorcomment>
            <translation>Output low</translation>
        </message>
        <message>
            <source>4305</source>
            <extracomment>输出高电平</extracomment>
            <translatorcomment>IDS_OUTPUT_HIGH_LEVEL</translatorcomment>
            <translation>Output high</translation>
        </message>
        <message>
            <source>4306</source>
            <extracomment>输出正脉冲</extracomment>
            <translatorcomment>IDS_OUTPUT_POSITIVE_PULSE</translatorcomment>
            <translation>Output positive pulse</translation>
        </message>
        <message>
            <source>4307</source>
            <extracomment>输出负脉冲</extracomment>
            <translatorcomment>IDS_OUTPUT_NEGATIVE_PULSE</translatorcomment>
            <translation>Output negative pulse</translation>
        </message>
        <message>
            <source>4308</source>
            <extracomment>端口2</extracomment>
            <translatorcomment>IDS_IO_PORT2</translatorcomment>
            <translation>Port 2</translation>
        </message>
        <message>
            <source>4309</source>
            <extracomment>蜂鸣器设置</extracomment>
            <translatorcomment>IDS_BUZZER_SETTINGS</translatorcomment>
            <translation>Buzzer</translation>
        </message>
        <message>
            <source>4310</source>
            <extracomment>蜂鸣器</extracomment>
            <translatorcomment>IDS_BUZZER</translatorcomment>
            <translation>Buzzer</translation>
        </message>
        <message>
            <source>4311</source>
            <extracomment>关闭蜂鸣器</extracomment>
            <translatorcomment>IDS_BUZZER_OFF</translatorcomment>
            <translation>Buzzer off</translation>
        </message>
        <message>
            <source>4312</source>
            <extracomment>打开蜂鸣器</extracomment>
            <translatorcomment>IDS_BUZZER_ON</translatorcomment>
            <translation>Buzzer on</translation>
        </message>
        <message>
            <source>4313</source>
            <extracomment>IO操作</extracomment>
            <translatorcomment>IDS_IO_OPERATIONS</translatorcomment>
            <translation>IO</translation>
        </message>
        <message>
            <source>4314</source>
            <extracomment>执行</extracomment>
            <translatorcomment>IDS_EXECUTE</translatorcomment>
            <translation>Run</translation>
        </message>
        <message>
            <source>4315</source>
            <extracomment>查询操作失败</extracomment>
            <translatorcomment>IDS_QUERY_FAILED</translatorcomment>
            <translation>Query failed</translation>
        </message>
        <message>
            <source>4316</source>
            <extracomment>查询操作成功</extracomment>
            <translatorcomment>IDS_QUERY_DONE</translatorcomment>
            <translation>Queried</translation>
        </message>
        <message>
            <source>4317</source>
            <extracomment>高电平</extracomment>
            <translatorcomment>IDS_HIGH_LEVEL</translatorcomment>
            <translation>High</translation>
        </message>
        <message>
            <source>4319</source>
            <extracomment>低电平</extracomment>
            <translatorcomment>IDS_LOW_LEVEL</translatorcomment>
            <translation>Low</translation>
        </message>
        <message>
            <source>4320</source>
            <extracomment>设置操作成功</extracomment>
            <translatorcomment>IDS_SET_DONE</translatorcomment>
            <translation>Set</translation>
        </message>
        <message>
            <source>4321</source>
            <extracomment>设置操作失败</extracomment>
            <translatorcomment>IDS_SET_FAILED</translatorcomment>
            <translation>Setting failed</translation>
        </message>
        <message>
            <source>4322</source>
            <extracomment>设置蜂鸣器操作成功</extracomment>
            <translatorcomment>IDS_SET_BUZZER_DONE</translatorcomment>
            <translation>Buzzer set</translation>
        </message>
        <message>
            <source>4323</source>
            <extracomment>设置蜂鸣器操作失败</extracomment>
            <translatorcomment>IDS_SET_BUZZER_FAILED</translatorcomment>
            <translation>Setting the buzzer failed</translation>
        </message>
        <message>
            <source>4400</source>
            <extracomment>自动获取IP</extracomment>
            <translatorcomment>IDS_WIFI_AUTO_IP</translatorcomment>
            <translation>Obtain IP automatically</translation>
        </message>
        <message>
            <source>4401</source>
            <extracomment>网关地址</extracomment>
            <translatorcomment>IDS_WIFI_GATEWAY_ADDRESS</translatorcomment>
            <translation>Gateway</translation>
        </message>
        <message>
            <source>4402</source>
            <extracomment>DNS服务器</extracomment>
            <translatorcomment>IDS_WIFI_DNS_SERVER</translatorcomment>
            <translation>DNS server</translation>
        </message>
        <message>
            <source>4403</source>
            <extracomment>MAC</extracomment>
            <translatorcomment>IDS_WIFI_MAC</translatorcomment>
            <translation>MAC</translation>
        </message>
        <message>
            <source>4404</source>
            <extracomment>网络名称</extracomment>
            <translatorcomment>IDS_WIFI_NETWORK_NAME</translatorcomment>
            <translation>Network name</translation>
        </message>
        <message>
            <source>4405</source>
            <extracomment>安全模式</extracomment>
            <translatorcomment>IDS_WIFI_SECURITY_MODE</translatorcomment>
            <translation>Security</translation>
        </message>
        <message>
            <source>4406</source>
            <extracomment>OPEN</extracomment>
            <translatorcomment>IDS_WIFI_SEC_OPEN</translatorcomment>
            <translation>OPEN</translation>
        </message>
        <message>
            <source>4407</source>
            <extracomment>WEP64</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WEP64</translatorcomment>
            <translation>WEP64</translation>
        </message>
        <message>
            <source>4408</source>
            <extracomment>WEP128</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WEP128</translatorcomment>
            <translation>WEP128</translation>
        </message>
        <message>
            <source>4409</source>
            <extracomment>WPA-PSK(TKIP)</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WPA_PSK_TKIP</translatorcomment>
            <translation>WPA-PSK(TKIP)</translation>
        </message>
        <message>
            <source>4410</source>
            <extracomment>WPA-PSK(CCMP/AES)</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WPA_PSK_CCMP</translatorcomment>
            <translation>WPA-PSK(CCMP/AES)</translation>
        </message>
        <message>
            <source>4411</source>
            <extracomment>WPA2-PSK(TKIP)</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WPA2_PSK_TKIP</translatorcomment>
            <translation>WPA2-PSK(TKIP)</translation>
        </message>
        <message>
            <source>4412</source>
            <extracomment>WPA2-PSK(CCMP/AES)</extracomment>
            <translatorcomment>IDS_WIFI_SEC_WPA2_PSK_CCMP</translatorcomment>
            <translation>WPA2-PSK(CCMP/AES)</translation>
        </message>
        <message>
            <source>4413</source>
            <extracomment>密钥格式</extracomment>
            <translatorcomment>IDS_WIFI_KEY_FORMAT</translatorcomment>
            <translation>Key format</translation>
        </message>
        <message>
            <source>4414</source>
            <extracomment>HEX</extracomment>
            <translatorcomment>IDS_WIFI_KEY_HEX</translatorcomment>
            <translation>HEX</translation>
        </message>
        <message>
            <source>4415</source>
            <extracomment>ASCII</extracomment>
            <translatorcomment>IDS_WIFI_KEY_ASCII</translatorcomment>
            <translation>ASCII</translation>
        </message>
        <message>
            <source>4416</source>
            <extracomment>密钥索引</extracomment>
            <translatorcomment>IDS_WIFI_KEY_INDEX</translatorcomment>
            <translation>Key index</translation>
        </message>
        <message>
            <source>4417</source>
            <extracomment>密钥</extracomment>
            <translatorcomment>IDS_WIFI_KEY</translatorcomment>
            <translation>Key</translation>
        </message>
        <message>
            <source>4418</source>
            <extracomment>协议类型</extracomment>
            <translatorcomment>IDS_WIFI_PROTOCOL_TYPE</translatorcomment>
            <translation>Protocol</translation>
        </message>
        <message>
            <source>4419</source>
            <extracomment>C/S模式</extracomment>
            <translatorcomment>IDS_WIFI_CS_MODE</translatorcomment>
            <translation>C/S mode</translation>
        </message>
        <message>
            <source>4420</source>
            <extracomment>Client</extracomment>
            <translatorcomment>IDS_WIFI_CLIENT</translatorcomment>
            <translation>Client</translation>
        </message>
        <message>
            <source>4421</source>
            <extracomment>Server</extracomment>
            <translatorcomment>IDS_WIFI_SERVER</translatorcomment>
            <translation>Server</translation>
        </message>
        <message>
            <source>4422</source>
            <extracomment>服务器地址</extracomment>
            <translatorcomment>IDS_WIFI_SERVER_ADDRESS</translatorcomment>
            <translation>Server address</translation>
        </message>
        <message>
            <source>4423</source>
            <extracomment>端口</extracomment>
            <translatorcomment>IDS_WIFI_PORT</translatorcomment>
            <translation>Port</translation>
        </message>
        <message>
            <source>4424</source>
            <extracomment>TCP连接超时</extracomment>
            <translatorcomment>IDS_WIFI_TCP_TIMEOUT</translatorcomment>
            <translation>TCP connection timeout</translation>
        </message>
        <message>
            <source>4425</source>
            <extracomment>(0-9999999,0 means forever)</extracomment>
            <translatorcomment>IDS_WIFI_TCP_TIMEOUT_HINT</translatorcomment>
            <translation>(0-9999999, 0 means forever)</translation>
        </message>
        <message>
            <source>4426</source>
            <extracomment>s</extracomment>
            <translatorcomment>IDS_WIFI_SECONDS_UNIT</translatorcomment>
            <translation>s</translation>
        </message>
        <message>
            <source>4427</source>
            <extracomment>启用自动工作模式</extracomment>
            <translatorcomment>IDS_WIFI_AUTO_WORK_MODE</translatorcomment>
            <translation>Start in automatic work mode</translation>
        </message>
        <message>
            <source>4428</source>
            <extracomment>网络类型</extracomment>
            <translatorcomment>IDS_WIFI_NETWORK_TYPE</translatorcomment>
            <translation>Network type</translation>
        </message>
        <message>
            <source>4429</source>
            <extracomment>基础网</extracomment>
            <translatorcomment>IDS_WIFI_INFRASTRUCTURE</translatorcomment>
            <translation>Infrastructure</translation>
        </message>
        <message>
            <source>4430</source>
            <extracomment>自组网</extracomment>
            <translatorcomment>IDS_WIFI_AD_HOC</translatorcomment>
            <translation>Ad hoc</translation>
        </message>
        <message>
            <source>4431</source>
            <extracomment>频道</extracomment>
            <translatorcomment>IDS_WIFI_CHANNEL</translatorcomment>
            <translation>Channel</translation>
        </message>
        <message>
            <source>4432</source>
            <extracomment>是否加密</extracomment>
            <translatorcomment>IDS_WIFI_ENCRYPTED</translatorcomment>
            <translation>Encrypted</translation>
        </message>
        <message>
            <source>4433</source>
            <extracomment>否</extracomment>
            <translatorcomment>IDS_NO</translatorcomment>
            <translation>No</translation>
        </message>
        <message>
            <source>4434</source>
            <extracomment>是</extracomment>
            <translatorcomment>IDS_YES</translatorcomment>
            <translation>Yes</translation>
        </message>
        <message>
            <source>4435</source>
            <extracomment>SSID</extracomment>
            <translatorcomment>IDS_WIFI_SSID</translatorcomment>
            <translation>SSID</translation>
        </message>
        <message>
            <source>4436</source>
            <extracomment>信号</extracomment>
            <translatorcomment>IDS_WIFI_SIGNAL</translatorcomment>
            <translation>Signal</translation>
        </message>
        <message>
            <source>4437</source>
            <extracomment>db</extracomment>
            <translatorcomment>IDS_WIFI_SIGNAL_UNIT</translatorcomment>
            <translation>db</translation>
        </message>
        <message>
            <source>4438</source>
            <extracomment>网络设置</extracomment>
            <translatorcomment>IDS_WIFI_NETWORK_SETTINGS</translatorcomment>
            <translation>Network</translation>
        </message>
        <message>
            <source>4439</source>
            <extracomment>无线设置</extracomment>
            <translatorcomment>IDS_WIFI_WIRELESS_SETTINGS</translatorcomment>
            <translation>Wireless</translation>
        </message>
        <message>
            <source>4440</source>
            <extracomment>扫描网络</extracomment>
            <translatorcomment>IDS_WIFI_SCAN_NETWORKS</translatorcomment>
            <translation>Scan networks</translation>
        </message>
        <message>
            <source>4441</source>
            <extracomment>复位</extracomment>
            <translatorcomment>IDS_WIFI_RESET</translatorcomment>
            <translation>Reset</translation>
        </message>
        <message>
            <source>4442</source>
            <extracomment>连接状态</extracomment>
            <translatorcomment>IDS_WIFI_CONNECTION_STATUS</translatorcomment>
            <translation>Connection status</translation>
        </message>
        <message>
            <source>4443</source>
            <extracomment>工作模式设置</extracomment>
            <translatorcomment>IDS_WIFI_WORK_MODE_SETTINGS</translatorcomment>
            <translation>Work mode</translation>
        </message>
        <message>
            <source>4444</source>
            <extracomment>设备不支持WIFI功能</extracomment>
            <translatorcomment>IDS_WIFI_NOT_SUPPORTED</translatorcomment>
            <translation>The reader has no WIFI module</translation>
        </message>
        <message>
            <source>4445</source>
            <extracomment>仅限串口通信方式才能配置WIFI</extracomment>
            <translatorcomment>IDS_WIFI_SERIAL_ONLY</translatorcomment>
            <translation>WIFI can only be configured over a serial connection</translation>
        </message>
        <message>
            <source>4446</source>
            <extracomment>退出透传失败</extracomment>
            <translatorcomment>IDS_WIFI_LEAVE_PASSTHROUGH_FAILED</translatorcomment>
            <translation>Leaving pass-through mode failed</translation>
        </message>
        <message>
            <source>4447</source>
            <extracomment>查询WIFI网络参数成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_NETWORK_DONE</translatorcomment>
            <translation>WIFI network settings queried</translation>
        </message>
        <message>
            <source>4448</source>
            <extracomment>查询WIFI网络参数失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_NETWORK_FAILED</translatorcomment>
            <translation>Querying the WIFI network settings failed</translation>
        </message>
        <message>
            <source>4449</source>
            <extracomment>查询WIFI网络名称成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SSID_DONE</translatorcomment>
            <translation>WIFI network name queried</translation>
        </message>
        <message>
            <source>4450</source>
            <extracomment>查询WIFI网络名称失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SSID_FAILED</translatorcomment>
            <translation>Querying the WIFI network name failed</translation>
        </message>
        <message>
            <source>4451</source>
            <extracomment>查询密钥成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_KEY_DONE</translatorcomment>
            <translation>Key queried</translation>
        </message>
        <message>
            <source>4452</source>
            <extracomment>查询密钥失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_KEY_FAILED</translatorcomment>
            <translation>Querying the key failed</translation>
        </message>
        <message>
            <source>4453</source>
            <extracomment>查询WIFI安全选项成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SECURITY_DONE</translatorcomment>
            <translation>WIFI security settings queried</translation>
        </message>
        <message>
            <source>4454</source>
            <extracomment>查询WIFI安全选项失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SECURITY_FAILED</translatorcomment>
            <translation>Querying the WIFI security settings failed</translation>
        </message>
        <message>
            <source>4455</source>
            <extracomment>查询网络MAC地址成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_MAC_DONE</translatorcomment>
            <translation>Network MAC address queried</translation>
        </message>
        <message>
            <source>4456</source>
            <extracomment>查询网络MAC地址失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_MAC_FAILED</translatorcomment>
            <translation>Querying the network MAC address failed</translation>
        </message>
        <message>
            <source>4457</source>
            <extracomment>查询Socket连接信息成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SOCKET_DONE</translatorcomment>
            <translation>Socket settings queried</translation>
        </message>
        <message>
            <source>4458</source>
            <extracomment>查询Socket连接信息失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_SOCKET_FAILED</translatorcomment>
            <translation>Querying the socket settings failed</translation>
        </message>
        <message>
            <source>4459</source>
            <extracomment>查询工作模式成功</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_WORK_MODE_DONE</translatorcomment>
            <translation>Work mode queried</translation>
        </message>
        <message>
            <source>4460</source>
            <extracomment>查询工作模式失败</extracomment>
            <translatorcomment>IDS_WIFI_QUERY_WORK_MODE_FAILED</translatorcomment>
            <translation>Querying the work mode failed</translation>
        </message>
        <message>
            <source>4461</source>
            <extracomment>网络名称长度必须在1~32之间</extracomment>
            <translatorcomment>IDS_WIFI_SSID_LENGTH</translatorcomment>
            <translation>The network name must be 1 to 32 characters long</translation>
        </message>
        <message>
            <source>4462</source>
            <extracomment>设置WIFI网络名称成功</extracomment>
            <translatorcomment>IDS_WIFI_SET_SSID_DONE</translatorcomment>
            <translation>WIFI network name set</translation>
        </message>
        <message>
            <source>4463</source>
            <extracomment>设置WIFI网络名称失败</extracomment>
            <translatorcomment>IDS_WIFI_SET_SSID_FAILED</translatorcomment>
            <translation>Setting the WIFI network name failed</translation>
        </message>
        <message>
            <source>4464</source>
            <extracomment>IP地址不能为空</extracomment>
            <translatorcomment>IDS_WIFI_IP_EMPTY</translatorcomment>
            <translation>The IP address must not be empty</translation>
        </message>
        <message>
            <source>4465</source>
            <extracomment>子网掩码不能为空</extracomment>
            <translatorcomment>IDS_WIFI_MASK_EMPTY</translatorcomment>
            <translation>The subnet mask must not be empty</translation>
        </message>
        <message>
            <source>4466</source>
            <extracomment>网关不能为空</extracomment>
            <translatorcomment>IDS_WIFI_GATEWAY_EMPTY</translatorcomment>
            <translation>The gateway must not be empty</translation>
        </message>
        <message>
            <source>4467</source>
            <extracomment>DNS不能为空</extracomment>
            <translatorcomment>IDS_WIFI_DNS_EMPTY</translatorcomment>
            <translation>The DNS server must not be empty</translation>
        </message>
        <message>
            <source>4468</source>
            <extracomment>设置WIFI网络参数成功</extracomment>
            <translatorcomment>IDS_WIFI_SET_NETWORK_DONE</translatorcomment>
            <translation>WIFI network settings set</translation>
        </message>
        <message>
            <source>4469</source>
            <extracomment>设置WIFI网络参数失败</extracomment>
            <translatorcomment>IDS_WIFI_SET_NETWORK_FAILED</translatorcomment>
            <translation>Setting the WIFI network settings failed</translation>
        </message>
        <message>
            <source>4470</source>
            <extracomment>密钥长度必须是10</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_10</translatorcomment>
            <translation>The key must be 10 characters long</translation>
        </message>
        <message>
            <source>4471</source>
            <extracomment>密钥长度必须是5</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_5</translatorcomment>
            <translation>The key must be 5 characters long</translation>
        </message>
        <message>
            <source>4472</source>
            <extracomment>密钥长度必须是26</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_26</translatorcomment>
            <translation>The key must be 26 characters long</translation>
        </message>
        <message>
            <source>4473</source>
            <extracomment>密钥长度必须是13</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_13</translatorcomment>
            <translation>The key must be 13 characters long</translation>
        </message>
        <message>
            <source>4474</source>
            <extracomment>密钥长度必须是64</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_64</translatorcomment>
            <translation>The key must be 64 characters long</translation>
        </message>
        <message>
            <source>4475</source>
            <extracomment>密钥长度必须在8~63之间</extracomment>
            <translatorcomment>IDS_WIFI_KEY_LENGTH_8_63</translatorcomment>
            <translation>The key must be 8 to 63 characters long</translation>
        </message>
        <message>
            <source>4476</source>
            <extracomment>设置WIFI 安全类型失败</extracomment>
            <translatorcomment>IDS_WIFI_SET_SECURITY_FAILED</translatorcomment>
            <translation>Setting the WIFI security type failed</translation>
        </message>
        <message>
            <source>4477</source>
            <extracomment>设置WIFI安全类型成功</extracomment>
            <translatorcomment>IDS_WIFI_SET_SECURITY_DONE</translatorcomment>
            <translation>WIFI security type set</translation>
        </message>
        <message>
            <source>4478</source>
            <extracomment>设置密钥参数成功</extracomment>
            <translatorcomment>IDS_WIFI_SET_KEY_DONE</translatorcomment>
            <translation>Key set</translation>
        </message>
        <message>
            <source>4479</source>
            <extracomment>设置密钥参数失败</extracomment>
            <translatorcomment>IDS_WIFI_SET_KEY_FAILED</translatorcomment>
            <translation>Setting the key failed</translation>
        </message>
        <message>
            <source>4480</source>
            <extracomment>服务器地址错误</extracomment>
            <translatorcomment>IDS_WIFI_SERVER_ADDRESS_WRONG</translatorcomment>
            <translation>Invalid server address</translation>
        </message>
        <message>
            <source>4481</source>
            <extracomment>服务器端口号错误</extracomment>
            <translatorcomment>IDS_WIFI_SERVER_PORT_WRONG</translatorcomment>
            <translation>Invalid server port</translation>
        </message>
        <message>
            <source>4482</source>
            <extracomment>设置Socket连接信息成功</extracomment>
            <translatorcomment>IDS_WIFI_SET_SOCKET_DONE</translatorcomment>
            <translation>Socket settings set</translation>
        </message>
        <message>
            <source>4483</source>
            <extracomment>设置Socket连接信息失败</extracomment>
            <translatorcomment>IDS_WIFI_SET_SOCKET_FAILED</translatorcomment>
            <translation>Setting the socket settings failed</translation>
        </message>
        <message>
            <source>4484</source>
            <extracomment>复位成功</extracomment>
            <translatorcomment>IDS_WIFI_RESET_DONE</translatorcomment>
            <translation>Reset done</translation>
        </message>
        <message>
            <source>4485</source>
            <extracomment>复位失败</extracomment>
            <translatorcomment>IDS_WIFI_RESET_FAILED</translatorcomment>
            <translation>Reset failed</translation>
        </message>
        <message>
            <source>4486</source>
            <extracomment>查询结果:已连接:</extracomment>
            <translatorcomment>IDS_WIFI_STATUS_CONNECTED</translatorcomment>
            <translation>Result: connected: </translation>
        </message>
        <message>
            <source>4487</source>
            <extracomment>查询结果:未连接</extracomment>
            <translatorcomment>IDS_WIFI_STATUS_NOT_CONNECTED</translatorcomment>
            <translation>Result: not connected</translation>
        </message>
        <message>
            <source>4488</source>
            <extracomment>扫描</extracomment>
            <translatorcomment>IDS_WIFI_SCAN</translatorcomment>
            <translation>Scan</translation>
        </message>
        <message>
            <source>4489</source>
            <extracomment>选择</extracomment>
            <translatorcomment>IDS_WIFI_SELECT</translatorcomment>
            <translation>Select</translation>
        </message>
        <message>
            <source>4490</source>
            <extracomment>扫描结果中有%d条记录格式不符,已跳过</extracomment>
            <translatorcomment>IDS_WIFI_SCAN_SKIPPED</translatorcomment>
            <translation>%d entries of the scan result were malformed and skipped</translation>
        </message>
        <message>
            <source>4491</source>
            <extracomment>HEX格式的密钥只能包含十六进制数字</extracomment>
            <translatorcomment>IDS_WIFI_KEY_NOT_HEX</translatorcomment>
            <translation>A HEX key may contain hexadecimal digits only</translation>
        </message>
        <message>
            <source>4492</source>
            <extracomment>请选择密钥格式</extracomment>
            <translatorcomment>IDS_WIFI_KEY_FORMAT_NONE</translatorcomment>
            <translation>Choose a key format</translation>
        </message>
        <message>
            <source>4493</source>
            <extracomment>DNS无效:请填写以点分隔的四段十进制数,每段0到255</extracomment>
            <translatorcomment>IDS_WIFI_DNS_INVALID</translatorcomment>
            <translation>Invalid DNS server: enter four decimal numbers from 0 to 255 separated by dots</translation>
        </message>
        <message>
            <source>4494</source>
            <extracomment>；</extracomment>
            <translatorcomment>IDS_WIFI_STATUS_SEPARATOR</translatorcomment>
            <translation>; </translation>
        </message>
        <message>
            <source>4600</source>
            <extracomment>起始地址</extracomment>
            <translatorcomment>IDS_PT_START_ADDRESS</translatorcomment>
            <translation>Start address</translation>
        </message>
        <message>
            <source>4601</source>
            <extracomment>(0~246)</extracomment>
            <translatorcomment>IDS_PT_START_ADDRESS_HINT</translatorcomment>
            <translation>(0~246)</translation>
        </message>
        <message>
            <source>4602</source>
            <extracomment>导出长度</extracomment>
            <translatorcomment>IDS_PT_EXPORT_LENGTH</translatorcomment>
            <translation>Export length</translation>
        </message>
        <message>
            <source>4603</source>
            <extracomment>(1~247)</extracomment>
            <translatorcomment>IDS_PT_EXPORT_LENGTH_HINT</translatorcomment>
            <translation>(1~247)</translation>
        </message>
        <message>
            <source>4604</source>
            <extracomment>导入</extracomment>
            <translatorcomment>IDS_IMPORT</translatorcomment>
            <translation>Import</translation>
        </message>
        <message>
            <source>4605</source>
            <extracomment>起始地址不能为空</extracomment>
            <translatorcomment>IDS_PT_START_ADDRESS_EMPTY</translatorcomment>
            <translation>The start address must not be empty</translation>
        </message>
        <message>
            <source>4606</source>
            <extracomment>导出长度不能为空</extracomment>
            <translatorcomment>IDS_PT_EXPORT_LENGTH_EMPTY</translatorcomment>
            <translation>The export length must not be empty</translation>
        </message>
        <message>
            <source>4607</source>
            <extracomment>导入长度不能为空</extracomment>
            <translatorcomment>IDS_PT_IMPORT_LENGTH_EMPTY</translatorcomment>
            <translation>The import length must not be empty</translation>
        </message>
        <message>
            <source>4608</source>
            <extracomment>起始地址不能大于246</extracomment>
            <translatorcomment>IDS_PT_START_ADDRESS_TOO_BIG</translatorcomment>
            <translation>The start address must not exceed 246</translation>
        </message>
        <message>
            <source>4609</source>
            <extracomment>导出长度不能大于247</extracomment>
            <translatorcomment>IDS_PT_EXPORT_LENGTH_TOO_BIG</translatorcomment>
            <translation>The export length must not exceed 247</translation>
        </message>
        <message>
            <source>4610</source>
            <extracomment>长度不能大于247</extracomment>
            <translatorcomment>IDS_PT_LENGTH_TOO_BIG</translatorcomment>
            <translation>The length must not exceed 247</translation>
        </message>
        <message>
            <source>4611</source>
            <extracomment>起始地址加导出长度不能大于247</extracomment>
            <translatorcomment>IDS_PT_EXPORT_RANGE_TOO_BIG</translatorcomment>
            <translation>Start address plus export length must not exceed 247</translation>
        </message>
        <message>
            <source>4612</source>
            <extracomment>起始地址加导入长度不能大于247</extracomment>
            <translatorcomment>IDS_PT_IMPORT_RANGE_TOO_BIG</translatorcomment>
            <translation>Start address plus import length must not exceed 247</translation>
        </message>
        <message>
            <source>4613</source>
            <extracomment>导出数据操作失败</extracomment>
            <translatorcomment>IDS_PT_EXPORT_FAILED</translatorcomment>
            <translation>Exporting the data failed</translation>
        </message>
        <message>
            <source>4614</source>
            <extracomment>导出数据操作成功</extracomment>
            <translatorcomment>IDS_PT_EXPORT_DONE</translatorcomment>
            <translation>Data exported</translation>
        </message>
        <message>
            <source>4615</source>
            <extracomment>导入的文件长度不足%d</extracomment>
            <translatorcomment>IDS_PT_IMPORT_FILE_TOO_SHORT</translatorcomment>
            <translation>The imported file is shorter than %d</translation>
        </message>
        <message>
            <source>4616</source>
            <extracomment>导入数据操作成功</extracomment>
            <translatorcomment>IDS_PT_IMPORT_DONE</translatorcomment>
            <translation>Data imported</translation>
        </message>
        <message>
            <source>4617</source>
            <extracomment>导入数据操作失败</extracomment>
            <translatorcomment>IDS_PT_IMPORT_FAILED</translatorcomment>
            <translation>Importing the data failed</translation>
        </message>
        <message>
            <source>4618</source>
            <extracomment>导入的文件含有非十六进制字符,未写入任何数据</extracomment>
            <translatorcomment>IDS_PT_IMPORT_NOT_HEX</translatorcomment>
            <translation>The imported file contains characters that are not hexadecimal; nothing was written</translation>
        </message>
        <message>
            <source>4619</source>
            <extracomment>应答只有%d字节,应为%d字节</extracomment>
            <translatorcomment>IDS_REPLY_TOO_SHORT</translatorcomment>
            <translation>The reply holds %d bytes where %d are needed</translation>
        </message>
        <message>
            <source>4620</source>
            <extracomment>只能输入单字节字符</extracomment>
            <translatorcomment>IDS_IDENTITY_CHARS</translatorcomment>
            <translation>Only single-byte characters can be used</translation>
        </message>
        <message>
            <source>4901</source>
            <extracomment>报告/秒</extracomment>
            <translatorcomment>IDS_RATE_REPORTS_PER_SECOND</translatorcomment>
            <translation>Reports/s</translation>
        </message>
        <message>
            <source>4902</source>
            <extracomment>新标签/秒</extracomment>
            <translatorcomment>IDS_RATE_NEW_TAGS_PER_SECOND</translatorcomment>
            <translation>New tags/s</translation>
        </message>
        <message>
            <source>4903</source>
            <extracomment>重连</extracomment>
            <translatorcomment>IDS_RATE_RECONNECTION</translatorcomment>
            <translation>Reconnected</translation>
        </message>
        <message>
            <source>4904</source>
            <extracomment>读卡速率</extracomment>
            <translatorcomment>IDS_RATE_PLOT</translatorcomment>
            <translation>Read rate</translation>
        </message>
        <message>
            <source>4905</source>
            <extracomment>最近10分钟每秒的报告数和新标签数,横轴为距现在的秒数,方块为重连成功的时刻</extracomment>
            <translatorcomment>IDS_RATE_PLOT_HINT</translatorcomment>
            <translation>Reports and new tags a second over the last 10 minutes; the axis is seconds before now; a square marks a successful reconnection</translation>
        </message>
        <message>
            <source>4906</source>
            <extracomment>最近一秒: 每秒%1条报告, 每秒%2个新标签; 标出%3次重连</extracomment>
            <translatorcomment>IDS_RATE_PLOT_DESCRIPTION</translatorcomment>
            <translation>Last second: %1 reports/s, %2 new tags/s; %3 reconnections marked</translation>
        </message>
        <message>
            <source>4921</source>
            <extracomment>读取当前参数表失败,未写入任何数据</extracomment>
            <translation>Reading the current parameter table failed; nothing was written</translation>
        </message>
        <message>
            <source>4922</source>
            <extracomment>文件与读写器的参数表相同,未写入任何数据</extracomment>
            <translatorcomment>IDS_PT_NOTHING_CHANGES</translatorcomment>
            <translation>The file holds what the reader's parameter table holds; nothing was written</translation>
        </message>
        <message>
            <source>4923</source>
            <extracomment>导入将改变读写器参数表的%1个字节(地址: 现在 → 文件):
%2
是否写入?</extracomment>
            <translatorcomment>IDS_PT_CHANGES_QUESTION</translatorcomment>
            <translation>The import changes %1 bytes of the reader's parameter table (address: now → file):
%2
Write them?</translation>
        </message>
        <message>
            <source>4924</source>
            <extracomment>地址 %1: %2 → %3</extracomment>
            <translatorcomment>IDS_PT_CHANGE_LINE</translatorcomment>
            <translation>Address %1: %2 → %3</translation>
        </message>
        <message>
            <source>4925</source>
            <extracomment>……另有%1个字节</extracomment>
            <translatorcomment>IDS_PT_CHANGES_MORE</translatorcomment>
            <translation>… and %1 more bytes</translation>
        </message>
        <message>
            <source>4926</source>
            <extracomment>未导入:参数表未改变</extracomment>
            <translatorcomment>IDS_PT_IMPORT_DECLINED</translatorcomment>
            <translation>Not imported: the parameter table is unchanged</translation>
        </message>
        <message>
            <source>4950</source>
            <extracomment>%1: %2 → %3</extracomment>
            <translatorcomment>IDS_RECHECK_DIFFERENCE</translatorcomment>
            <translation>%1: %2 → %3</translation>
        </message>
        <message>
            <source>4951</source>
            <extracomment>重连后核对读写器设置: 与之前一致</extracomment>
            <translatorcomment>IDS_RECHECK_UNCHANGED</translatorcomment>
            <translation>Reader settings checked after the reconnection: unchanged</translation>
        </message>
        <message>
            <source>4952</source>
            <extracomment>重连后读写器未答复任何设置的查询,无法核对设置</extracomment>
            <translatorcomment>IDS_RECHECK_NO_ANSWER</translatorcomment>
            <translation>The reader answered none of the settings queries after the reconnection; the settings could not be checked</translation>
        </message>
        <message>
            <source>4953</source>
            <extracomment>重连后无法读回: %1</extracomment>
            <translatorcomment>IDS_RECHECK_GROUP_NO_ANSWER</translatorcomment>
            <translation>Could not read back after the reconnection: %1</translation>
        </message>
        <message>
            <source>4954</source>
            <extracomment>重连后读写器有%1项设置与之前不同。是否重新设置为之前的值?</extracomment>
            <translatorcomment>IDS_RECHECK_ASK</translatorcomment>
            <translation>%1 of the reader's settings differ from before the reconnection. Set the earlier values again?</translation>
        </message>
        <message>
            <source>4955</source>
            <extracomment>重连后核对设置</extracomment>
            <translatorcomment>IDS_RECHECK_ASK_CAPTION</translatorcomment>
            <translation>Settings after the reconnection</translation>
        </message>
        <message>
            <source>4956</source>
            <extracomment>已重新设置之前的读写器参数</extracomment>
            <translatorcomment>IDS_RECHECK_REAPPLIED</translatorcomment>
            <translation>The earlier reader settings were set again</translation>
        </message>
        <message>
            <source>4957</source>
            <extracomment>重新设置之前的读写器参数失败</extracomment>
            <translatorcomment>IDS_RECHECK_REAPPLY_FAILED</translatorcomment>
            <translation>Setting the earlier reader settings again failed</translation>
        </message>
        <message>
            <source>4958</source>
            <extracomment>保留读写器现在的设置</extracomment>
            <translatorcomment>IDS_RECHECK_KEPT</translatorcomment>
            <translation>The reader's current settings were kept</translation>
        </message>
        <message>
            <source>4960</source>
            <extracomment>射频参数</extracomment>
            <translatorcomment>IDS_SETTING_RF</translatorcomment>
            <translation>RF parameters</translation>
        </message>
        <message>
            <source>4961</source>
            <extracomment>射频增益</extracomment>
            <translatorcomment>IDS_SETTING_GAIN</translatorcomment>
            <translation>RF gain</translation>
        </message>
        <message>
            <source>4962</source>
            <extracomment>发射功率</extracomment>
            <translatorcomment>IDS_SETTING_SEND_POWER</translatorcomment>
            <translation>Send power</translation>
        </message>
        <message>
            <source>4963</source>
            <extracomment>射频衰减</extracomment>
            <translatorcomment>IDS_SETTING_ATTENUATION</translatorcomment>
            <translation>RF attenuation</translation>
        </message>
        <message>
            <source>4964</source>
            <extracomment>载波信道</extracomment>
            <translatorcomment>IDS_SETTING_CARRIER</translatorcomment>
            <translation>Carrier channel</translation>
        </message>
        <message>
            <source>4965</source>
            <extracomment>通讯参数</extracomment>
            <translatorcomment>IDS_SETTING_COMMUNICATION</translatorcomment>
            <translation>Communication parameters</translation>
        </message>
        <message>
            <source>4966</source>
            <extracomment>串口速率</extracomment>
            <translatorcomment>IDS_SETTING_SERIAL_RATE</translatorcomment>
            <translation>Serial rate</translation>
        </message>
        <message>
            <source>4967</source>
            <extracomment>总线地址</extracomment>
            <translatorcomment>IDS_SETTING_BUS_ADDRESS</translatorcomment>
            <translation>Bus address</translation>
        </message>
        <message>
            <source>4968</source>
            <extracomment>IP地址</extracomment>
            <translatorcomment>IDS_SETTING_IP</translatorcomment>
            <translation>IP address</translation>
        </message>
        <message>
            <source>4969</source>
            <extracomment>子网掩码</extracomment>
            <translatorcomment>IDS_SETTING_MASK</translatorcomment>
            <translation>Subnet mask</translation>
        </message>
        <message>
            <source>4970</source>
            <extracomment>网关</extracomment>
            <translatorcomment>IDS_SETTING_GATEWAY</translatorcomment>
            <translation>Gateway</translation>
        </message>
        <message>
            <source>4971</source>
            <extracomment>MAC地址</extracomment>
            <translatorcomment>IDS_SETTING_MAC</translatorcomment>
            <translation>MAC address</translation>
        </message>
        <message>
            <source>4972</source>
            <extracomment>TCP端口</extracomment>
            <translatorcomment>IDS_SETTING_TCP_PORT</translatorcomment>
            <translation>TCP port</translation>
        </message>
        <message>
            <source>4973</source>
            <extracomment>UDP端口</extracomment>
            <translatorcomment>IDS_SETTING_UDP_PORT</translatorcomment>
            <translation>UDP port</translation>
        </message>
        <message>
            <source>4974</source>
            <extracomment>标签过滤</extracomment>
            <translatorcomment>IDS_SETTING_TAG_FILTER</translatorcomment>
            <translation>Tag filter</translation>
        </message>
        <message>
            <source>4975</source>
            <extracomment>过滤时间</extracomment>
            <translatorcomment>IDS_SETTING_FILTER_TIME</translatorcomment>
            <translation>Filter time</translation>
        </message>
        <message>
            <source>4976</source>
            <extracomment>Flash缓存</extracomment>
            <translatorcomment>IDS_SETTING_FLASH_CACHE</translatorcomment>
            <translation>Flash cache</translation>
        </message>
        <message>
            <source>4977</source>
            <extracomment>读写器时钟与电脑时间之差</extracomment>
            <translatorcomment>IDS_SETTING_CLOCK</translatorcomment>
            <translation>Reader clock minus computer time</translation>
        </message>
        <message>
            <source>4978</source>
            <extracomment>参数表</extracomment>
            <translatorcomment>IDS_SETTING_TABLE</translatorcomment>
            <translation>Parameter table</translation>
        </message>
        <message>
            <source>4979</source>
            <extracomment>参数表 0x%1</extracomment>
            <translatorcomment>IDS_SETTING_TABLE_BYTE</translatorcomment>
            <translation>Parameter table 0x%1</translation>
        </message>
        <message>
            <source>4980</source>
            <extracomment>开</extracomment>
            <translatorcomment>IDS_SETTING_ON</translatorcomment>
            <translation>on</translation>
        </message>
        <message>
            <source>4981</source>
            <extracomment>关</extracomment>
            <translatorcomment>IDS_SETTING_OFF</translatorcomment>
            <translation>off</translation>
        </message>
        <message>
            <source>4982</source>
            <extracomment>参数表另有%1个字节与之前不同</extracomment>
            <translatorcomment>IDS_RECHECK_TABLE_MORE</translatorcomment>
            <translation>%1 more bytes of the parameter table differ from before</translation>
        </message>
        <message>
            <source>4983</source>
            <extracomment>%1 秒</extracomment>
            <translatorcomment>IDS_SETTING_SECONDS</translatorcomment>
            <translation>%1 s</translation>
        </message>
    </context>
</TS>
