// Fast answers to a loaded file's two name questions: the node at a
// position (lssig walks the names in order) and the position of a name
// (evalsig). A host that fetches every signal of a file of thousands asks
// both once per signal, and a walk along the chain for each would cost time
// that grows with the square of the signal count.
//
// The index is made from the chain on the first question after clear(), and
// answers exactly as name_at and find_name do; when its memory cannot be had
// it answers by walking the chain.
#pragma once

#include "name_list.h"

#include <string_view>
#include <unordered_map>
#include <vector>

namespace vortan::waveform {

class name_index {
  public:
    // Forgets the chain: call whenever the names change.
    void clear() noexcept;
    const name_list* at(const name_list* first, int index);
    int find(const name_list* first, const char* name);

  private:
    bool ready(const name_list* first);

    const name_list* first_ = nullptr;
    bool failed_ = false;
    std::vector<const name_list*> nodes_;
    // Each name's first position: find_name takes the first of equal names.
    std::unordered_map<std::string_view, int> first_position_;
};

} // namespace vortan::waveform
