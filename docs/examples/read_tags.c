/* A small client of librfidapi: connects to a reader over TCP, prints its model, does one
 * single read and prints each tag report as it arrives.
 *
 *     cc -o read_tags read_tags.c $(pkg-config --cflags --libs orvel-rfidapi)
 *     orvel-reader-sim --tcp-port 4001 --udp-port -1 &     # an emulated reader to try it on
 *     ./read_tags 127.0.0.1 4001
 */
#include <rfidapi/rfidapi.h>
#include <stdio.h>
#include <stdlib.h>

/* Prints why the last call on handle failed and returns 1. */
static int failed(ReaderHandle handle, const char* what) {
    uint32_t code = 0;
    char text[256] = "";
    VELT_GetErrorCode(handle, &code);
    VELT_GetErrorMessage(handle, text, (int)sizeof text);
    fprintf(stderr, "read_tags: %s failed: error 0x%02X %s\n", what, (unsigned)code, text);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: read_tags HOST PORT\n");
        return 2;
    }
    ReaderHandle reader = VELT_INVALID_HANDLE;
    if (!VELT_TCPInit(&reader, argv[1], atoi(argv[2]))) {
        return failed(VELT_INVALID_HANDLE, "init");
    }
    VELT_SetLangId(reader, 2); /* English error texts */
    if (!VELT_Open(reader)) {
        failed(reader, "open");
        VELT_Close(reader);
        return 1;
    }
    u8 model[255];
    u8 len = sizeof model;
    if (!VELT_SysInfQuery(reader, 1, model, &len)) { /* item 1: the model, 6 characters */
        failed(reader, "model query");
        VELT_Close(reader);
        return 1;
    }
    printf("model %.*s\n", (int)len, (const char*)model);

    /* Single read (method 0) of the tags' BIDs (idType 1), pre-read count 1. */
    if (!VELT_YReadIDCode(reader, 0, 1, 1)) {
        failed(reader, "start reading");
        VELT_Close(reader);
        return 1;
    }
    int reports = 0;
    int complete = 0;
    for (int wait = 0; wait < 100 && !complete; ++wait) { /* at most 100 x 100 ms */
        u8 type, status, a, b;
        uint32_t tag;
        const int got = VELT_YRevIDMsgDecExpand(reader, &type, &tag, &status, &a, &b);
        if (got == -1) {
            complete = 1;
        } else if (got == 2) {
            failed(reader, "a report"); /* some were lost: the text says how many */
        } else if (got == 1) {
            ++reports;
            printf("tag %u", (unsigned)tag);
            if (type == 1) {
                printf(" temperature %u.%02u", (unsigned)a, (unsigned)b);
            } else if (type == 2) {
                printf(" address %u field strength %u", (unsigned)a, (unsigned)b);
            }
            printf("%s\n", (status & 1) ? " low battery" : "");
        }
    }
    VELT_PowerOff(reader);
    VELT_Close(reader);
    printf("%d reports%s\n", reports, complete ? "" : ", the single read did not complete");
    return complete ? 0 : 1;
}
