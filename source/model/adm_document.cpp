/*
 * Builds a document's lookup tables: the constructor takes over the finished element lists, then
 * records for each ID its position in its list, in the table that belongs to the ID's kind.
 */
#include "model/adm_document.h"

namespace adm
{
namespace
{
template <typename Element>
void indexList(std::vector<std::unordered_map<std::uint64_t, std::uint32_t>>& indices, const std::vector<Element>& list)
{
    auto& index = indices[static_cast<std::size_t>(Element::IdType::kind)];
    index.reserve(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        index.emplace(list[i].id.value, static_cast<std::uint32_t>(i));
}
} // namespace

Document::Document(Contents contents) : contents_(std::move(contents)), indices_(9)
{
    // The lists are read from contents_, because the parameter has already been moved from.
    indexList(indices_, contents_.programmes);
    indexList(indices_, contents_.contents);
    indexList(indices_, contents_.objects);
    indexList(indices_, contents_.packFormats);
    indexList(indices_, contents_.channelFormats);
    indexList(indices_, contents_.streamFormats);
    indexList(indices_, contents_.trackFormats);
    indexList(indices_, contents_.trackUids);
}
} // namespace adm
