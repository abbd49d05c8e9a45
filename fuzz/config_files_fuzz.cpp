// The file decoders of the reader configuration pages: the RF page's explanation files (UTF-16
// with a mark or locale text) and the parameter table files. The first byte is also the length
// asked of the table file, the rest its content.
#include <QByteArray>
#include <QStringList>
#include <cstdint>
#include <cstdlib>

#include "foundation/TextFile.h"
#include "readerconfig/ParameterTable.h"
#include "readerconfig/RfParameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QStringList lines = TextFile::decodeLines(bytes);
    if (static_cast<size_t>(lines.size()) > size) {
        std::abort();  // every line needs at least one byte of the file
    }
    if (size > 0) {
        const int length = data[0];
        const orvel::TableImport parsed = orvel::parseTableFile(bytes.mid(1), length);
        const bool ok = parsed.outcome == orvel::TableImport::Outcome::Ok;
        if (ok != (parsed.bytes.size() == length && bytes.size() - 1 >= 2 * length) ||
            (!ok && !parsed.bytes.isEmpty())) {
            std::abort();
        }
        if (ok && orvel::parseTableFile(orvel::tableFileText(parsed.bytes), length).bytes !=
                      parsed.bytes) {
            std::abort();  // what an export writes imports as the same bytes
        }
    }
    return 0;
}
