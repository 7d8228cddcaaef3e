/*
 * Answers position and name lookups from a vector and a hash map filled in one walk of the chain.
 * Both lookups go through ready(), which rebuilds when another first node is passed and otherwise
 * reuses the index, so a change within the same chain goes unnoticed until clear().
 */
#include "name_index.h"

#include <cstring>
#include <new>

namespace vortan::waveform {

void name_index::clear() noexcept {
    first_ = nullptr;
    failed_ = false;
    nodes_.clear();
    first_position_.clear();
}

bool name_index::ready(const name_list* first) {
    if (first == nullptr || failed_)
        return false;
    if (first_ == first)
        return true;
    clear();
    try {
        for (const name_list* node = first; node != nullptr; node = node->next) {
            const std::string_view name(node->name, strnlen(node->name, sizeof node->name));
            // The key is a view of the node's own characters, so the chain must stay allocated
            // while the index is used.
            first_position_.emplace(name, static_cast<int>(nodes_.size()));
            nodes_.push_back(node);
        }
    } catch (const std::bad_alloc&) {
        clear();
        // Set after clear(), which would reset it; further questions then walk the chain.
        failed_ = true;
        return false;
    }
    first_ = first;
    return true;
}

const name_list* name_index::at(const name_list* first, int index) {
    if (!ready(first))
        return name_at(first, index);
    if (index < 0 || static_cast<std::size_t>(index) >= nodes_.size())
        return nullptr;
    return nodes_[static_cast<std::size_t>(index)];
}

int name_index::find(const name_list* first, const char* name) {
    if (!ready(first))
        return find_name(first, name);
    if (name == nullptr)
        return -1;
    // A name as long as a node or longer matches no node.
    const std::size_t length = strnlen(name, NAME_LIST_NAME_SIZE);
    if (length >= NAME_LIST_NAME_SIZE)
        return -1;
    const auto found = first_position_.find(std::string_view(name, length));
    return found == first_position_.end() ? -1 : found->second;
}

} // namespace vortan::waveform
