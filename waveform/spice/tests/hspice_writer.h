// Test-side writer of HSPICE post-format files, from the format description
// alone: length-framed blocks, a header text over one or more header blocks
// ending in the "$&%#" mark, then data blocks of 32-bit floats with sweeps
// closed by end marks. Knobs exist for every irregularity the tests need.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The header text of one file.
struct hs_header_desc {
    int num_main_vars = 0;
    int further_vars = 0;
    int sweep_params = 0;
    std::string version = "9601";
    std::string title = "* test circuit";
    std::vector<std::string> types; // the independent variable's first
    std::vector<std::string> names; // the independent variable's first
    std::vector<std::string> sweep_names;
};

// Positions 0-255 as described, the token list from 256, then the mark.
std::string hs_header_text(const hs_header_desc& d);

// The header text of the suite's own 9601 output for these signal names.
std::string hs_suite_header_text(const std::vector<std::string>& names);

struct hs_layout {
    bool little_endian = true;        // block words
    bool values_little_endian = true; // sample values
    int values_per_block = 2048;      // capacity of a data block
    int data_item_size = 4;           // words 0 and 2 of the data blocks
    bool end_marks = true;            // close every sweep with an end mark
    float end_mark = 1e30f;
};

// Splits the header text into payloads: the first `first` bytes, then pieces of
// `piece` bytes, the rest last.
std::vector<std::string> hs_split(const std::string& text, std::size_t first, std::size_t piece);

// One sweep: its sweep-parameter values, then its rows, flattened.
using hs_sweep = std::vector<float>;

// The whole file.
std::string hs_write(const std::vector<std::string>& header_payloads,
                     const std::vector<hs_sweep>& sweeps, const hs_layout& layout);

// Appends one framed block (the trailer may differ from the length to make a
// broken file).
void hs_append_block(std::string& out, bool little_endian, std::int32_t item_size,
                     std::int32_t type, const std::string& payload, std::int32_t trailer);
void hs_append_word(std::string& out, bool little_endian, std::int32_t value);
