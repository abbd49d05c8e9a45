/*
 * Creates the folder in the constructor, with a unique name filled in by mkdtemp, and deletes it
 * in the destructor.
 */
#include "core/ScopedTempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace orvel::test {

ScopedTempDir::ScopedTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error("mkdtemp failed");
    }
    m_path = pattern;
}

ScopedTempDir::~ScopedTempDir() {
    // With the error code a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

}  // namespace orvel::test
