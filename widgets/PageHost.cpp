/*
 * Keeps one shared, non-owning host pointer, null until setInstance stores one.
 */
#include "widgets/PageHost.h"

namespace {

PageHost* g_host = nullptr;

}  // namespace

PageHost* PageHost::instance() {
    return g_host;
}

void PageHost::setInstance(PageHost* host) {
    g_host = host;
}
