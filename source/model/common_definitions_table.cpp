#include "model/common_definitions_table.h"

namespace quillon
{
const CommonDefinitionsTable& commonDefinitionsTable()
{
    static const CommonDefinitionsTable table{};
    return table;
}
} // namespace quillon
