#include "connection/ReaderLibrary.h"

namespace {

// Never destroyed: a worker may still call the library while the process exits.
ReaderLibrary& realLibrary() {
    static ReaderLibrary* lib = new RfidApiLibrary;
    return *lib;
}

ReaderLibrary* g_library = nullptr;

}  // namespace

ReaderLibrary& ReaderLibrary::instance() {
    return g_library != nullptr ? *g_library : realLibrary();
}

void ReaderLibrary::setInstance(ReaderLibrary* lib) {
    g_library = lib;
}
