/* The yardstick of the start-up benchmark: the least a client of the reader library can be.
 * "c_client --version" prints one line; "c_client info HOST PORT" makes orvel-cli info's exchange
 * with the reader (open, power off, the model, the query byte, the five identity items, close) and
 * prints the same lines. Exit code 0 on success, 1 when the reader refused, 3 without a
 * connection, 4 when stdout could not be written. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "rfidapi/rfidapi.h"

static int finish(void) {
    return fflush(stdout) == 0 && ferror(stdout) == 0 && fclose(stdout) == 0 ? 0 : 4;
}

static int info(const char* host, int port) {
    /* The items in the order orvel-cli reads them; printed in its order of fields. */
    static const u8 order[5] = {0, 1, 2, 3, 5};
    static const char* const names[5] = {"name", "model", "serial_number", "software_version",
                                         "hardware_version"};
    static const int printed[5] = {1, 0, 2, 3, 4};
    u8 values[5][256];
    u8 lengths[5];
    ReaderHandle handle = VELT_INVALID_HANDLE;
    u8 buffer[255];
    u8 length = sizeof buffer;
    const u8 query = 0x03;
    if (!VELT_TCPInit(&handle, host, port) || !VELT_Open(handle)) {
        VELT_Close(handle);
        return 3;
    }
    VELT_PowerOff(handle);
    if (!VELT_SysInfQuery(handle, 1, buffer, &length)) {
        VELT_Close(handle);
        return 3;
    }
    VELT_SetLangId(handle, 2);
    VELT_RawSendData(handle, &query, 1);
    for (int i = 0; i < 5; ++i) {
        lengths[i] = 255;
        if (!VELT_SysInfQuery(handle, order[i], values[i], &lengths[i])) {
            char why[256] = {0};
            VELT_GetErrorMessage(handle, why, sizeof why);
            fprintf(stderr, "%s: %s\n", names[i], why);
            VELT_Close(handle);
            return 1;
        }
    }
    VELT_Close(handle);
    for (int k = 0; k < 5; ++k) {
        const int i = printed[k];
        printf("%s: %.*s\n", names[i], (int)lengths[i], (const char*)values[i]);
    }
    return finish();
}

int main(int argc, char** argv) {
    if (argc == 2 && strcmp(argv[1], "--version") == 0) {
        puts("c_client " C_CLIENT_VERSION);
        return finish();
    }
    if (argc == 4 && strcmp(argv[1], "info") == 0) {
        return info(argv[2], atoi(argv[3]));
    }
    fputs("usage: c_client --version | c_client info HOST PORT\n", stderr);
    return 2;
}
