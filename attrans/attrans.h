/* libattrans: the WiFi module of the W reader models, driven through the reader's pass-through
 * channel of librfidapi (VELT_EnterTrans, VELT_TransSend, VELT_TransReceive) with the module's
 * text commands of docs/protocol.md.
 *
 * Every function takes the ReaderHandle of an open librfidapi handle first and returns 1 on
 * success, 0 on failure. Input texts are zero-terminated; output texts go to 255-byte buffers
 * (at most 254 characters and the terminator), the scan list to a 4096-byte buffer. The module
 * answers only in its command mode: Wifi_Enter (after VELT_EnterTrans, and a pause of 2.5 s the
 * module needs before its escape) enters it, Wifi_Reset leaves it. Wifi_Exit switches the reader
 * out of pass-through; the module keeps its mode.
 *
 * After a failure Wifi_GetErrorCode and Wifi_GetErrorMessage tell why, in the codes and texts of
 * librfidapi: its own error for a failed reader call (a time-out when the module does not
 * answer), 0x04 for a bad argument, 0x0D for an answer longer than the caller's buffer, 0x10 when
 * the module refuses a command or is not joined to a network, 0x11 for a malformed answer.
 * The library's own texts are in the language librfidapi has for the handle when the message is
 * read (VELT_SetLangId: simplified Chinese, traditional Chinese or English).
 * One exchange at a time per handle; thread-safe. */
#ifndef ORVEL_ATTRANS_H
#define ORVEL_ATTRANS_H

#include <stdint.h>

#include "rfidapi/rfidapi.h"

#if defined(__GNUC__)
#define WIFI_API __attribute__((visibility("default")))
#else
#define WIFI_API
#endif

#define WIFI_TEXT_SIZE 255
#define WIFI_SEARCH_SIZE 4096

#ifdef __cplusplus
extern "C" {
#endif

WIFI_API unsigned char Wifi_Enter(ReaderHandle handle);
WIFI_API unsigned char Wifi_Exit(ReaderHandle handle);

/* dhcp: 0 = the module obtains its address automatically, 1 = static. */
WIFI_API unsigned char Wifi_ReadNetPara(ReaderHandle handle, unsigned char* dhcp, char* ip,
                                        char* mask, char* gateway, char* dns);
WIFI_API unsigned char Wifi_SetNetPara(ReaderHandle handle, unsigned char dhcp, const char* ip,
                                       const char* mask, const char* gateway, const char* dns);

/* 1..32 characters, no "," or ";" (they separate the scan list). */
WIFI_API unsigned char Wifi_QuerySSID(ReaderHandle handle, char* ssid);
WIFI_API unsigned char Wifi_SetSSID(ReaderHandle handle, const char* ssid);

/* 0 OPEN, 1 WEP64, 2 WEP128, 3 WPA-PSK(TKIP), 4 WPA-PSK(CCMP/AES), 5 WPA2-PSK(TKIP),
 * 6 WPA2-PSK(CCMP/AES). */
WIFI_API unsigned char Wifi_QuerySecurityType(ReaderHandle handle, unsigned char* type);
WIFI_API unsigned char Wifi_SetSecurityType(ReaderHandle handle, unsigned char type);

/* format 0 HEX, 1 ASCII; index 1..4 (0 = none, for WPA); the module checks the key's length
 * against its security type. */
WIFI_API unsigned char Wifi_QueryKey(ReaderHandle handle, unsigned char* format,
                                     unsigned char* index, char* key);
WIFI_API unsigned char Wifi_SetKey(ReaderHandle handle, unsigned char format, unsigned char index,
                                   const char* key);

WIFI_API unsigned char Wifi_QueryMac(ReaderHandle handle, char* mac);

/* protocol 0 TCP, 1 UDP; clientServer 0 client, 1 server. */
WIFI_API unsigned char Wifi_QuerySocketConnectInfo(ReaderHandle handle, unsigned char* protocol,
                                                   unsigned char* clientServer, char* address,
                                                   unsigned short* port);
WIFI_API unsigned char Wifi_SetSocketConnectInfo(ReaderHandle handle, unsigned char protocol,
                                                 unsigned char clientServer, const char* address,
                                                 unsigned short port);

/* 0 = automatic work mode. */
WIFI_API unsigned char Wifi_QueryWorkMode(ReaderHandle handle, unsigned char* mode);

/* Restarts the module; it comes back in data mode with its settings. */
WIFI_API unsigned char Wifi_Reset(ReaderHandle handle);

/* Succeeds only while the module is joined to a network (status 1): the texts are its SSID, the
 * access point's MAC, the module's IP address and the signal ("-45dBm"). Otherwise status 0 and
 * a failure (0x10). */
WIFI_API unsigned char Wifi_QueryConnectStauts(ReaderHandle handle, unsigned char* status,
                                               char* text1, char* text2, char* text3, char* text4);

/* The networks the module sees: records "MAC,type,channel,encrypted,SSID,signal" each ended by
 * ";" (type 0 infrastructure, else ad hoc; encrypted 0 no, else yes; signal the magnitude in
 * dBm). Waits up to 3 s, over a serial line longer by the time a full list takes at its rate. */
WIFI_API unsigned char Wifi_Search(ReaderHandle handle, char* list /* 4096 */);

/* The last failure on the handle. */
WIFI_API unsigned char Wifi_GetErrorCode(ReaderHandle handle, uint32_t* code);
WIFI_API unsigned char Wifi_GetErrorMessage(ReaderHandle handle, char* buf, int size);

#ifdef __cplusplus
}
#endif

#endif /* ORVEL_ATTRANS_H */
