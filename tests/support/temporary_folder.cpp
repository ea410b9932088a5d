/*
 * Makes a uniquely named folder with mkdtemp, which writes the name over the X's in place; the
 * destructor removes the tree unless path_ stayed empty.
 */
#include "support/temporary_folder.h"

#include <string>
#include <system_error>

#include <stdlib.h>

namespace quillon::testing
{
TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "quillon-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr)
        path_ = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    if (!path_.empty())
        std::filesystem::remove_all(path_, ignored);
}
} // namespace quillon::testing
