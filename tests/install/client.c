/* Built against the installed header and pkg-config file: opens the emulator through the
 * installed library, checks the model and reads tag reports. */
#include <rfidapi/rfidapi.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: client HOST PORT\n");
        return 2;
    }
    ReaderHandle h = VELT_INVALID_HANDLE;
    if (!VELT_TCPInit(&h, argv[1], atoi(argv[2])) || !VELT_Open(h)) {
        fprintf(stderr, "client: cannot open %s:%s\n", argv[1], argv[2]);
        return 1;
    }
    u8 model[255];
    u8 len = sizeof model;
    if (!VELT_SysInfQuery(h, 1, model, &len) || len != 6 || memcmp(model, "Q730BW", 6) != 0) {
        fprintf(stderr, "client: model query failed\n");
        return 1;
    }
    if (!VELT_YReadIDCode(h, 1, 1, 0)) {
        fprintf(stderr, "client: loop reading refused\n");
        return 1;
    }
    int reports = 0;
    for (int call = 0; call < 200 && reports < 20; ++call) { /* at most 200 x 100 ms */
        u8 type, status, a, b;
        uint32_t tag;
        if (VELT_YRevIDMsgDecExpand(h, &type, &tag, &status, &a, &b) == 1) {
            ++reports;
        }
    }
    VELT_PowerOff(h);
    VELT_Close(h);
    printf("reports %d\n", reports);
    return reports >= 20 ? 0 : 1;
}
