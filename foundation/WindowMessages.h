// The window messages that cross pages, with their numbers (WM_USER = 0x400). "Send" runs on the
// receiver's thread and waits for the result; "post" queues and returns.
#pragma once

inline constexpr int WM_USER = 0x400;
inline constexpr int WM_LOG_ALERT = WM_USER + 0x6A;           // any thread -> main window
inline constexpr int WM_RECONNECT = WM_USER + 0x6B;           // read loop -> main window
inline constexpr int WM_SINGLE_READ_DONE = WM_USER + 0x6C;    // read loop -> reading page
inline constexpr int WM_REISSUE_READ = WM_USER + 0x6D;        // read loop -> reading page
inline constexpr int WM_STORED_RECORD = WM_USER + 0x6E;       // export read worker -> export dialog
inline constexpr int WM_QUERY_FINISHED = WM_USER + 0x6F;      // identity query -> system page
inline constexpr int WM_EXPORT_STATE = WM_USER + 0x6F;        // export workers -> export dialog
inline constexpr int WM_FLASH_CLEAR_STATE = WM_USER + 0x78;   // clear worker -> read-parameter page
inline constexpr int WM_FLASH_COUNT_RESULT = WM_USER + 0x79;  // count worker -> read-parameter page
inline constexpr int WM_SCAN_BUTTONS = WM_USER + 0x7A;  // scan thread -> WiFi scan dialog: buttons
inline constexpr int WM_SCAN_RECORDS = WM_USER + 0x7B;  // scan thread -> WiFi scan dialog: rows
