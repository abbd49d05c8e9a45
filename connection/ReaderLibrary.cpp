#include "connection/ReaderLibrary.h"

namespace {
RfidApiLibrary g_realLibrary;
ReaderLibrary* g_library = &g_realLibrary;
}  // namespace

ReaderLibrary& ReaderLibrary::instance() {
    return *g_library;
}

void ReaderLibrary::setInstance(ReaderLibrary* lib) {
    g_library = lib ? lib : &g_realLibrary;
}
