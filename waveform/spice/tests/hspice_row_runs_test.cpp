// The reading and counting passes take the whole rows of a data block in one
// run. These files put sweep values, end marks, block edges and the edges of
// the file source's buffer where a run has to stop, and check every value
// against the rows written; and a record created with a column store has its
// columns from the store and gives back those it still holds.
#include "hspice_reader.h"
#include "hspice_test_support.h"
#include "hspice_writer.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace {

// Distinct in every sweep, row and column, and exact as floats.
float run_value(int sweep, int row, int column) {
    return static_cast<float>(sweep * 400000 + row * 4 + column) / 4.0f;
}

// A sweep's parameter value, rows x columns values, then `stray` more values
// that make no whole row (the end mark then falls inside a row).
hs_sweep run_sweep(int sweep, int rows, int columns, int stray) {
    hs_sweep out = {static_cast<float>(sweep) + 0.5f};
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k) {
            out.push_back(run_value(sweep, j, k));
        }
    }
    for (int i = 0; i < stray; ++i) {
        out.push_back(-1.0f);
    }
    return out;
}

hs_header_desc three_signals_one_parameter() {
    hs_header_desc d = transient_header();
    d.sweep_params = 1;
    d.sweep_names = {"temp"};
    return d;
}

void expect_runs(const hs_load_result& r, int sweeps, int rows, const char* what) {
    ASSERT_TRUE(r.sf) << what << r.console;
    EXPECT_EQ(r.console, "") << what;
    ASSERT_EQ(r.sf->num_sweeps, sweeps) << what;
    ASSERT_EQ(r.sf->num_rows, rows) << what;
    for (int s = 0; s < sweeps; ++s) {
        EXPECT_EQ(r.sf->sweep_values(0)[s], s + 0.5) << what;
        for (int j = 0; j < rows; ++j) {
            for (int k = 0; k < 3; ++k) {
                ASSERT_EQ(hs_value(*r.sf, s, j, k), run_value(s, j, k))
                    << what << ": sweep " << s << " row " << j << " column " << k;
            }
        }
    }
}

TEST(HspiceRowRuns, LongSweepsReadAsWritten) {
    struct run_case {
        const char* what;
        int values_per_block;
        bool little_endian;
        int rows_first; // the second sweep is longer: its extra rows are passed over
        int stray;
    };
    const run_case cases[] = {
        {"one block a sweep", 4096, true, 1000, 0},
        {"blocks of 100 values", 100, true, 1000, 0},
        {"big-endian", 100, false, 1000, 0},
        {"mark inside a row", 2048, true, 1000, 1},
        {"mark inside a row, big-endian", 97, false, 700, 2},
        {"rows of one value per block", 1, true, 30, 0},
    };
    for (const run_case& c : cases) {
        hs_layout layout;
        layout.values_per_block = c.values_per_block;
        layout.little_endian = c.little_endian;
        layout.values_little_endian = c.little_endian;
        const std::string file = hs_write(
            {hs_header_text(three_signals_one_parameter())},
            {run_sweep(0, c.rows_first, 3, c.stray), run_sweep(1, c.rows_first + 50, 3, c.stray)},
            layout);
        expect_runs(hs_load(file), 2, c.rows_first, c.what);
    }
}

TEST(HspiceRowRuns, RowsAcrossTheFileBuffersEdgeReadAsWritten) {
    // Over a MiB of values in blocks whose edges do not meet the edges of the
    // file source's buffer, read from a file as from memory.
    hs_layout layout;
    layout.values_per_block = 2047;
    const std::string file =
        hs_write({hs_header_text(three_signals_one_parameter())},
                 {run_sweep(0, 60000, 3, 0), run_sweep(1, 60000, 3, 0)}, layout);
    ASSERT_GT(file.size(), std::size_t{1} << 20);
    const auto from_file = hs_load_file(file);
    expect_runs(from_file, 2, 60000, "file");
    expect_runs(hs_load(file), 2, 60000, "memory");
}

// A column store that hands out zero-filled buffers of its own and records
// what it was asked for and given back.
struct test_store {
    std::vector<std::vector<double>> columns;
    std::vector<std::size_t> rows_asked;
    std::vector<std::size_t> sweeps_asked;
    std::vector<int> given_back;
    spice_column_store store{take, give_back, this};

    static double* take(void* context, int column, std::size_t rows, std::size_t sweeps) {
        auto& self = *static_cast<test_store*>(context);
        self.rows_asked.push_back(rows);
        self.sweeps_asked.push_back(sweeps);
        if (self.columns.size() <= static_cast<std::size_t>(column)) {
            self.columns.resize(static_cast<std::size_t>(column) + 1);
        }
        auto& buffer = self.columns[static_cast<std::size_t>(column)];
        buffer.assign(rows * sweeps, 0.0);
        return buffer.data();
    }
    static void give_back(void* context, int column) {
        static_cast<test_store*>(context)->given_back.push_back(column);
    }
};

TEST(HspiceRowRuns, ColumnStoreHoldsTheValues) {
    test_store store;
    hs_layout layout;
    layout.values_per_block = 100;
    const std::string file = hs_write({hs_header_text(three_signals_one_parameter())},
                                      {run_sweep(0, 40, 3, 0), run_sweep(1, 40, 3, 0)}, layout);
    const spice_column_store* before = spice_set_column_store(&store.store);
    auto r = hs_load(file);
    spice_set_column_store(before);
    expect_runs(r, 2, 40, "store");
    EXPECT_EQ(store.rows_asked, (std::vector<std::size_t>{40, 40, 40}));
    EXPECT_EQ(store.sweeps_asked, (std::vector<std::size_t>{2, 2, 2}));
    ASSERT_EQ(store.columns.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(r.sf->column(k, 1), store.columns[static_cast<std::size_t>(k)].data() + 40);
        EXPECT_EQ(store.columns[static_cast<std::size_t>(k)][40 + 39], run_value(1, 39, k));
    }
    // A column taken out is the taker's; the others go back with the record.
    EXPECT_NE(r.sf->take_column(1), nullptr);
    r.sf.reset();
    EXPECT_EQ(store.given_back, (std::vector<int>{0, 2}));

    // Without a store in force the record's columns are its own again.
    const auto plain = hs_load(file);
    ASSERT_TRUE(plain.sf);
    EXPECT_EQ(plain.sf->column_store, nullptr);
    EXPECT_EQ(store.rows_asked.size(), 3u);
}

} // namespace
