/*
 * Makes the folder with mkdtemp, which writes the suffix into `pattern` itself.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

namespace ncferry::testing {

std::string MakeTempFolder(std::string pattern) {
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace ncferry::testing
