#pragma once

// For batch runs: the shared directory set as a user's script sets it, and
// save() to write the window's design as Save As does.
#include <cstdlib>
#include <string>

#include "files_fixture.h"

namespace files_test {

class batch_program : public files_program {
  protected:
    void SetUp() override {
        files_program::SetUp();
        ::setenv("VORTANSHAREDHOME", home.c_str(), 1);
    }
    std::string save(const std::string& name) {
        answer(dir / name);
        menu("saveas");
        return (dir / name).string();
    }
};

} // namespace files_test
